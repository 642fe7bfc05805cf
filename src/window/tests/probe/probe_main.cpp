// Test-only build of the program: the same start as `harnwick`, with the page probe on its
// standard input.
#include "hotspot-link/askpass.h"
#include "hotspot-link/online/http_get.h"
#include "page_probe.h"
#include "platform/process.h"
#include "window/run.h"

int main(int argc, char** argv) {
  harnwick::ignore_sigpipe();
  if (harnwick::run_askpass_if_requested(argc, argv)) return 0;
  harnwick::http_global_init();
  return harnwick::run(harnwick::attach_page_probe);
}
