/* A target for the variable tests, in C: nested structs, typedefs and qualifiers, anonymous
 * members, arrays of one and two dimensions, pointers (one of them a ring), a thread-local. Built
 * several ways (DWARF 4 and 5, split DWARF, stripped with a separate debug file). Prints
 * "ready PID", then waits until its standard input closes. */
#include <stdint.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <unistd.h>

struct frame {
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  uint8_t* pixels;
};
typedef struct frame frame_t;

struct node {
  int value;
  struct node* next;
};

struct holder {
  int id;
  const volatile frame_t frame;
  struct {
    int inner;
    union {
      int16_t half;
      char letter;
    };
  };
  double table[8];
  int grid[3][5];
  struct node* head;
  frame_t* current;
};

static uint8_t pixels[4 * 3];
static struct node ring[3];
struct holder g = {.id = 7, .frame = {4, 3, 16, pixels}};
frame_t other = {2, 2, 8, pixels};
uint16_t samples[64];
__thread int tls_value = 5;
const int* volatile cursor;

int main(void) {
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    ring[i].value = 100 + i;
    ring[i].next = &ring[(i + 1) % 3];
  }
  g.inner = 11;
  g.half = -2;
  g.head = &ring[0];
  g.current = &other;
  for (int i = 0; i < 64; ++i) samples[i] = (uint16_t)(i * 3);
  cursor = &g.grid[1][2];
  printf("ready %d %d\n", (int)getpid(), tls_value);
  fflush(stdout);
  char c = 0;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}
