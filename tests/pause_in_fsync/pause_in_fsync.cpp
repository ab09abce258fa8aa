// Preloaded into a child tildoc by the interrupted-build tests: fsync, which
// tildoc build calls once its temporary file holds the whole executable,
// tells the test so on the pipe TILDOC_TEST_READY_FD names and waits there
// for the test's signal.
#include <stdlib.h>
#include <unistd.h>

extern "C" int fsync(int) {
  if (const char* ready = getenv("TILDOC_TEST_READY_FD")) {
    const char byte = 'r';
    (void)!write(atoi(ready), &byte, 1);
  }
  for (;;) pause();
}
