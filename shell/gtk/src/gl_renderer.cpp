/*
 * Reads the GL renderer name through a throwaway GDK context made on a realized widget's window,
 * and matches renderer names against known software rasterisers.
 */
#include "shell-gtk/gl_renderer.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <array>

#include "common/text.h"

namespace harnwick {

bool is_software_renderer(std::string_view gl_renderer) {
  static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast", "software"};
  // Lowercasing once lets a plain substring search ignore case; for example "Software Rasterizer"
  // matches "software".
  const std::string lower = ascii_lowercase(gl_renderer);
  for (auto s : kSoftware) {
    if (lower.find(s) != std::string::npos) return true;
  }
  return false;
}

std::optional<std::string> gl_renderer_for(GtkWidget* realized) {
  GdkWindow* window = gtk_widget_get_window(realized);
  if (!window) return std::nullopt;
  GError* error = nullptr;
  GdkGLContext* context = gdk_window_create_gl_context(window, &error);
  if (!context) {
    g_clear_error(&error);
    return std::nullopt;
  }
  std::optional<std::string> renderer;
  // glGetString needs a current context, so one is made current; it is cleared again afterwards so
  // that no GL context stays current on the calling thread.
  if (gdk_gl_context_realize(context, &error)) {
    gdk_gl_context_make_current(context);
    if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = std::string(text);
    gdk_gl_context_clear_current();
  }
  g_clear_error(&error);
  g_object_unref(context);
  return renderer;
}

}  // namespace harnwick
