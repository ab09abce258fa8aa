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

# The BIOS and DOS services are optimised with the program, so that their
# small wrappers melt into their callers; the start-up, the entry and the
# memory functions, whose assembly and symbols must stay as written, are not.
set(TILDOC_REALMODE_CALL_SOURCES
  ${PROJECT_SOURCE_DIR}/src/platform/realmode/bios.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/realmode/dos.cpp)
file(GLOB TILDOC_REALMODE_SERVICE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/platform/realmode/*.cpp)
list(REMOVE_ITEM TILDOC_REALMODE_SERVICE_SOURCES ${TILDOC_REALMODE_CALL_SOURCES})
tildoc_realmode_objects(tildoc_realmode_calls WHOLE_PROGRAM ${TILDOC_REALMODE_CALL_SOURCES})
tildoc_realmode_objects(tildoc_realmode_services ${TILDOC_REALMODE_SERVICE_SOURCES})

set(TILDOC_REALMODE_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/src/platform/realmode/realmode.ld)
set(TILDOC_REALMODE_EMBED ${PROJECT_SOURCE_DIR}/src/platform/realmode/embed.cmake)

# The stack area is 1024 bytes. Of it, the start-up chain (near call, far
# call, the entry's call), the pushes inside the service calls and the frames
# of interrupts (BIOS, DOS, hardware interrupts on the program's stack) are
# given 288 bytes; the core's deepest call chain must fit in the rest.
set(TILDOC_REALMODE_STACK_LIMIT 736)

add_executable(tildoc_stack_depth src/platform/realmode/tools/stack_depth.cpp)
tildoc_host_target(tildoc_stack_depth)

# tildoc_realmode_program(NAME FUNCTION LIBRARY OBJECT_LIBRARIES...)
#
# Links the object libraries (with the services) into the DOS program NAME and
# makes the host library LIBRARY, whose tildoc::realmode::FUNCTION() returns
# the program's blobs (platform/realmode/program.h). The build prints the
# code segment's size and the deepest call chain's stack use.
function(tildoc_realmode_program name function library)
  set(objects $<TARGET_OBJECTS:tildoc_realmode_services> $<TARGET_OBJECTS:tildoc_realmode_calls>)
  foreach(objects_library IN LISTS ARGN)
    list(APPEND objects $<TARGET_OBJECTS:${objects_library}>)
  endforeach()

  add_executable(${name} ${objects})
  set_target_properties(${name} PROPERTIES
    SUFFIX .elf
    LINKER_LANGUAGE CXX
    LINK_DEPENDS ${TILDOC_REALMODE_LINKER_SCRIPT})
  tildoc_realmode_compiler(${name})
  # The code as linked (after the whole-program optimisation) has its call
  # graph in one file, which the stack check reads with the services'.
  set(linked_graph ${CMAKE_CURRENT_BINARY_DIR}/${name}-ltrans0.ltrans.ci)
  target_link_options(${name} PRIVATE
    ${TILDOC_REALMODE_CODE_FLAGS} -flto -flto-partition=one
    -dumpdir ${CMAKE_CURRENT_BINARY_DIR}/${name}-
    -nostdlib -static -no-pie
    -Wl,-T,${TILDOC_REALMODE_LINKER_SCRIPT}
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
      -DOUTPUT=${generated} -DFUNCTION=${function} -DNAME=${name}
      -P ${TILDOC_REALMODE_EMBED}
    COMMAND $<TARGET_FILE:tildoc_stack_depth> _ZN6tildoc10ViewerMainEv
      ${TILDOC_REALMODE_STACK_LIMIT} "$<TARGET_OBJECTS:tildoc_realmode_services>" ${linked_graph}
      > ${stack_report}
    COMMAND ${CMAKE_COMMAND} -E cat ${stack_report}
    DEPENDS ${name} tildoc_stack_depth ${TILDOC_REALMODE_EMBED}
    COMMAND_EXPAND_LISTS
    VERBATIM)

  add_library(${library} STATIC ${generated})
  tildoc_host_target(${library})
endfunction()

tildoc_realmode_program(tildoc_viewer_realmode ViewerProgram tildoc_realmode_blobs
  tildoc_core_realmode)

include(${CMAKE_CURRENT_LIST_DIR}/cpu.cmake)

# Programs of the tests, each built both ways or run on the emulated CPU and
# under a DOS emulator: the service probe, for the host against the emulated
# PC's services and for real mode against the real ones; and the screen dump,
# which saves the screen after the viewer has ended.
set(TILDOC_PROBE_DIR ${PROJECT_SOURCE_DIR}/tests/realmode_probe)
tildoc_realmode_objects(tildoc_probe_realmode WHOLE_PROGRAM ${TILDOC_PROBE_DIR}/probe.cpp ${TILDOC_PROBE_DIR}/entry.cpp)
tildoc_realmode_program(tildoc_probe_program ProbeProgram tildoc_realmode_probe tildoc_probe_realmode)
target_sources(tildoc_realmode_probe PRIVATE ${TILDOC_PROBE_DIR}/probe.cpp)
target_link_libraries(tildoc_realmode_probe PUBLIC tildoc_pc)

set(TILDOC_DOSBOX_DIR ${PROJECT_SOURCE_DIR}/tests/realmode_dosbox)
tildoc_realmode_objects(tildoc_screen_dump_realmode WHOLE_PROGRAM ${TILDOC_DOSBOX_DIR}/dump.cpp ${TILDOC_DOSBOX_DIR}/entry.cpp)
tildoc_realmode_program(tildoc_screen_dump ScreenDumpProgram tildoc_screen_dump_blobs
  tildoc_screen_dump_realmode)

foreach(target tildoc_probe_realmode tildoc_screen_dump_realmode)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endforeach()
foreach(target tildoc_realmode_probe tildoc_screen_dump_blobs)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/tests)
endforeach()

# The cases of the DOS emulator cross-check (tests/realmode_dosbox/run.sh).
add_executable(tildoc_dosbox_cases ${TILDOC_DOSBOX_DIR}/cases.cpp)
tildoc_host_target(tildoc_dosbox_cases)
target_link_libraries(tildoc_dosbox_cases PRIVATE tildoc_screen_dump_blobs tildoc_realmode_blobs
  tildoc_convert tildoc_pc)

foreach(target tildoc_probe_realmode tildoc_probe_program tildoc_realmode_probe
               tildoc_screen_dump_realmode tildoc_screen_dump tildoc_screen_dump_blobs
               tildoc_dosbox_cases)
  set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
endforeach()

# The tests are defined after this file; these programs join them once they are.
function(tildoc_link_realmode_tests)
  if(TARGET tildoc_tests)
    target_link_libraries(tildoc_tests PRIVATE tildoc_realmode_probe tildoc_screen_dump_blobs)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tildoc_link_realmode_tests)
