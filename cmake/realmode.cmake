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
# The programs need GCC (-m16 code, and its call graphs for the stack check).
# With another host compiler they come from a build of their own with GCC.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(TILDOC_ROOT ${PROJECT_SOURCE_DIR})
  include(${CMAKE_CURRENT_LIST_DIR}/realmode_programs.cmake)
else()
  find_program(TILDOC_REALMODE_GXX NAMES g++ g++-12 REQUIRED)
  include(ExternalProject)
  set(gcc_dir ${CMAKE_BINARY_DIR}/realmode-gcc)
  foreach(library tildoc_realmode_blobs tildoc_realmode_probe tildoc_screen_dump_blobs)
    set(TILDOC_BLOBS_${library} ${gcc_dir}/${library}.cpp)
  endforeach()
  ExternalProject_Add(tildoc_realmode_gcc
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/realmode
    BINARY_DIR ${gcc_dir}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TILDOC_REALMODE_GXX} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DTILDOC_ROOT=${PROJECT_SOURCE_DIR} -DTILDOC_WERROR=${TILDOC_WERROR}
      -DTILDOC_BLOBS_DIR=${gcc_dir}
    CMAKE_CACHE_ARGS -DTILDOC_CORE_SOURCES:STRING=${TILDOC_CORE_SOURCES}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${TILDOC_BLOBS_tildoc_realmode_blobs} ${TILDOC_BLOBS_tildoc_realmode_probe}
      ${TILDOC_BLOBS_tildoc_screen_dump_blobs})
endif()

# The host libraries that hold the programs.
foreach(library tildoc_realmode_blobs tildoc_realmode_probe tildoc_screen_dump_blobs)
  add_library(${library} STATIC ${TILDOC_BLOBS_${library}})
  tildoc_host_target(${library})
  if(TARGET tildoc_realmode_gcc)
    add_dependencies(${library} tildoc_realmode_gcc)
  endif()
endforeach()
set(TILDOC_PROBE_DIR ${PROJECT_SOURCE_DIR}/tests/realmode_probe)
set(TILDOC_DOSBOX_DIR ${PROJECT_SOURCE_DIR}/tests/realmode_dosbox)
target_sources(tildoc_realmode_probe PRIVATE ${TILDOC_PROBE_DIR}/probe.cpp)
target_link_libraries(tildoc_realmode_probe PUBLIC tildoc_pc)

include(${CMAKE_CURRENT_LIST_DIR}/cpu.cmake)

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
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endforeach()

# The tests are defined after this file; these programs join them once they are.
function(tildoc_link_realmode_tests)
  if(TARGET tildoc_tests)
    target_link_libraries(tildoc_tests PRIVATE tildoc_realmode_probe tildoc_screen_dump_blobs)
    target_compile_definitions(tildoc_tests PRIVATE TILDOC_HAVE_REALMODE_PROBE=1)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tildoc_link_realmode_tests)
