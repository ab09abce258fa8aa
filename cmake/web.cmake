# The web viewer: every core source and the browser's services compiled for
# wasm32 with clang (freestanding, no C library), linked with wasm-ld, made
# able to wait inside the browser with binaryen's Asyncify, and embedded with
# the page's scripts into a host library for `tildoc build --html`.
option(TILDOC_WEB "Build the web viewer of tildoc build --html (needs clang, lld, binaryen)" ON)
if(NOT TILDOC_WEB)
  return()
endif()

find_program(TILDOC_WASM_CLANG NAMES clang clang-14 REQUIRED
  DOC "clang, for the wasm32 build of the viewer (Debian package clang)")
find_program(TILDOC_WASM_LD NAMES wasm-ld wasm-ld-14 REQUIRED
  DOC "wasm-ld (Debian package lld)")
find_program(TILDOC_WASM_OPT NAMES wasm-opt REQUIRED
  DOC "binaryen's wasm-opt (Debian package binaryen)")
find_program(TILDOC_ESBUILD NAMES esbuild REQUIRED
  DOC "esbuild, which minifies the page's scripts (Debian package esbuild)")

set(TILDOC_WEB_DIR ${PROJECT_SOURCE_DIR}/src/web)
set(TILDOC_WEB_FLAGS
  --target=wasm32 -std=c++20 -Oz -ffreestanding -nostdlib -nostdlibinc
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-common
  -DTILDOC_WEB=1 -I${PROJECT_SOURCE_DIR}/src ${TILDOC_WARNINGS})
# Only the blocking imports are unwound: everything else runs straight.
set(TILDOC_WEB_ASYNC_IMPORTS env.polled,env.wait_key)

set(TILDOC_WEB_SOURCES ${TILDOC_CORE_SOURCES}
  ${PROJECT_SOURCE_DIR}/src/pc/text_video.cpp
  ${TILDOC_WEB_DIR}/services.cpp
  ${TILDOC_WEB_DIR}/memory.cpp)
set(TILDOC_WEB_BINARY_DIR ${PROJECT_BINARY_DIR}/web)
# Make's generators, unlike Ninja, do not create the folders of custom
# commands' outputs.
file(MAKE_DIRECTORY ${TILDOC_WEB_BINARY_DIR}/objects)
set(web_objects)
foreach(source IN LISTS TILDOC_WEB_SOURCES)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/src ${source})
  string(REPLACE "/" "_" object_name ${relative})
  set(object ${TILDOC_WEB_BINARY_DIR}/objects/${object_name}.o)
  set(extra)
  if(source STREQUAL ${TILDOC_WEB_DIR}/memory.cpp)
    set(extra -fno-builtin)
  endif()
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${TILDOC_WASM_CLANG} ${TILDOC_WEB_FLAGS} ${extra} -MD -MF ${object}.d
            -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "Compiling ${relative} for the web"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  list(APPEND web_objects ${object})
endforeach()

set(TILDOC_WEB_LINKED ${TILDOC_WEB_BINARY_DIR}/viewer-linked.wasm)
set(TILDOC_WEB_MODULE ${TILDOC_WEB_BINARY_DIR}/viewer.wasm)
add_custom_command(
  OUTPUT ${TILDOC_WEB_LINKED}
  COMMAND ${TILDOC_WASM_LD} --no-entry --gc-sections --strip-all -z stack-size=16384
          ${web_objects} -o ${TILDOC_WEB_LINKED}
  DEPENDS ${web_objects}
  COMMENT "Linking the web viewer"
  VERBATIM)
add_custom_command(
  OUTPUT ${TILDOC_WEB_MODULE}
  COMMAND ${TILDOC_WASM_OPT} ${TILDOC_WEB_LINKED} -Oz --asyncify
          --pass-arg=asyncify-imports@${TILDOC_WEB_ASYNC_IMPORTS} -Oz -o ${TILDOC_WEB_MODULE}
  DEPENDS ${TILDOC_WEB_LINKED}
  COMMENT "Letting the web viewer wait in the browser (Asyncify)"
  VERBATIM)

# The reader's browser gets the scripts minified.
set(TILDOC_WEB_MINIFIED)
foreach(script machine page)
  set(minified ${TILDOC_WEB_BINARY_DIR}/${script}.min.js)
  add_custom_command(
    OUTPUT ${minified}
    COMMAND ${TILDOC_ESBUILD} ${TILDOC_WEB_DIR}/${script}.js --minify --legal-comments=none
            --log-level=warning --outfile=${minified}
    DEPENDS ${TILDOC_WEB_DIR}/${script}.js
    COMMENT "Minifying ${script}.js"
    VERBATIM)
  list(APPEND TILDOC_WEB_MINIFIED ${minified})
endforeach()
set(TILDOC_WEB_SCRIPTS ${TILDOC_WEB_MINIFIED} ${TILDOC_WEB_DIR}/page.html)
set(TILDOC_WEB_ASSETS ${TILDOC_WEB_BINARY_DIR}/web_assets.cpp)
add_custom_command(
  OUTPUT ${TILDOC_WEB_ASSETS}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${TILDOC_WEB_ASSETS}
          "-DINPUTS=ViewerModule=${TILDOC_WEB_MODULE};MachineScript=${TILDOC_WEB_BINARY_DIR}/machine.min.js;PageScript=${TILDOC_WEB_BINARY_DIR}/page.min.js;PageTemplate=${TILDOC_WEB_DIR}/page.html"
          -P ${TILDOC_WEB_DIR}/embed.cmake
  DEPENDS ${TILDOC_WEB_MODULE} ${TILDOC_WEB_SCRIPTS} ${TILDOC_WEB_DIR}/embed.cmake
  COMMENT "Embedding the web viewer"
  VERBATIM)
add_library(tildoc_web_assets STATIC ${TILDOC_WEB_ASSETS})
tildoc_host_target(tildoc_web_assets)
target_compile_definitions(tildoc_web_assets PUBLIC TILDOC_HAVE_WEB=1)

# tildoc build --html embeds the page; the tools' library is defined
# after this file.
function(tildoc_link_web_page)
  # The page is gzipped with zlib, loaded when a page is written.
  target_link_libraries(tildoc_author PUBLIC tildoc_web_assets ${CMAKE_DL_LIBS})
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tildoc_link_web_page)
