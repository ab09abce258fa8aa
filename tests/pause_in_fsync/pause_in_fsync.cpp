// Preloaded into a child tildoc by the interrupted-build tests: fsync, which
// tildoc build calls once its temporary file holds the whole executable,
// tells the test so on the pipe TILDOC_TEST_READY_FD names and waits there
// for the test's signal. With TILDOC_TEST_PAUSE_AT=N, the first N - 1 calls
// return at once, for a write of several files.
#include <stdlib.h>
#include <unistd.h>

extern "C" int fsync(int) {
  static int calls = 0;
  const char* pause_at = getenv("TILDOC_TEST_PAUSE_AT");
  if (pause_at != nullptr && ++calls < atoi(pause_at)) return 0;
  if (const char* ready = getenv("TILDOC_TEST_READY_FD")) {
    const char byte = 'r';
    (void)!write(atoi(ready), &byte, 1);
  }
  for (;;) pause();
}
