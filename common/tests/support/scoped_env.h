// Sets or clears an environment variable for one test and puts the old value back afterwards.
#pragma once

#include <optional>
#include <string>

namespace harnwick {

class ScopedEnv {
 public:
  // `value` nullptr: the variable is removed for the object's lifetime.
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace harnwick
