# The DOS program. Every core source is compiled for 16-bit real mode (also
# as the check that nothing host-only enters the core), linked with the real
# BIOS and DOS services into the data template's pieces and the code segment,
# and embedded into a host library that the converter uses.
#
# Everything real-mode is compiled together with the same flags, so the calling
# convention is the program's own: arguments in registers, small structures
# returned in registers, the stack aligned to 4 bytes only. The C++ of a
# program is optimised as a whole at link time; the services, whose assembly
# refers to symbols by name, are linked as they are. Nothing from outside (no
# libgcc, no C library) is linked, and functions nothing calls are dropped.
set(TILDOC_REALMODE_CODE_FLAGS
  -m16 -march=i386 -Oz -ffreestanding -fno-exceptions -fno-rtti
  -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-pie -fno-pic
  -fno-stack-protector -fcf-protection=none -fno-common
  -fno-delete-null-pointer-checks -fno-builtin --param=min-pagesize=0
  -fno-tree-loop-distribute-patterns -fomit-frame-pointer
  -mregparm=3 -freg-struct-return -mpreferred-stack-boundary=2
  -ffunction-sections -fdata-sections
  -fcallgraph-info=su
  # Each of these measured smaller code for the DOS program, whose size has a
  # budget (realmode.ld): tuning for the 486 picks shorter instruction
  # forms (the instruction set stays the 386's), jump tables go to the data
  # segment, which has room, and hoisting out of loops costs registers that
  # 16-bit code then spills.
  -mtune=i486 --param=jump-table-max-growth-ratio-for-size=1000
  --param=max-inline-insns-auto=0 -fno-if-conversion -fno-tree-slsr
  -fno-move-loop-invariants -fno-shrink-wrap -fno-tree-loop-im
  -fno-partial-inlining -fno-tree-sink
  -Wall -Wextra)
if(TILDOC_WERROR)
  list(APPEND TILDOC_REALMODE_CODE_FLAGS -Werror)
endif()
set(TILDOC_REALMODE_FLAGS ${TILDOC_REALMODE_CODE_FLAGS} -std=c++20)

# Only GCC compiles the real-mode code (the flags above, its -m16 calling
# convention, its call-graph report). With another host compiler, such as
# clang for the fuzz targets, the real-mode targets' commands run GCC instead.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(TILDOC_REALMODE_CXX NAMES g++ REQUIRED
    DOC "GCC's C++ compiler, for the real-mode code when the host compiler is another one")
endif()
function(tildoc_realmode_compiler target)
  if(TILDOC_REALMODE_CXX)
    set(launcher ${PROJECT_SOURCE_DIR}/cmake/realmode_compiler.sh ${TILDOC_REALMODE_CXX})
    set_target_properties(${target} PROPERTIES
      CXX_COMPILER_LAUNCHER "${launcher}"
      CXX_LINKER_LAUNCHER "${launcher}")
  endif()
endfunction()

