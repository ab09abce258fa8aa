# Run at build time: writes the program's version and the git commit it is
# built from into OUTPUT, touching the file only when that changes, so an
# unchanged checkout rebuilds nothing.
#
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -DTEMPLATE=... -P version_stamp.cmake
set(TILDOC_COMMIT "")
# Only the project's own checkout counts: a source tarball unpacked inside
# some other repository must not report that repository's commit.
if(EXISTS "${SOURCE_DIR}/.git")
  find_program(GIT_EXECUTABLE git)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE commit RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND commit)
      set(TILDOC_COMMIT "${commit}")
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" diff --quiet HEAD --
                      RESULT_VARIABLE modified OUTPUT_QUIET ERROR_QUIET)
      if(modified)
        string(APPEND TILDOC_COMMIT "-modified")
      endif()
    endif()
  endif()
endif()
set(TILDOC_VERSION "${VERSION}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
