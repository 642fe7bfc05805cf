// Harnwick: the SSH client's password helper when asked to be, else the dashboard window.
#include "hotspot-link/askpass.h"
#include "hotspot-link/online/http_get.h"
#include "platform/process.h"
#include "window/run.h"

int main(int argc, char** argv) {
  harnwick::ignore_sigpipe();
  if (harnwick::run_askpass_if_requested(argc, argv)) return 0;
  harnwick::http_global_init();
  return harnwick::run();
}
