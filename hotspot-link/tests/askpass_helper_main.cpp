// The password helper as the tests start it: the same first step as the program's main.
#include <cstdio>

#include "hotspot-link/askpass.h"

int main(int argc, char** argv) {
  if (harnwick::run_askpass_if_requested(argc, argv)) return 0;
  // Not in helper mode: the program's normal start-up would follow here. Say so on standard
  // error only, so that a test sees that nothing went to standard output.
  std::fputs("normal start-up\n", stderr);
  return 3;
}
