// Page scripts the window tests send through PageChannel, and what they answer.
#pragma once

#include <string>

namespace harnwick {

// The text in double quotes, as a JSON string answer reads.
inline std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Script that presses the first element matching `selector` whose trimmed text is `text` (a
// theme chip, "Add radio", "Cancel"); it answers false when there is none.
inline std::string press(const std::string& selector, const std::string& text) {
  return "const b = [...document.querySelectorAll('" + selector + "')].find(e => e.textContent.trim() === '" + text +
         "'); if (!b) return false; b.click(); return true";
}

// The script as one line (the channel takes one line per script; the script holds no // comment).
inline std::string one_line(std::string js) {
  for (char& c : js)
    if (c == '\n') c = ' ';
  return js;
}

}  // namespace harnwick
