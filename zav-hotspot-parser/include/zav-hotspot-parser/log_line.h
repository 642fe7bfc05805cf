// The MMDVMHost log-line parser: turns one log line into an event, an ignored line or an
// unrecognised line. Pure functions, no state, no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zav-hotspot-parser/log_time.h"

namespace harnwick {

// The level letter that begins each line.
enum class LogLevel : char { D = 'D', M = 'M', I = 'I', W = 'W', E = 'E', F = 'F' };

enum class TargetKind : std::uint8_t { Talkgroup, Private, DgId };

struct Target {
  TargetKind kind = TargetKind::Talkgroup;
  std::uint32_t id = 0;

  // "TG 91", "Private 2345678" or "DG-ID 0".
  std::string text() const;

  friend bool operator==(const Target&, const Target&) = default;
};

// "TG <u32>", "DG-ID <u32>" or a bare all-digit u32 (a private call); trimmed first.
std::optional<Target> parse_target(std::string_view text);

enum class TxMode : std::uint8_t { Dmr, Ysf };

// "DMR" or "YSF".
std::string_view tx_mode_text(TxMode mode);

// The identity of one transmission.
struct TxInfo {
  std::string source;              // the caller as logged, trimmed, never empty
  std::optional<std::string> via;  // YSF: gateway or room after " at " (may be present and empty)
  Target target;
  std::optional<std::uint8_t> slot;  // DMR time slot; absent for YSF
  TxMode mode = TxMode::Dmr;
  bool rf = false;  // true: came in over the radio; false: from the network

  friend bool operator==(const TxInfo&, const TxInfo&) = default;
};

// The statistics of an end line.
struct TxStats {
  std::optional<std::uint32_t> loss_pct;
  std::optional<float> ber_pct;
  std::optional<std::array<std::int32_t, 3>> rssi_dbm;  // in the order the log writes them
  float duration_s = 0.0f;
  bool lost = false;  // reported lost rather than ended

  friend bool operator==(const TxStats&, const TxStats&) = default;
};

// The modem mode named by a "Mode set to ..." line.
struct Mode {
  enum class Kind : std::uint8_t { Idle, Dmr, Ysf, Other };
  Kind kind = Kind::Idle;
  std::string other;  // the text, for Kind::Other only

  // "Idle", "DMR", "System Fusion" exactly; anything else (also "") is Other with that text.
  static Mode parse(std::string_view text);

  // "Idle", "DMR", "System Fusion", or the Other text.
  std::string text() const;

  friend bool operator==(const Mode&, const Mode&) = default;
};

struct LogEvent {
  struct Header {  // a transmission starts
    TxInfo info;
    friend bool operator==(const Header&, const Header&) = default;
  };
  struct End {  // a transmission ended or was lost
    TxInfo info;
    TxStats stats;
    friend bool operator==(const End&, const End&) = default;
  };
  struct ModeSet {
    Mode mode;
    friend bool operator==(const ModeSet&, const ModeSet&) = default;
  };
  struct LoginFailed {  // the DMR master refused the login
    friend bool operator==(const LoginFailed&, const LoginFailed&) = default;
  };
  struct HostStarted {  // "MMDVMHost-... is running": the text before " is running"
    std::string text;
    friend bool operator==(const HostStarted&, const HostStarted&) = default;
  };
  // "network watchdog has expired": the network call on air on that slot (DMR) or in YSF was
  // lost, with these statistics (lost is true). The line names no caller.
  struct WatchdogExpired {
    TxMode mode = TxMode::Dmr;
    std::optional<std::uint8_t> slot;  // DMR only
    TxStats stats;
    friend bool operator==(const WatchdogExpired&, const WatchdogExpired&) = default;
  };

  std::variant<Header, End, ModeSet, LoginFailed, HostStarted, WatchdogExpired> value;

  friend bool operator==(const LogEvent&, const LogEvent&) = default;
};

struct ParsedLine {
  LogEvent event;
  LogTime time;
  LogLevel level = LogLevel::M;  // only M, I and E occur in events
};

struct LineOutcome {
  enum class Kind : std::uint8_t { Ignored, Unrecognised, Event };
  Kind kind = Kind::Ignored;
  std::optional<ParsedLine> line;  // present exactly when kind == Event

  bool ignored() const { return kind == Kind::Ignored; }
  bool unrecognised() const { return kind == Kind::Unrecognised; }
  bool is_event() const { return kind == Kind::Event; }
};

// The parser's one entry point. Never fails.
LineOutcome parse_log_line(std::string_view line);

// Display form of a caller: trimmed, trailing '-' removed, then a numeric suffix ("-" and
// digits after the first character) cut at the last '-'.
std::string clean_callsign(std::string_view text);

}  // namespace harnwick
