# Run by cpack between installing into its staging folder and packing:
# Debian compresses manual pages and the changelog, without time stamps.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB pages "${root}/${CPACK_TILDOC_MANDIR}/man*/*.[0-9]")
file(WRITE "${root}/${CPACK_TILDOC_DOCDIR}/changelog"
     "tildoc (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  Tue, 22 Dec 2026 00:00:00 +0000\n")
foreach(file IN LISTS pages ITEMS "${root}/${CPACK_TILDOC_DOCDIR}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endforeach()
