// The radio source that reads a transceiver through OmniRig: Windows PowerShell runs a small
// read-only script of ours that polls the rig twice a second and prints one line per poll.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hotspot-link/radio/rig_reading.h"
#include "hotspot-link/source.h"
#include "hotspot-link/ssh_source.h"

namespace harnwick {

// The page that the not-installed message sends the operator to.
inline constexpr std::string_view kOmniRigSite = "https://www.dxatlas.com/omnirig";

// The result of parsing one script line.
struct OmniRigReading {
  RigReading reading;
  bool operator==(const OmniRigReading&) const = default;
};
struct OmniRigNotInstalled {
  bool operator==(const OmniRigNotInstalled&) const = default;
};
struct OmniRigReadFailed {
  bool operator==(const OmniRigReadFailed&) const = default;
};
struct OmniRigIgnored {
  bool operator==(const OmniRigIgnored&) const = default;
};
using OmniRigLine = std::variant<OmniRigReading, OmniRigNotInstalled, OmniRigReadFailed, OmniRigIgnored>;

// The reader script for rig 1 or 2 ("__RIG__" replaced by the number in decimal).
std::string omnirig_script(std::uint8_t rig);

// Base64 (RFC 4648, "=" padding, no line breaks) of the text's UTF-16LE code units: what
// PowerShell expects after -EncodedCommand. Invalid UTF-8 is encoded as U+FFFD.
std::string encode_powershell_command(std::string_view text);

// One line of the script: "OR|" and ten '|'-separated fields, "ERR|NOOMNIRIG", "ERR|READ", or
// anything else (ignored). Never fails.
OmniRigLine parse_omnirig_line(std::string_view line);

// Field `number` (1-based) of `fields` as a value above 0, when it exists, the rig is online and
// the trimmed field is an integer; else none.
std::optional<std::uint64_t> omnirig_number_field(const std::vector<std::string_view>& fields, std::size_t number,
                                                  bool online);

// One worker thread runs its sessions; killer() and the Killer it returns may be used from any
// thread (they touch only the ChildSlot, which has its own lock).
class OmniRigSource : public RigSource {
 public:
  // Builds and encodes the script once; the program is "powershell.exe" found on PATH.
  explicit OmniRigSource(std::uint8_t rig);

  // The six arguments: -NoProfile -NonInteractive -ExecutionPolicy Bypass -EncodedCommand SCRIPT.
  const std::vector<std::string>& args() const { return args_; }
  const std::string& program() const { return program_; }

  // One session: start PowerShell (no shell, no console, own process group), read its lines,
  // hand each reading to `emit`; ends with the script's failure, "The OmniRig reader stopped."
  // when the output ends, or success once `stop` is set. The process is always ended and reaped.
  SessionResult run(const StopFlag& stop, const Emit& emit) override;

  // Terminates the running PowerShell, if any; safe at any moment from any thread.
  Killer killer() override;

  // "NAME=value" entries added to PowerShell's environment ("PATH=..." also steers the look-up).
  void set_extra_env(std::vector<std::string> env) { extra_env_ = std::move(env); }

 private:
  std::string program_ = "powershell.exe";
  std::vector<std::string> args_;
  std::vector<std::string> extra_env_;
  std::shared_ptr<ChildSlot> child_ = std::make_shared<ChildSlot>();
};

}  // namespace harnwick
