#include "platform/system_error.h"

#include <string.h>

namespace harnwick {

std::string system_error_text(int error_number) {
  char buf[256];
  // GNU strerror_r returns the text, which may not be in buf.
  const char* s = strerror_r(error_number, buf, sizeof buf);
  return s ? std::string(s) : "error " + std::to_string(error_number);
}

}  // namespace harnwick
