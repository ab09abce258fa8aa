# The real DOS program on an emulated CPU (Unicorn), against the emulated PC:
# the tests run every scenario on it as well as on the host core.
find_package(PkgConfig REQUIRED)
pkg_check_modules(UNICORN REQUIRED IMPORTED_TARGET unicorn)

file(GLOB TILDOC_CPU_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/cpu/*.cpp)
add_library(tildoc_cpu STATIC ${TILDOC_CPU_SOURCES})
tildoc_host_target(tildoc_cpu)
target_link_libraries(tildoc_cpu PUBLIC tildoc_pc tildoc_realmode_blobs PRIVATE PkgConfig::UNICORN)
