# Run with cmake -P at build time: writes INPUT gzipped to OUTPUT.
file(REMOVE ${OUTPUT})
file(ARCHIVE_CREATE OUTPUT ${OUTPUT} PATHS ${INPUT} FORMAT raw COMPRESSION GZip
     COMPRESSION_LEVEL 9 MTIME 0)
