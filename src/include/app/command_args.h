// Reading a page call's arguments by kind. Every failure is the text
// "invalid args `{key}` for command `{command}`: {reason}".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/records.h"
#include "shell/reply.h"

namespace harnwick {

// Looks each key up exactly (case-sensitive) in the argument object; other keys are ignored.
// Without an argument object (or with one that is no object) required keys are missing and
// optional ones none. Reads nothing but the arguments; thread-compatible.
class ArgReader {
 public:
  ArgReader(const CallArgs& args, std::string_view command) : args_(args), command_(command) {}

  Result<std::string> text(std::string_view key) const;                  // a string
  Result<bool> yes_no(std::string_view key) const;                       // true or false
  Result<std::vector<std::string>> texts(std::string_view key) const;    // an array of strings
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<std::optional<std::uint16_t>> optional_port(std::string_view key) const;   // 0..65535
  Result<std::optional<std::uint32_t>> optional_speed(std::string_view key) const;  // 0..4294967295
  Result<std::optional<bool>> optional_yes_no(std::string_view key) const;
  Result<HotspotConfig> hotspot(std::string_view key) const;
  Result<RadioConfig> radio(std::string_view key) const;

 private:
  // The value under the key; null pointer when absent. Error for a bytes payload.
  Result<const JsonValue*> lookup(std::string_view key) const;
  Error fail(std::string_view key, std::string_view reason) const;
  Error missing(std::string_view key) const;
  template <class T>
  Result<std::optional<T>> optional_unsigned(std::string_view key, std::string_view what) const;

  const CallArgs& args_;
  std::string_view command_;
};

}  // namespace harnwick
