# Run at build time: the manual page from its scdoc source.
#   cmake -DSCDOC=... -DINPUT=... -DOUTPUT=... -P scdoc.cmake
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${INPUT}" OUTPUT_FILE "${OUTPUT}.tmp"
                RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "scdoc could not read ${INPUT}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
