// Saves a PNG of the whole X screen (scripts/run uses it on a headless machine).
//   harnwick_screenshot [--wait-drawn SECONDS] OUT.png      (the display from DISPLAY)
// With --wait-drawn it first waits, up to SECONDS, until the screen shows a drawn page rather
// than an empty window or the page's "Starting…" screen: at least 1000 distinct colours (the
// starting screen has a few hundred, the drawn dashboard thousands).
#include <gdk/gdk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

namespace {

GdkPixbuf* grab() {
  GdkWindow* root = gdk_get_default_root_window();
  return gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
}

std::size_t colours(GdkPixbuf* shot) {
  std::set<unsigned> seen;
  const int n = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* px = gdk_pixbuf_get_pixels(shot);
  for (int y = 0; y < gdk_pixbuf_get_height(shot); y += 2) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot); x += 2) {
      const guchar* p = px + y * stride + x * n;
      seen.insert((unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2]);
    }
  }
  return seen.size();
}

}  // namespace

int main(int argc, char** argv) {
  double wait_s = 0;
  int arg = 1;
  if (argc == 4 && std::strcmp(argv[1], "--wait-drawn") == 0) {
    wait_s = std::atof(argv[2]);
    arg = 3;
  } else if (argc != 2) {
    std::fprintf(stderr, "usage: harnwick_screenshot [--wait-drawn SECONDS] OUT.png\n");
    return 2;
  }
  if (!gdk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "harnwick_screenshot: no display\n");
    return 1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_s);
  GdkPixbuf* shot = grab();
  while (shot && wait_s > 0 && colours(shot) < 1000 && std::chrono::steady_clock::now() < deadline) {
    g_object_unref(shot);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    shot = grab();
  }
  GError* error = nullptr;
  if (!shot || !gdk_pixbuf_save(shot, argv[arg], "png", &error, nullptr)) {
    std::fprintf(stderr, "harnwick_screenshot: %s\n", error ? error->message : "no image");
    return 1;
  }
  g_object_unref(shot);
  return 0;
}
