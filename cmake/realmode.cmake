# Every core source compiled for 16-bit real mode, so nothing host-only can
# enter the core. These objects are what the DOS program is linked from.
set(TILDOC_REALMODE_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti
  -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-pie -fno-pic
  -fno-stack-protector -fcf-protection=none -fno-common
  -fno-delete-null-pointer-checks -fno-builtin --param=min-pagesize=0
  -Wall -Wextra -Werror -std=c++20)

add_library(tildoc_core_realmode OBJECT ${TILDOC_CORE_SOURCES})
target_include_directories(tildoc_core_realmode PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(tildoc_core_realmode PRIVATE TILDOC_REALMODE=1)
target_compile_options(tildoc_core_realmode PRIVATE ${TILDOC_REALMODE_FLAGS} -nostdinc++)
