// The MMDVMHost log-line parser. Works on the line in place (string views); only the texts an
// event carries are copied.
#include "zav-hotspot-parser/log_line.h"

#include <charconv>

#include "common/text.h"

namespace harnwick {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kSep = ", "sv;

bool starts(std::string_view s, std::string_view p) { return s.starts_with(p); }
bool ends(std::string_view s, std::string_view p) { return s.ends_with(p); }

constexpr bool is_ascii_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Trims Unicode white space. ASCII white space at the ends is removed here directly (an ASCII
// byte is always a whole code point); the full Unicode trim runs only when a non-ASCII byte is
// left at an end, which log lines almost never have.
std::string_view trim_ws(std::string_view s) {
  while (!s.empty() && is_ascii_white(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_white(s.back())) s.remove_suffix(1);
  if (!s.empty() && (static_cast<unsigned char>(s.front()) >= 0x80 ||
                     static_cast<unsigned char>(s.back()) >= 0x80)) {
    return trim(s);
  }
  return s;
}

// Walks the pieces of a text split at every ", ".
class PieceReader {
 public:
  explicit PieceReader(std::string_view text) : rest_(text), done_(false) {}
  bool next(std::string_view& piece) {
    if (done_) return false;
    const auto pos = rest_.find(kSep);
    if (pos == std::string_view::npos) {
      piece = rest_;
      done_ = true;
    } else {
      piece = rest_.substr(0, pos);
      rest_.remove_prefix(pos + kSep.size());
    }
    return true;
  }

 private:
  std::string_view rest_;
  bool done_;
};

// Splits a text at its first ", ": the body and the statistics text behind it (absent when
// there is no ", ").
struct BodyAndStats {
  std::string_view body;
  std::optional<std::string_view> stats;
};

BodyAndStats split_body(std::string_view text) {
  const auto pos = text.find(kSep);
  if (pos == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, pos), text.substr(pos + kSep.size())};
}

struct SourceTarget {
  std::string_view source;  // trimmed, not empty
  std::string_view target;  // trimmed text after " to "
};

// "<source> to <target>": the caller before the first " to ", trimmed and not empty, and the
// trimmed target part after it.
std::optional<SourceTarget> split_source_target(std::string_view text) {
  const auto pos = text.find(" to "sv);
  if (pos == std::string_view::npos) return std::nullopt;
  const auto source = trim_ws(text.substr(0, pos));
  if (source.empty()) return std::nullopt;
  return SourceTarget{source, trim_ws(text.substr(pos + 4))};
}

// The statistics pieces of an end line. Fails when no duration piece could be read (none, or the
// last one unreadable).
std::optional<TxStats> parse_end_stats(std::optional<std::string_view> stats_text, bool lost) {
  TxStats st;
  st.lost = lost;
  bool duration_ok = false;
  if (stats_text) {
    PieceReader pieces(*stats_text);
    std::string_view raw;
    while (pieces.next(raw)) {
      const std::string_view p = trim_ws(raw);
      if (p.size() >= 8 && ends(p, " seconds"sv)) {
        const auto v = parse_f32(trim_ws(p.substr(0, p.size() - 8)));
        duration_ok = v.has_value();
        if (v) st.duration_s = *v;
      } else if (p.size() >= 13 && ends(p, "% packet loss"sv)) {
        st.loss_pct = parse_u32(trim_ws(p.substr(0, p.size() - 13)));
      } else if (p.size() >= 5 && starts(p, "BER: "sv)) {
        std::string_view v = p.substr(5);
        while (!v.empty() && v.back() == '%') v.remove_suffix(1);
        st.ber_pct = parse_f32(trim_ws(v));
      } else if (p.size() >= 6 && starts(p, "RSSI: "sv)) {
        std::string_view v = trim_ws(p.substr(6));
        while (ends(v, "dBm"sv)) v.remove_suffix(3);
        v = trim_ws(v);
        std::array<std::int32_t, 3> values{};
        std::size_t count = 0;
        bool all_read = true;
        std::size_t start = 0;
        while (true) {
          const auto slash = v.find('/', start);
          const auto len = slash == std::string_view::npos ? std::string_view::npos : slash - start;
          const auto n = parse_i32(trim_ws(v.substr(start, len)));
          if (!n) {
            all_read = false;
          } else if (count < 3) {
            values[count] = *n;
          }
          ++count;
          if (slash == std::string_view::npos) break;
          start = slash + 1;
        }
        if (all_read && count == 3) {
          st.rssi_dbm = values;
        } else {
          st.rssi_dbm.reset();
        }
      }
    }
  }
  if (!duration_ok) return std::nullopt;
  return st;
}

// Caller and target of a DMR line ("<source> to <target>"; a DMR line has no via).
bool fill_dmr_info(std::string_view caller_part, std::uint8_t slot, bool rf, TxInfo& info) {
  const auto st = split_source_target(caller_part);
  if (!st) return false;
  const auto target = parse_target(st->target);
  if (!target) return false;
  info.source.assign(st->source);
  info.target = *target;
  info.slot = slot;
  info.mode = TxMode::Dmr;
  info.rf = rf;
  return true;
}

// Caller and target of a DMR end line.
bool parse_dmr_end(std::string_view caller_part, std::uint8_t slot, bool rf, TxInfo& info) {
  return fill_dmr_info(caller_part, slot, rf, info);
}

bool fill_end(LogEvent& ev, std::optional<std::string_view> stats_text, bool lost,
              const auto& fill_info) {
  auto& end = ev.value.emplace<LogEvent::End>();
  if (!fill_info(end.info)) return false;
  const auto stats = parse_end_stats(stats_text, lost);
  if (!stats) return false;
  end.stats = *stats;
  return true;
}

// Takes "network " or "RF " off the front of `body`; rf tells which. False when neither is there.
bool take_dmr_origin(std::string_view& body, bool& rf) {
  if (starts(body, "network "sv)) {
    rf = false;
    body.remove_prefix(8);
    return true;
  }
  if (starts(body, "RF "sv)) {
    rf = true;
    body.remove_prefix(3);
    return true;
  }
  return false;
}

// "network watchdog has expired" and its statistics: the network call on air on that key was lost.
bool fill_watchdog(LogEvent& ev, TxMode mode, std::optional<std::uint8_t> slot,
                   std::optional<std::string_view> stats_text) {
  const auto stats = parse_end_stats(stats_text, true);
  if (!stats) return false;
  ev.value.emplace<LogEvent::WatchdogExpired>(LogEvent::WatchdogExpired{mode, slot, *stats});
  return true;
}

constexpr std::string_view kWatchdog = "network watchdog has expired"sv;

// "DMR Slot " has been read; rest is what follows it.
bool parse_dmr(std::string_view rest, LogEvent& ev) {
  const auto comma = rest.find(kSep);
  if (comma == std::string_view::npos) return false;
  const auto slot = parse_u8(trim_ws(rest.substr(0, comma)));
  if (!slot) return false;
  const BodyAndStats bs = split_body(rest.substr(comma + kSep.size()));
  std::string_view body = bs.body;

  if (body.size() >= 9 && starts(body, "received "sv)) {
    body.remove_prefix(9);
    bool rf;
    if (!take_dmr_origin(body, rf)) return false;
    if (starts(body, "voice header from "sv)) {
      auto& header = ev.value.emplace<LogEvent::Header>();
      return fill_dmr_info(body.substr(18), *slot, rf, header.info);
    }
    // A call joined after its header was missed: current builds log it once, as a header.
    if (starts(body, "late entry from "sv)) {
      auto& header = ev.value.emplace<LogEvent::Header>();
      return fill_dmr_info(body.substr(16), *slot, rf, header.info);
    }
    if (starts(body, "end of voice transmission from "sv)) {
      const auto caller = body.substr(31);
      return fill_end(ev, bs.stats, false,
                      [&](TxInfo& info) { return parse_dmr_end(caller, *slot, rf, info); });
    }
    return false;
  }

  if (body == kWatchdog) return fill_watchdog(ev, TxMode::Dmr, *slot, bs.stats);

  bool rf;
  if (!take_dmr_origin(body, rf)) return false;
  if (!starts(body, "voice transmission lost from "sv)) return false;
  const auto caller = body.substr(29);
  return fill_end(ev, bs.stats, true,
                  [&](TxInfo& info) { return fill_dmr_info(caller, *slot, rf, info); });
}

// "YSF, " has been read; rest is what follows it.
bool parse_ysf(std::string_view rest, LogEvent& ev) {
  const BodyAndStats bs = split_body(rest);
  std::string_view body = bs.body;
  if (body == kWatchdog) return fill_watchdog(ev, TxMode::Ysf, std::nullopt, bs.stats);
  if (body.size() < 9 + 15 || !starts(body, "received "sv)) return false;
  body.remove_prefix(9);

  bool header;
  bool rf;
  if (starts(body, "RF header from "sv)) {
    header = true, rf = true, body.remove_prefix(15);
  } else if (starts(body, "network data from "sv)) {
    header = true, rf = false, body.remove_prefix(18);
  } else if (starts(body, "RF end of transmission from "sv)) {
    header = false, rf = true, body.remove_prefix(28);
  } else if (starts(body, "network end of transmission from "sv)) {
    header = false, rf = false, body.remove_prefix(33);
  } else {
    return false;
  }

  const auto st = split_source_target(body);
  if (!st) return false;

  // The gateway field after " at " is padded with blanks by MMDVMHost; when the gateway is blank
  // the line goes on with " at " and blanks (an empty via), so " at " is looked for in the text
  // after " to " before it is trimmed. " at" with nothing after it is no gateway field at all.
  std::string_view target_text = st->target;
  std::optional<std::string_view> via;
  const std::string_view raw = body.substr(body.find(" to "sv) + 4);
  const auto at = raw.find(" at "sv);
  if (at != std::string_view::npos) {
    via = trim_ws(raw.substr(at + 4));
    target_text = raw.substr(0, at);
  }
  const auto target = parse_target(target_text);
  if (!target) return false;

  const auto fill_info = [&](TxInfo& info) {
    info.source.assign(st->source);
    if (via) info.via.emplace(*via);
    info.target = *target;
    info.mode = TxMode::Ysf;
    info.rf = rf;
    return true;
  };
  if (header) return fill_info(ev.value.emplace<LogEvent::Header>().info);
  return fill_end(ev, bs.stats, false, fill_info);
}

// An M-level message. The first form whose opening text matches decides.
bool parse_message(std::string_view msg, LogEvent& ev) {
  if (msg.size() >= 12 && starts(msg, "Mode set to "sv)) {
    ev.value.emplace<LogEvent::ModeSet>(LogEvent::ModeSet{Mode::parse(trim_ws(msg.substr(12)))});
    return true;
  }
  if (msg.size() >= 9 && starts(msg, "DMR Slot "sv)) return parse_dmr(msg.substr(9), ev);
  if (msg.size() >= 5 && starts(msg, "YSF, "sv)) return parse_ysf(msg.substr(5), ev);
  return false;
}

// "DMR Slot <n>, Talker Alias ": the talker alias line of current builds.
bool is_slot_talker_alias(std::string_view msg) {
  constexpr auto prefix = "DMR Slot "sv;
  if (!starts(msg, prefix)) return false;
  const auto comma = msg.find(kSep, prefix.size());
  if (comma == std::string_view::npos || !parse_u8(trim_ws(msg.substr(prefix.size(), comma - prefix.size())))) {
    return false;
  }
  return starts(msg.substr(comma + kSep.size()), "Talker Alias "sv);
}

// M-level messages that are known and of no interest.
bool is_known_noise(std::string_view msg) {
  return starts(msg, "Debug:"sv) || starts(msg, "Downlink Activate received"sv) ||
         starts(msg, "DMR Talker Alias"sv) || is_slot_talker_alias(msg) ||
         starts(msg, "DMR, Closing DMR Network"sv) || starts(msg, "DMR, Opening DMR Network"sv) ||
         starts(msg, "CSBK "sv);
}

// "MMDVMHost... is running": the text before " is running".
std::optional<std::string> parse_host_running(std::string_view msg) {
  constexpr auto suffix = " is running"sv;
  if (!ends(msg, suffix)) return std::nullopt;
  const auto head = msg.substr(0, msg.size() - suffix.size());
  if (!starts(head, "MMDVMHost"sv)) return std::nullopt;
  return std::string(head);
}

}  // namespace

std::string Target::text() const {
  std::string_view prefix;
  switch (kind) {
    case TargetKind::Talkgroup: prefix = "TG "sv; break;
    case TargetKind::Private: prefix = "Private "sv; break;
    case TargetKind::DgId: prefix = "DG-ID "sv; break;
  }
  char digits[16];
  const auto r = std::to_chars(digits, digits + sizeof digits, id);
  std::string out;
  out.reserve(prefix.size() + std::size_t(r.ptr - digits));
  out.append(prefix);
  out.append(digits, r.ptr);
  return out;
}

std::optional<Target> parse_target(std::string_view text) {
  const auto t = trim_ws(text);
  if (t.size() > 2 && starts(t, "TG "sv)) {
    const auto id = parse_u32(trim_ws(t.substr(3)));
    if (!id) return std::nullopt;
    return Target{TargetKind::Talkgroup, *id};
  }
  if (t.size() > 5 && starts(t, "DG-ID "sv)) {
    const auto id = parse_u32(trim_ws(t.substr(6)));
    if (!id) return std::nullopt;
    return Target{TargetKind::DgId, *id};
  }
  if (t.empty()) return std::nullopt;
  for (char c : t) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  const auto id = parse_u32(t);
  if (!id) return std::nullopt;
  return Target{TargetKind::Private, *id};
}

std::string_view tx_mode_text(TxMode mode) { return mode == TxMode::Dmr ? "DMR"sv : "YSF"sv; }

Mode Mode::parse(std::string_view text) {
  if (text == "Idle"sv) return Mode{Kind::Idle, {}};
  if (text == "DMR"sv) return Mode{Kind::Dmr, {}};
  if (text == "System Fusion"sv) return Mode{Kind::Ysf, {}};
  return Mode{Kind::Other, std::string(text)};
}

std::string Mode::text() const {
  switch (kind) {
    case Kind::Idle: return "Idle";
    case Kind::Dmr: return "DMR";
    case Kind::Ysf: return "System Fusion";
    case Kind::Other: break;
  }
  return other;
}

LineOutcome parse_log_line(std::string_view line) {
  // One named result for every path, so that it is built in place.
  LineOutcome out;
  out.kind = LineOutcome::Kind::Unrecognised;

  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (is_blank(line)) {
    out.kind = LineOutcome::Kind::Ignored;
    return out;
  }

  const char letter = line[0];
  if (letter != 'D' && letter != 'E' && letter != 'F' && letter != 'I' && letter != 'M' &&
      letter != 'W') {
    return out;
  }
  if (line.size() < 26 || line[1] != ':' || line[2] != ' ') return out;
  const auto time = LogTime::parse(line.substr(3, LogTime::kTextLength));
  if (!time) return out;
  std::string_view msg;
  if (line.size() > 26) {
    if (line[26] != ' ') return out;
    msg = line.substr(27);
  }

  const auto as_event = [&](LogLevel level) {
    out.kind = LineOutcome::Kind::Event;
    out.line->time = *time;
    out.line->level = level;
  };
  switch (letter) {
    case 'D':
    case 'W':
      out.kind = LineOutcome::Kind::Ignored;
      break;
    case 'F':
      break;
    case 'M':
      out.line.emplace();
      if (parse_message(msg, out.line->event)) {
        as_event(LogLevel::M);
      } else {
        out.line.reset();
        if (is_known_noise(msg)) out.kind = LineOutcome::Kind::Ignored;
      }
      break;
    case 'I':
      if (auto text = parse_host_running(msg)) {
        out.line.emplace();
        out.line->event.value.emplace<LogEvent::HostStarted>(LogEvent::HostStarted{std::move(*text)});
        as_event(LogLevel::I);
      } else {
        out.kind = LineOutcome::Kind::Ignored;
      }
      break;
    case 'E':
      if (starts(msg, "DMR, Login to the master has failed"sv)) {
        out.line.emplace();
        out.line->event.value.emplace<LogEvent::LoginFailed>();
        as_event(LogLevel::E);
      }
      break;
  }
  return out;
}

std::string clean_callsign(std::string_view text) {
  std::string_view t = trim_ws(text);
  while (!t.empty() && t.back() == '-') t.remove_suffix(1);
  const auto dash = t.rfind('-');
  if (dash != std::string_view::npos && dash > 0 && dash + 1 < t.size()) {
    bool digits = true;
    for (char c : t.substr(dash + 1)) {
      if (!is_ascii_digit(c)) {
        digits = false;
        break;
      }
    }
    if (digits) t = t.substr(0, dash);
  }
  return std::string(t);
}

}  // namespace harnwick
