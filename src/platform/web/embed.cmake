# Run with cmake -P at build time: writes the web viewer's files into a C++
# source, each as a function in tildoc::web returning its bytes.
#
#   INPUTS: FUNCTION=FILE pairs
#   OUTPUT: the C++ source to write
set(body "// Generated from the web viewer's files; do not edit.\n#include \"platform/web/assets.h\"\n\nnamespace tildoc::web {\n")
foreach(input IN LISTS INPUTS)
  string(REGEX MATCH "^([A-Za-z]+)=(.*)$" matched "${input}")
  set(function ${CMAKE_MATCH_1})
  set(file ${CMAKE_MATCH_2})
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," list "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " list "${list}")
  string(APPEND body
    "\nnamespace {\nconst uint8_t ${function}_bytes[${size}] = {\n    ${list}};\n}  // namespace\n"
    "std::span<const uint8_t> ${function}() { return ${function}_bytes; }\n")
endforeach()
string(APPEND body "\n}  // namespace tildoc::web\n")
file(WRITE ${OUTPUT}.new "${body}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
