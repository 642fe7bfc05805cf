/*
 * Reads a rig through OmniRig by running a PowerShell script that polls the rig's COM object and
 * prints one '|'-separated line per poll. omnirig_script fills in the rig number, and
 * encode_powershell_command turns the script into the form that PowerShell's -EncodedCommand
 * takes. OmniRigSource::run spawns the process, parses each line with parse_omnirig_line and emits
 * the readings. The child process is held in the shared child_ slot, so a Killer from killer() can
 * end it from another thread while run is blocked reading.
 */
#include "hotspot-link/radio/omnirig_source.h"

#include <array>
#include <functional>

#include "common/text.h"
#include "common/utf8.h"
#include "platform/process.h"

namespace harnwick {

namespace {

using namespace std::string_view_literals;

// The script polls the rig every 500 ms and prints one line per poll. Output is UTF-8 without a
// byte-order mark (redirected PowerShell would otherwise write the OEM code page).
constexpr std::string_view kScript =
    R"ps($ErrorActionPreference = 'Stop'
try { [Console]::OutputEncoding = New-Object System.Text.UTF8Encoding $false } catch { }
function Say($t) { [Console]::Out.WriteLine($t); [Console]::Out.Flush() }
try { $o = New-Object -ComObject OmniRig.OmniRigX } catch { Say 'ERR|NOOMNIRIG'; exit 2 }
$r = $o.Rig__RIG__
while ($true) {
  try {
    $fa = ''; $fb = ''; $v = ''; $s = ''
    try { $fa = $r.FreqA; $fb = $r.FreqB; $v = $r.Vfo; $s = $r.Split } catch { }
    Say ('OR|' + (@($r.Freq, $r.Mode, $r.Status, $r.StatusStr, $r.Tx, $r.RigType, $fa, $fb, $v, $s) -join '|'))
  } catch { Say 'ERR|READ'; exit 3 }
  Start-Sleep -Milliseconds 500
}
)ps";

// These are compared with the status, transmit and split fields of an OR| line, and only an exact
// match counts.
constexpr std::int64_t kStatusOnline = 4;
constexpr std::int64_t kTxOn = 0x400000;
constexpr std::int64_t kTxOff = 0x200000;
constexpr std::int64_t kSplitOn = 0x8000;

struct ModeBit {
  std::int64_t bit;
  std::string_view name;
};
// Maps an exact mode value to its name. A value that matches none of these, including one that
// combines several bits, leaves the reading's mode unset.
constexpr std::array<ModeBit, 8> kModes{{
    {0x800000, "CW-U"},
    {0x1000000, "CW-L"},
    {0x2000000, "USB"},
    {0x4000000, "LSB"},
    {0x8000000, "DIG-U"},
    {0x10000000, "DIG-L"},
    {0x20000000, "AM"},
    {0x40000000, "FM"},
}};

struct VfoBit {
  std::int64_t bit;
  Vfo rx;
  Vfo tx;
  bool split;
};
// Maps an exact VFO value to the receive VFO, the transmit VFO and whether that pair is split. A
// value that matches no entry leaves all three unset.
constexpr std::array<VfoBit, 6> kVfos{{
    {0x80, Vfo::A, Vfo::A, false},
    {0x100, Vfo::A, Vfo::B, true},
    {0x200, Vfo::B, Vfo::A, true},
    {0x400, Vfo::B, Vfo::B, false},
    {0x800, Vfo::A, Vfo::A, false},
    {0x1000, Vfo::B, Vfo::B, false},
}};

// Fields are numbered from 1 in script order: 1 Freq, 2 Mode, 3 Status, 4 StatusStr, 5 Tx, 6
// RigType, 7 FreqA, 8 FreqB, 9 Vfo, 10 Split. Index 0 or an index past the end gives nullopt.
std::optional<std::int64_t> number(const std::vector<std::string_view>& fields, std::size_t n) {
  if (n == 0 || n > fields.size()) return std::nullopt;
  return parse_i64(trim(fields[n - 1]));
}

// Returns the trimmed text of field n, or nullopt when n is past the end or the field is blank.
std::optional<std::string> text_field(const std::vector<std::string_view>& fields, std::size_t n) {
  if (n > fields.size()) return std::nullopt;
  const std::string_view t = trim(fields[n - 1]);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard Base64 with '=' padding: every 3 bytes become 4 characters, a trailing 2 bytes become 3
// characters plus '=', and a trailing single byte becomes 2 characters plus '=='.
std::string base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                            (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    out.push_back(kBase64[(v >> 18) & 63]);
    out.push_back(kBase64[(v >> 12) & 63]);
    out.push_back(kBase64[(v >> 6) & 63]);
    out.push_back(kBase64[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out.push_back(kBase64[(v >> 18) & 63]);
    out.push_back(kBase64[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kBase64[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

}  // namespace

std::string omnirig_script(std::uint8_t rig) {
  std::string s(kScript);
  const std::string number = std::to_string(unsigned(rig));
  // The search resumes after the inserted number, so the digits just written are never scanned
  // again.
  for (std::size_t at = s.find("__RIG__"); at != std::string::npos; at = s.find("__RIG__", at + number.size())) {
    s.replace(at, 7, number);
  }
  return s;
}

// PowerShell's -EncodedCommand expects Base64 of UTF-16LE, so each code point is written as
// little-endian 16-bit units. Code points above U+FFFF become a surrogate pair: U+1F600 gives v =
// 0xF600, a high unit of 0xD800 + 0x3D = 0xD83D and a low unit of 0xDC00 + 0x200 = 0xDE00.
std::string encode_powershell_command(std::string_view text) {
  std::string units;
  units.reserve(text.size() * 2);
  auto put = [&](std::uint32_t u) {
    units.push_back(char(u & 0xFF));
    units.push_back(char((u >> 8) & 0xFF));
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_code_point(text, pos);
    if (c >= 0x10000) {
      const std::uint32_t v = std::uint32_t(c) - 0x10000;
      put(0xD800 + (v >> 10));
      put(0xDC00 + (v & 0x3FF));
    } else {
      put(std::uint32_t(c));
    }
  }
  return base64(units);
}

// Frequencies are reported only while the rig is online. A zero, negative or unparsable field also
// counts as absent.
std::optional<std::uint64_t> omnirig_number_field(const std::vector<std::string_view>& fields, std::size_t number_,
                                                  bool online) {
  if (!online) return std::nullopt;
  const auto v = number(fields, number_);
  if (!v || *v <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(*v);
}

// The two error lines from the script map to their own results, and any other line that does not
// start with 'OR|' is ignored.
OmniRigLine parse_omnirig_line(std::string_view raw) {
  const std::string_view line = trim(raw);
  if (line == "ERR|NOOMNIRIG"sv) return OmniRigNotInstalled{};
  if (line == "ERR|READ"sv) return OmniRigReadFailed{};
  if (line.size() < 3 || line.substr(0, 3) != "OR|"sv) return OmniRigIgnored{};

  std::vector<std::string_view> fields;
  std::string_view rest = line.substr(3);
  // Takes at most 10 fields, so any text after a tenth '|' is dropped. A line with fewer than 6
  // fields is ignored.
  while (fields.size() < 10) {
    const std::size_t bar = rest.find('|');
    fields.push_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  if (fields.size() < 6) return OmniRigIgnored{};

  RigReading r;
  // Frequencies, mode, transmit state and VFOs are read only when the status field equals
  // kStatusOnline. Status text and rig type are kept either way.
  const bool online = number(fields, 3) == kStatusOnline;
  r.freq_hz = omnirig_number_field(fields, 1, online);
  if (online) {
    if (const auto mode = number(fields, 2)) {
      for (const ModeBit& m : kModes) {
        if (*mode == m.bit) r.mode = std::string(m.name);
      }
    }
    const auto tx = number(fields, 5);
    // A missing transmit value, or any value other than the two known ones, gives unknown.
    r.transmitting = tx == kTxOn ? Tristate::yes : tx == kTxOff ? Tristate::no : Tristate::unknown;
  }
  r.rig_status = text_field(fields, 4);
  r.rig_type = text_field(fields, 6);
  r.freq_a_hz = omnirig_number_field(fields, 7, online);
  r.freq_b_hz = omnirig_number_field(fields, 8, online);

  bool vfo_split = false;
  if (online && fields.size() >= 9) {
    if (const auto vfo = number(fields, 9)) {
      for (const VfoBit& b : kVfos) {
        if (*vfo == b.bit) {
          r.rx_vfo = b.rx;
          r.tx_vfo = b.tx;
          r.split = b.split ? Tristate::yes : Tristate::no;
          vfo_split = b.split;
        }
      }
    }
  }
  // Field 10 replaces the split state from the VFO table only when it parses as a number. While
  // online, split is yes if the field equals kSplitOn or the VFO value already meant split; while
  // offline it becomes unknown.
  if (fields.size() >= 10) {
    if (const auto split = number(fields, 10)) {
      if (online) {
        r.split = (*split == kSplitOn || vfo_split) ? Tristate::yes : Tristate::no;
      } else {
        r.split = Tristate::unknown;
      }
    }
  }
  return OmniRigReading{std::move(r)};
}

OmniRigSource::OmniRigSource(std::uint8_t rig)
    : args_{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand",
            encode_powershell_command(omnirig_script(rig))} {}

// The Killer holds its own shared reference to the slot, so it stays usable after run returns or
// after this source is destroyed.
Killer OmniRigSource::killer() {
  std::shared_ptr<ChildSlot> slot = child_;
  return Killer([slot] { slot->kill(); });
}

SessionResult OmniRigSource::run(const StopFlag& stop, const Emit& emit) {
  if (stop.load()) return std::nullopt;

  SpawnOptions options;
  options.program = program_;
  options.args = args_;
  options.extra_env = extra_env_;
  options.std_in = StdStream::null;
  options.std_out = StdStream::pipe;
  options.std_err = StdStream::null;
  auto spawned = Process::spawn(options);
  if (!spawned.ok()) {
    return SourceError{"Could not start PowerShell (" + spawn_error_reason(program_, spawned.error()) +
                           "). OmniRig readings need Windows.",
                       FailureKind::other};
  }
  std::shared_ptr<Process> process = std::move(spawned).value();
  // A stop whose Killer ran while PowerShell was starting found the slot empty: end it here.
  put_child(*child_, process, stop);

  // Ends and reaps PowerShell on every way out, also when `emit` throws.
  struct Finish {
    ChildSlot& slot;
    std::shared_ptr<Process>& process;
    // Taking the process out of the slot first means a later Killer call finds nothing to kill. If
    // the slot is already empty, the local pointer is used instead.
    ~Finish() {
      std::shared_ptr<Process> held = slot.take();
      if (!held) held = process;
      held->terminate();  // may have ended already
      (void)held->wait();
      process.reset();
    }
  };

  SessionResult result;
  {
    Finish finish{*child_, process};
    LineReader reader(process->stdout_fd());
    std::string line;
    for (;;) {
      // Any read result other than a complete line ends the session with the link reported as
      // dropped.
      if (read_child_line(reader, line) != ChildRead::line) {
        result = SourceError{"The OmniRig reader stopped.", FailureKind::dropped};
        break;
      }
      const OmniRigLine parsed = parse_omnirig_line(line);
      if (const auto* r = std::get_if<OmniRigReading>(&parsed)) {
        emit(r->reading);
      } else if (std::holds_alternative<OmniRigNotInstalled>(parsed)) {
        // A missing OmniRig is reported as FailureKind::other instead of dropped, together with
        // steps to install it.
        result = SourceError{"OmniRig is not installed. Install it from " + std::string(kOmniRigSite) +
                                 ", set up your rig in it, then press Reconnect all.",
                             FailureKind::other};
        break;
      } else if (std::holds_alternative<OmniRigReadFailed>(parsed)) {
        result = SourceError{"OmniRig stopped answering.", FailureKind::dropped};
        break;
      }
      // The stop flag is checked after each handled line, including ignored lines.
      if (stop.load()) break;
    }
  }
  // A set stop flag turns any ending into nullopt, even when the loop ended on an error.
  if (stop.load()) return std::nullopt;
  return result;
}

}  // namespace harnwick
