// Telling a GPU from software GL, to choose the web view's hardware-acceleration policy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace harnwick {

// True when a GL_RENDERER text names a software rasteriser (Mesa's llvmpipe, softpipe or swrast,
// or any renderer that calls itself "software"), compared without regard to ASCII case.
bool is_software_renderer(std::string_view gl_renderer);

// The GL_RENDERER text of a GL context made for the realized widget's window, or none when no GL
// context can be made there. UI thread only.
std::optional<std::string> gl_renderer_for(GtkWidget* realized);

}  // namespace harnwick
