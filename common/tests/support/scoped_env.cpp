/*
 * Changes an environment variable and, on destruction, restores its saved value or removes it when
 * it had none.
 */
#include "scoped_env.h"

#include <cstdlib>

namespace harnwick {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is copied, since getenv's pointer need not outlive the setenv below.
  if (const char* old = std::getenv(name)) old_ = std::string(old);
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

}  // namespace harnwick
