# The DOS program, written in 8086 assembly, and the host library that
# embeds it for the converter.

# The places of the image layout that the linker script, the assembly and
# the embedding script use, generated from core/image/layout.h.
set(TILDOC_LAYOUT_DIR ${PROJECT_BINARY_DIR}/generated/layout)
set(TILDOC_LAYOUT_FILES ${TILDOC_LAYOUT_DIR}/layout.ld ${TILDOC_LAYOUT_DIR}/layout.inc
                        ${TILDOC_LAYOUT_DIR}/layout.cmake)
add_executable(tildoc_layout_symbols ${PROJECT_SOURCE_DIR}/tools/layout_symbols.cpp)
tildoc_host_target(tildoc_layout_symbols)
add_custom_command(
  OUTPUT ${TILDOC_LAYOUT_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TILDOC_LAYOUT_DIR}
  COMMAND tildoc_layout_symbols ${TILDOC_LAYOUT_DIR}
  DEPENDS tildoc_layout_symbols
  COMMENT "Writing the image layout's places for the DOS program"
  VERBATIM)
add_custom_target(tildoc_layout_files DEPENDS ${TILDOC_LAYOUT_FILES})

# The DOS programs, written in 8086 assembly: each source assembled by nasm
# (which refuses any later instruction: every source says "cpu 8086") with a
# listing, the objects linked by the programs' linker script, and the linked
# program embedded for the host.
find_program(TILDOC_NASM nasm REQUIRED DOC "The Netwide Assembler (Debian package nasm)")
find_program(TILDOC_LD NAMES ld ld.bfd REQUIRED DOC "The GNU linker (binutils)")
set(TILDOC_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/dos/program.ld)
set(TILDOC_DOS_EMBED ${PROJECT_SOURCE_DIR}/cmake/embed_program.cmake)

# tildoc_dos_program(NAME FUNCTION LIBRARY SOURCES...)
#
# Assembles and links the sources into the DOS program NAME (in
# build/dos/NAME/, with a listing of each source) and makes the host library
# LIBRARY, whose tildoc::realmode::FUNCTION() returns the program's blobs
# (dos/program.h). The build prints the program's sizes.
function(tildoc_dos_program name function library)
  set(dir ${PROJECT_BINARY_DIR}/dos/${name})
  set(objects)
  set(listings)
  foreach(source IN LISTS ARGN)
    get_filename_component(stem ${source} NAME_WE)
    set(object ${dir}/${stem}.o)
    set(listing ${dir}/${stem}.lst)
    add_custom_command(
      OUTPUT ${object} ${listing}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${TILDOC_NASM} -f elf32 -w+all -w+error -I ${TILDOC_LAYOUT_DIR}/ -l ${listing}
              -o ${object} ${source}
      DEPENDS ${source} ${TILDOC_LAYOUT_DIR}/layout.inc
      COMMENT "Assembling ${name}'s ${stem}.asm"
      VERBATIM)
    list(APPEND objects ${object})
    list(APPEND listings ${listing})
  endforeach()
  set(elf ${dir}/${name}.elf)
  add_custom_command(
    OUTPUT ${elf}
    COMMAND ${TILDOC_LD} -m elf_i386 -nostdlib -static --orphan-handling=error
            --no-check-sections --fatal-warnings --no-warn-rwx-segments --build-id=none
            -L ${TILDOC_LAYOUT_DIR} -T ${TILDOC_DOS_LINKER_SCRIPT} -Map ${dir}/${name}.map
            -o ${elf} ${objects}
    DEPENDS ${objects} ${TILDOC_DOS_LINKER_SCRIPT} ${TILDOC_LAYOUT_DIR}/layout.ld
    COMMENT "Linking the DOS program ${name}"
    VERBATIM)
  set(blobs ${dir}/${name}_blobs.cpp)
  add_custom_command(
    OUTPUT ${blobs}
    COMMAND ${CMAKE_COMMAND}
      -DELF=${elf} -DOBJCOPY=${CMAKE_OBJCOPY} -DNM=${CMAKE_NM}
      -DLAYOUT=${TILDOC_LAYOUT_DIR}/layout.cmake
      -DOUTPUT=${blobs} -DFUNCTION=${function} -DNAME=${name}
      -P ${TILDOC_DOS_EMBED}
    DEPENDS ${elf} ${TILDOC_DOS_EMBED} ${TILDOC_LAYOUT_DIR}/layout.cmake ${listings}
    VERBATIM)
  add_library(${library} STATIC ${blobs})
  tildoc_host_target(${library})
  add_dependencies(${library} tildoc_layout_files)
  set_property(TARGET ${library} PROPERTY TILDOC_DOS_LISTINGS ${listings})
endfunction()

file(GLOB TILDOC_DOS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/dos/*.asm)
tildoc_dos_program(tildoc_viewer ViewerProgram tildoc_realmode_blobs ${TILDOC_DOS_SOURCES})

include(${CMAKE_CURRENT_LIST_DIR}/cpu.cmake)
