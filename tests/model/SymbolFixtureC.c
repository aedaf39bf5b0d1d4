/* A C target for the symbol tests: it uses libc's environ, which the linker copies into the
   executable. Prints "ready PID 0 &environ 0 0", then waits until its standard input closes. */
#include <stdint.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <unistd.h>

extern char** environ;

int main(void) {
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  printf("ready %d 0 %llx 0 0\n", (int)getpid(), (unsigned long long)(uintptr_t)&environ);
  fflush(stdout);
  char c = 0;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}