# tildoc_realmode_objects(NAME [WHOLE_PROGRAM] SOURCES...)
function(tildoc_realmode_objects name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WHOLE_PROGRAM" "" "")
  add_library(${name} OBJECT ${arg_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE TILDOC_REALMODE=1)
  target_compile_options(${name} PRIVATE ${TILDOC_REALMODE_FLAGS} -nostdinc++)
  tildoc_realmode_compiler(${name})
  if(arg_WHOLE_PROGRAM)
    # Fat objects: each source is still compiled to code on its own, so the
    # compile alone shows what real mode cannot take.
    target_compile_options(${name} PRIVATE -flto -ffat-lto-objects)
  endif()
endfunction()

tildoc_realmode_objects(tildoc_core_realmode WHOLE_PROGRAM ${TILDOC_CORE_SOURCES})

# The places of the image layout that the linker script, the start-up
# assembly and the embedding script use, generated from core/image/layout.h.
set(TILDOC_LAYOUT_DIR ${PROJECT_BINARY_DIR}/generated/layout)
set(TILDOC_LAYOUT_FILES ${TILDOC_LAYOUT_DIR}/layout.ld ${TILDOC_LAYOUT_DIR}/layout.inc ${TILDOC_LAYOUT_DIR}/program.inc
                        ${TILDOC_LAYOUT_DIR}/layout.cmake)
add_executable(tildoc_layout_symbols ${PROJECT_SOURCE_DIR}/tools/layout_symbols.cpp)
tildoc_host_target(tildoc_layout_symbols)
add_custom_command(
  OUTPUT ${TILDOC_LAYOUT_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TILDOC_LAYOUT_DIR}
  COMMAND tildoc_layout_symbols ${TILDOC_LAYOUT_DIR}
  DEPENDS tildoc_layout_symbols
  COMMENT "Writing the image layout's places for the real-mode link"
  VERBATIM)
add_custom_target(tildoc_layout_files DEPENDS ${TILDOC_LAYOUT_FILES})

# The BIOS and DOS services are optimised with the program, so that their
# small wrappers melt into their callers; the entry and the memory functions,
# whose assembly and symbols must stay as written, are not.
set(TILDOC_REALMODE_CALL_SOURCES
  ${PROJECT_SOURCE_DIR}/src/dos/bios.cpp
  ${PROJECT_SOURCE_DIR}/src/dos/dos.cpp)
file(GLOB TILDOC_REALMODE_SERVICE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/dos/*.cpp)
list(REMOVE_ITEM TILDOC_REALMODE_SERVICE_SOURCES ${TILDOC_REALMODE_CALL_SOURCES})
tildoc_realmode_objects(tildoc_realmode_calls WHOLE_PROGRAM ${TILDOC_REALMODE_CALL_SOURCES})
tildoc_realmode_objects(tildoc_realmode_services ${TILDOC_REALMODE_SERVICE_SOURCES})

# The start-up code and the main routine, assembled by the real-mode compiler.
if(TILDOC_REALMODE_CXX)
  set(CMAKE_ASM_COMPILER ${TILDOC_REALMODE_CXX})
else()
  set(CMAKE_ASM_COMPILER ${CMAKE_CXX_COMPILER})
endif()
enable_language(ASM)
add_library(tildoc_realmode_startup OBJECT ${PROJECT_SOURCE_DIR}/src/dos/startup.S)
target_include_directories(tildoc_realmode_startup PRIVATE ${TILDOC_LAYOUT_DIR})
target_compile_options(tildoc_realmode_startup PRIVATE -m16 -Wa,--fatal-warnings)
add_dependencies(tildoc_realmode_startup tildoc_layout_files)

set(TILDOC_REALMODE_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/dos/realmode.ld)
set(TILDOC_REALMODE_EMBED ${PROJECT_SOURCE_DIR}/cmake/embed_program.cmake)

# The stack area is 1024 bytes. Of it, the start-up chain (near call, far
# call, the entry's call), the pushes inside the service calls and the frames
# of interrupts (BIOS, DOS, hardware interrupts on the program's stack) are
# given 288 bytes; the core's deepest call chain must fit in the rest.
set(TILDOC_REALMODE_STACK_LIMIT 736)

add_executable(tildoc_stack_depth ${PROJECT_SOURCE_DIR}/tools/stack_depth.cpp)
tildoc_host_target(tildoc_stack_depth)

# tildoc_realmode_program(NAME FUNCTION LIBRARY OBJECT_LIBRARIES...)
#
# Links the object libraries (with the services) into the DOS program NAME and
# makes the host library LIBRARY, whose tildoc::realmode::FUNCTION() returns
# the program's blobs (convert/realmode_program.h). The build prints the
# code segment's size and the deepest call chain's stack use.
function(tildoc_realmode_program name function library)
  set(objects $<TARGET_OBJECTS:tildoc_realmode_startup> $<TARGET_OBJECTS:tildoc_realmode_services>
              $<TARGET_OBJECTS:tildoc_realmode_calls>)
  foreach(objects_library IN LISTS ARGN)
    list(APPEND objects $<TARGET_OBJECTS:${objects_library}>)
  endforeach()

  add_executable(${name} ${objects})
  set_target_properties(${name} PROPERTIES
    SUFFIX .elf
    LINKER_LANGUAGE CXX
    LINK_DEPENDS "${TILDOC_REALMODE_LINKER_SCRIPT};${TILDOC_LAYOUT_DIR}/layout.ld")
  add_dependencies(${name} tildoc_layout_files)
  tildoc_realmode_compiler(${name})
  # The code as linked (after the whole-program optimisation) has its call
  # graph in one file, which the stack check reads with the services'.
  set(linked_graph ${CMAKE_CURRENT_BINARY_DIR}/${name}-ltrans0.ltrans.ci)
  target_link_options(${name} PRIVATE
    ${TILDOC_REALMODE_CODE_FLAGS} -flto -flto-partition=one
    -dumpdir ${CMAKE_CURRENT_BINARY_DIR}/${name}-
    -nostdlib -static -no-pie
    -Wl,-L,${TILDOC_LAYOUT_DIR} -Wl,-T,${TILDOC_REALMODE_LINKER_SCRIPT}
    -Wl,--orphan-handling=error
    -Wl,--gc-sections
    -Wl,--build-id=none
    # The code segment and the data template are two address spaces that
    # both start low; only the load addresses must not overlap.
    -Wl,--no-check-sections
    -Wl,--no-warn-rwx-segments
    -Wl,--fatal-warnings
    -Wl,-Map,${CMAKE_CURRENT_BINARY_DIR}/${name}.map)

  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${name}_blobs.cpp)
  set(stack_report ${CMAKE_CURRENT_BINARY_DIR}/${name}.stack)
  add_custom_command(
    OUTPUT ${generated} ${stack_report}
    COMMAND ${CMAKE_COMMAND}
      -DELF=$<TARGET_FILE:${name}> -DOBJCOPY=${CMAKE_OBJCOPY} -DNM=${CMAKE_NM}
      -DLAYOUT=${TILDOC_LAYOUT_DIR}/layout.cmake
      -DOUTPUT=${generated} -DFUNCTION=${function} -DNAME=${name}
      -P ${TILDOC_REALMODE_EMBED}
    COMMAND $<TARGET_FILE:tildoc_stack_depth> _ZN6tildoc10ViewerMainEv
      ${TILDOC_REALMODE_STACK_LIMIT} "$<TARGET_OBJECTS:tildoc_realmode_services>" ${linked_graph}
      > ${stack_report}
    COMMAND ${CMAKE_COMMAND} -E cat ${stack_report}
    DEPENDS ${name} tildoc_stack_depth ${TILDOC_REALMODE_EMBED} tildoc_layout_files
            ${TILDOC_LAYOUT_DIR}/layout.cmake
    COMMAND_EXPAND_LISTS
    VERBATIM)

  add_library(${library} STATIC ${generated})
  tildoc_host_target(${library})
endfunction()


include(${CMAKE_CURRENT_LIST_DIR}/cpu.cmake)

# The DOS program written in 8086 assembly: each source assembled by nasm
# (which refuses any later instruction: every source says "cpu 8086") with
# a listing, the objects linked by the program's own linker script, and the
# linked program embedded for the host as tildoc::realmode::ViewerProgram().
find_program(TILDOC_NASM nasm REQUIRED DOC "The Netwide Assembler (Debian package nasm)")
find_program(TILDOC_LD NAMES ld ld.bfd REQUIRED DOC "The GNU linker (binutils)")
file(GLOB TILDOC_DOS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/dos/*.asm)
set(TILDOC_DOS_DIR ${PROJECT_BINARY_DIR}/dos)
set(TILDOC_DOS_OBJECTS)
set(TILDOC_DOS_LISTINGS)
foreach(source IN LISTS TILDOC_DOS_SOURCES)
  get_filename_component(stem ${source} NAME_WE)
  set(object ${TILDOC_DOS_DIR}/${stem}.o)
  set(listing ${TILDOC_DOS_DIR}/${stem}.lst)
  add_custom_command(
    OUTPUT ${object} ${listing}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TILDOC_DOS_DIR}
    COMMAND ${TILDOC_NASM} -f elf32 -w+all -w+error -I ${TILDOC_LAYOUT_DIR}/ -l ${listing}
            -o ${object} ${source}
    DEPENDS ${source} ${TILDOC_LAYOUT_DIR}/program.inc
    COMMENT "Assembling the DOS program's ${stem}.asm"
    VERBATIM)
  list(APPEND TILDOC_DOS_OBJECTS ${object})
  list(APPEND TILDOC_DOS_LISTINGS ${listing})
endforeach()
set(TILDOC_DOS_ELF ${TILDOC_DOS_DIR}/viewer.elf)
set(TILDOC_DOS_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/dos/program.ld)
add_custom_command(
  OUTPUT ${TILDOC_DOS_ELF}
  COMMAND ${TILDOC_LD} -m elf_i386 -nostdlib -static --orphan-handling=error --no-check-sections
          --fatal-warnings --no-warn-rwx-segments --build-id=none -L ${TILDOC_LAYOUT_DIR} -T ${TILDOC_DOS_LINKER_SCRIPT}
          -Map ${TILDOC_DOS_DIR}/viewer.map -o ${TILDOC_DOS_ELF} ${TILDOC_DOS_OBJECTS}
  DEPENDS ${TILDOC_DOS_OBJECTS} ${TILDOC_DOS_LINKER_SCRIPT} ${TILDOC_LAYOUT_DIR}/layout.ld
  COMMENT "Linking the DOS program"
  VERBATIM)
set(TILDOC_DOS_BLOBS ${TILDOC_DOS_DIR}/viewer_blobs.cpp)
add_custom_command(
  OUTPUT ${TILDOC_DOS_BLOBS}
  COMMAND ${CMAKE_COMMAND}
    -DELF=${TILDOC_DOS_ELF} -DOBJCOPY=${CMAKE_OBJCOPY} -DNM=${CMAKE_NM}
    -DLAYOUT=${TILDOC_LAYOUT_DIR}/layout.cmake
    -DOUTPUT=${TILDOC_DOS_BLOBS} -DFUNCTION=ViewerProgram -DNAME=tildoc_viewer_dos
    -P ${TILDOC_REALMODE_EMBED}
  DEPENDS ${TILDOC_DOS_ELF} ${TILDOC_REALMODE_EMBED} ${TILDOC_LAYOUT_DIR}/layout.cmake
  VERBATIM)
add_custom_target(tildoc_dos_listings DEPENDS ${TILDOC_DOS_LISTINGS})
add_library(tildoc_realmode_blobs STATIC ${TILDOC_DOS_BLOBS})
tildoc_host_target(tildoc_realmode_blobs)
add_dependencies(tildoc_realmode_blobs tildoc_layout_files tildoc_dos_listings)
