// Files compiled into the program: the page's command bridge script, the page's content policy
// (web/content-security-policy.txt, one line) and the window icons.
#pragma once

#include <array>
#include <string_view>

namespace harnwick {

std::string_view bridge_script_source();
std::string_view content_security_policy();
std::string_view icon_16();
std::string_view icon_24();
std::string_view icon_32();
std::string_view icon_48();
std::string_view icon_64();
std::string_view icon_128();
std::string_view icon_256();

}  // namespace harnwick
