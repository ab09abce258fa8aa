# Run with cmake -P at build time: takes the linked real-mode program apart
# into its blobs and writes them into a C++ source for the host.
#
#   ELF, OBJCOPY, NM: the linked program and the tools
#   LAYOUT: the image layout's places as CMake variables (generated)
#   OUTPUT: the C++ source to write
#   FUNCTION: the name of the function (in tildoc::realmode) that returns it
#   NAME: how the build's message names the program

include(${LAYOUT})

function(extract section file)
  execute_process(
    COMMAND ${OBJCOPY} -O binary -j ${section} ${ELF} ${file}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objcopy could not extract ${section} from ${ELF}")
  endif()
endfunction()

# A binary file as a C++ initializer list, and its size.
function(bytes_of file out_list out_size)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," list "${hex}")
  # Sixteen bytes a line.
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " list "${list}")
  set(${out_list} "${list}" PARENT_SCOPE)
  set(${out_size} ${size} PARENT_SCOPE)
endfunction()

get_filename_component(dir ${OUTPUT} DIRECTORY)
extract(.startup ${dir}/${NAME}.startup.bin)
extract(.viewer ${dir}/${NAME}.viewer.bin)
extract(.code ${dir}/${NAME}.code.bin)
extract(.code_size ${dir}/${NAME}.code_size.bin)
bytes_of(${dir}/${NAME}.startup.bin startup startup_size)
bytes_of(${dir}/${NAME}.viewer.bin viewer viewer_size)
bytes_of(${dir}/${NAME}.code.bin code code_size)
bytes_of(${dir}/${NAME}.code_size.bin code_paragraphs code_paragraphs_size)

execute_process(COMMAND ${NM} -P ${ELF} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm could not read ${ELF}")
endif()
function(symbol name out)
  if(NOT symbols MATCHES "(^|\n)${name} [A-Za-z] ([0-9a-f]+)")
    message(FATAL_ERROR "${ELF} has no symbol ${name}")
  endif()
  set(${out} 0x${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()
symbol(tildoc_rodata_start rodata_start)
symbol(tildoc_rodata_end rodata_end)
symbol(tildoc_viewer_end viewer_end)

math(EXPR layout_startup_size "${LAYOUT_STARTUP_CODE_SIZE}")
if(NOT startup_size EQUAL layout_startup_size)
  message(FATAL_ERROR "the start-up code has ${startup_size} bytes, not ${layout_startup_size}")
endif()
if(NOT code_paragraphs_size EQUAL 2)
  message(FATAL_ERROR "the code's size in paragraphs is not one word")
endif()

file(WRITE ${OUTPUT}.new "// Generated from ${NAME} by the build; do not edit.
#include \"dos/program.h\"
#include \"core/image/layout.h\"

namespace tildoc::realmode {
namespace {

constexpr uint8_t startup_code[] = {
    ${startup}
};
constexpr uint8_t viewer_data[] = {
    ${viewer}
};
constexpr uint8_t code[] = {
    ${code}
};
constexpr uint8_t code_paragraphs[] = {
    ${code_paragraphs}
};
constexpr TemplatePiece pieces[] = {
    {layout::startup_code.offset, startup_code},
    {layout::main_routine, viewer_data},
    {layout::code_paragraphs.offset, code_paragraphs},
};
constexpr Program program{pieces, code, layout::main_routine, ${rodata_end}};

}  // namespace

const Program& ${FUNCTION}() { return program; }

}  // namespace tildoc::realmode
")
# Only a changed program rebuilds what depends on it.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)

math(EXPR viewer_room "${LAYOUT_FIXED_VIEWER_ITEMS} - ${LAYOUT_MAIN_ROUTINE}")
math(EXPR constants "${rodata_end} - ${rodata_start}")
math(EXPR variables "${viewer_end} - ${rodata_end}")
message("${NAME}: code segment ${code_size} bytes; viewer region ${viewer_size} of "
        "${viewer_room} bytes (${constants} of constants, ${variables} of variables)")
