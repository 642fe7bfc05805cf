/*
 * Tests parse_log_line, parse_target, Target::text, tx_mode_text, clean_callsign and Mode::parse
 * against fixed inputs. Test lines are built by prefixing a level letter, ": ", the fixed
 * timestamp kStamp and a blank, so every understood line must give back kTime. event_cases pairs
 * real message forms with the whole LogEvent they must produce, and the truncation test reuses
 * them by parsing every prefix. A second table checks only the outcome kind of ignored and
 * unrecognised lines. Both tables also check that a parsed line is present exactly when the kind
 * is Event.
 */
#include "zav-hotspot-parser/log_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace harnwick {
namespace {

using Kind = LineOutcome::Kind;
using Rssi = std::array<std::int32_t, 3>;

// kStamp and kTime are the same instant in text and in struct form. Changing one without the other
// breaks every event case.
constexpr const char* kStamp = "2026-01-05 18:22:31.456";
const LogTime kTime{2026, 1, 5, 18, 22, 31, 456};

// Gives "L: 2026-01-05 18:22:31.456 msg". The level is at byte 0, the timestamp at bytes 3 to 25,
// a blank at 26, and the message from byte 27.
std::string line(char level, const std::string& msg) {
  return std::string(1, level) + ": " + kStamp + " " + msg;
}
std::string M(const std::string& msg) { return line('M', msg); }

// Arguments are placed in TxInfo's aggregate order: source, via, target, slot, mode, rf flag. A
// DMR transmission here always has a slot and never a via.
TxInfo dmr(std::string source, Target target, std::uint8_t slot, bool rf) {
  return TxInfo{std::move(source), std::nullopt, target, slot, TxMode::Dmr, rf};
}
// YSF is the mirror case: via may be set or present-but-empty, and slot is always absent.
TxInfo ysf(std::string source, Target target, std::optional<std::string> via, bool rf) {
  return TxInfo{std::move(source), std::move(via), target, std::nullopt, TxMode::Ysf, rf};
}
// Reorders into TxStats's layout (loss, ber, rssi, duration, lost), so cases can give the
// always-present duration first and leave RSSI and the lost flag at their defaults.
TxStats stats(float duration, std::optional<std::uint32_t> loss, std::optional<float> ber,
              std::optional<Rssi> rssi = std::nullopt, bool lost = false) {
  return TxStats{loss, ber, rssi, duration, lost};
}
// A Target is a kind plus a numeric id; these three helpers cover the kinds the parser produces.
Target tg(std::uint32_t id) { return {TargetKind::Talkgroup, id}; }
Target priv(std::uint32_t id) { return {TargetKind::Private, id}; }
Target dgid(std::uint32_t id) { return {TargetKind::DgId, id}; }

// Wrapping each payload in LogEvent lets cases compare whole events with ==, so every field of the
// variant is checked at once.
LogEvent header(TxInfo info) { return LogEvent{LogEvent::Header{std::move(info)}}; }
LogEvent end(TxInfo info, TxStats st) { return LogEvent{LogEvent::End{std::move(info), st}}; }
LogEvent mode(Mode m) { return LogEvent{LogEvent::ModeSet{std::move(m)}}; }

// One expected result: the raw line, its event, and its level.
struct EventCase {
  std::string line;
  LogEvent event;
  LogLevel level = LogLevel::M;
};

// Lines in the forms MMDVMHost writes them, with what they must give.
std::vector<EventCase> event_cases() {
  // The RSSI expected for the two ends whose lines report -47 dBm three times.
  const Rssi r47{-47, -47, -47};
  // Besides plain forms, the table pins down several behaviours. Callsigns are trimmed, and YSF
  // padding is dropped. A "+" sign and extra blanks are accepted around the slot and the target.
  // For statistics, a later piece of the same kind replaces an earlier one, and an unreadable
  // later piece leaves that value absent. RSSI needs exactly three numbers. Pieces the parser does
  // not know are skipped.
  return {
      // DMR voice headers, network and RF, talkgroup and private.
      {M("DMR Slot 2, received network voice header from M0ABC to TG 91"),
       header(dmr("M0ABC", tg(91), 2, false))},
      {M("DMR Slot 1, received RF voice header from G4XYZ to 2345678"),
       header(dmr("G4XYZ", priv(2345678), 1, true))},
      {M("DMR Slot 2, received network voice header from 2345678 to TG 235"),
       header(dmr("2345678", tg(235), 2, false))},
      {M("DMR Slot 2, received network voice header from ÅSA-Ø1 to TG 91"),
       header(dmr("ÅSA-Ø1", tg(91), 2, false))},
      {M("DMR Slot +2, received network voice header from M0ABC to TG 91"),
       header(dmr("M0ABC", tg(91), 2, false))},
      {M("DMR Slot 2 , received network voice header from   M0ABC   to  TG  91 "),
       header(dmr("M0ABC", tg(91), 2, false))},
      // DMR ends with their statistics.
      {M("DMR Slot 2, received network end of voice transmission from M0TEST to TG 9, 12.8 seconds, 1% packet loss, BER: 0.2%"),
       end(dmr("M0TEST", tg(9), 2, false), stats(12.8f, 1, 0.2f))},
      {M("DMR Slot 2, received RF end of voice transmission from GM5DMO to TG 313136, 3.6 seconds, BER: 0.0%, RSSI: -47/-47/-47 dBm"),
       end(dmr("GM5DMO", tg(313136), 2, true), stats(3.6f, std::nullopt, 0.0f, r47))},
      {M("DMR Slot 1, received RF end of voice transmission from G4XYZ to 2345678, 0.5 seconds, BER: 12.5%, RSSI: -101/-93/-97 dBm"),
       end(dmr("G4XYZ", priv(2345678), 1, true), stats(0.5f, std::nullopt, 12.5f, Rssi{-101, -93, -97}))},
      // Lost transmissions.
      {M("DMR Slot 2, RF voice transmission lost from G4XYZ to 2345678, 1.2 seconds, BER: 3.1%"),
       end(dmr("G4XYZ", priv(2345678), 2, true), stats(1.2f, std::nullopt, 3.1f, std::nullopt, true))},
      {M("DMR Slot 1, network voice transmission lost from 2345678 to TG 235, 0.4 seconds, 62% packet loss, BER: 3.1%"),
       end(dmr("2345678", tg(235), 1, false), stats(0.4f, 62, 3.1f, std::nullopt, true))},
      // Statistics pieces: later pieces win, unreadable ones leave their value absent.
      {M("DMR Slot 2, received network end of voice transmission from M0ABC to TG 91, 1.0 seconds, 9 seconds"),
       end(dmr("M0ABC", tg(91), 2, false), stats(9.0f, std::nullopt, std::nullopt))},
      {M("DMR Slot 2, received network end of voice transmission from M0ABC to TG 91, 2 seconds, x% packet loss, BER: ?%, RSSI: -47/-47 dBm"),
       end(dmr("M0ABC", tg(91), 2, false), stats(2.0f, std::nullopt, std::nullopt))},
      {M("DMR Slot 2, received network end of voice transmission from M0ABC to TG 91, 2 seconds, RSSI: -47/x/-47 dBm, 3% packet loss, BER: 1.5%%"),
       end(dmr("M0ABC", tg(91), 2, false), stats(2.0f, 3, 1.5f))},
      {M("DMR Slot 2, received network end of voice transmission from M0ABC to TG 91, 2 seconds, RSSI: -1/-2/-3 dBm, RSSI: -4/-5/-6/-7 dBm"),
       end(dmr("M0ABC", tg(91), 2, false), stats(2.0f, std::nullopt, std::nullopt))},
      {M("DMR Slot 2, received RF end of voice transmission from M0ABC to TG 91, 2 seconds, RSSI:  -1 / -2 / +3 dBmdBm , some other piece"),
       end(dmr("M0ABC", tg(91), 2, true), stats(2.0f, std::nullopt, std::nullopt, Rssi{-1, -2, 3}))},
      // YSF headers with padded callsigns and the gateway after " at ".
      {M("YSF, received RF header from G8DEMO     to DG-ID 0"),
       header(ysf("G8DEMO", dgid(0), std::nullopt, true))},
      {M("YSF, received network data from G8DEMO     to DG-ID 0 at GB3XX     "),
       header(ysf("G8DEMO", dgid(0), "GB3XX", false))},
      {M("YSF, received network data from M7TEST-400- to DG-ID 0 at FCS00390  "),
       header(ysf("M7TEST-400-", dgid(0), "FCS00390", false))},
      {M("YSF, received network data from G8DEMO     to TG 9 at GB3XX"),
       header(ysf("G8DEMO", tg(9), "GB3XX", false))},
      {M("YSF, received network data from G8DEMO     to 1234 at GB3XX"),
       header(ysf("G8DEMO", priv(1234), "GB3XX", false))},
      // A blank gateway field: MMDVMHost pads it with blanks, so the line ends in " at" and
      // blanks; the via is present and empty.
      {M("YSF, received network data from G8DEMO     to DG-ID 0 at          "),
       header(ysf("G8DEMO", dgid(0), std::string(), false))},
      {M("YSF, received network data from G8DEMO     to DG-ID 0 at "),
       header(ysf("G8DEMO", dgid(0), std::string(), false))},
      // YSF ends; a header's statistics pieces are not looked at.
      {M("YSF, received network end of transmission from G8DEMO     to DG-ID 0, 17.8 seconds, 0% packet loss, BER: 0.0%"),
       end(ysf("G8DEMO", dgid(0), std::nullopt, false), stats(17.8f, 0, 0.0f))},
      {M("YSF, received RF end of transmission from GM5DMO     to DG-ID 0, 5.5 seconds, BER: 0.7%, RSSI: -47/-47/-47 dBm"),
       end(ysf("GM5DMO", dgid(0), std::nullopt, true), stats(5.5f, std::nullopt, 0.7f, r47))},
      {M("YSF, received network end of transmission from G8DEMO     to DG-ID 0 at GB3XX     , 3.0 seconds"),
       end(ysf("G8DEMO", dgid(0), "GB3XX", false), stats(3.0f, std::nullopt, std::nullopt))},
      {M("YSF, received network data from G8DEMO     to DG-ID 0 at GB3XX, whatever, no seconds"),
       header(ysf("G8DEMO", dgid(0), "GB3XX", false))},
      // A call joined late is a header; a network watchdog ends the call on its key as lost.
      {M("DMR Slot 2, received network late entry from SA7BNT to TG 271"),
       header(dmr("SA7BNT", tg(271), 2, false))},
      {M("DMR Slot 1, received RF late entry from M0ABC to 2345678"), header(dmr("M0ABC", priv(2345678), 1, true))},
      {M("DMR Slot 2, network watchdog has expired, 1.6 seconds, 96% packet loss, BER: 0.0%"),
       LogEvent{LogEvent::WatchdogExpired{TxMode::Dmr, 2, stats(1.6f, 96, 0.0f, std::nullopt, true)}}},
      {M("YSF, network watchdog has expired, 65.9 seconds, 0% packet loss, BER: 0.0%"),
       LogEvent{LogEvent::WatchdogExpired{TxMode::Ysf, std::nullopt, stats(65.9f, 0, 0.0f, std::nullopt, true)}}},
      // Mode lines.
      {M("Mode set to DMR"), mode(Mode{Mode::Kind::Dmr, {}})},
      {M("Mode set to System Fusion"), mode(Mode{Mode::Kind::Ysf, {}})},
      {M("Mode set to Idle"), mode(Mode{Mode::Kind::Idle, {}})},
      {M("Mode set to DMR ") + "\r\n", mode(Mode{Mode::Kind::Dmr, {}})},
      {M("Mode set to D-Star"), mode(Mode{Mode::Kind::Other, "D-Star"})},
      {M("Mode set to idle"), mode(Mode{Mode::Kind::Other, "idle"})},
      {M("Mode set to "), mode(Mode{Mode::Kind::Other, ""})},
      // Login failures and MMDVMHost's start.
      {line('E', "DMR, Login to the master has failed, retrying network ..."),
       LogEvent{LogEvent::LoginFailed{}}, LogLevel::E},
      {line('E', "DMR, Login to the master has failed"), LogEvent{LogEvent::LoginFailed{}},
       LogLevel::E},
      {line('I', "MMDVMHost-20230425_WPSD is running"),
       LogEvent{LogEvent::HostStarted{"MMDVMHost-20230425_WPSD"}}, LogLevel::I},
      {line('I', "MMDVMHost is running"), LogEvent{LogEvent::HostStarted{"MMDVMHost"}},
       LogLevel::I},
  };
}

// For each case the whole event, the timestamp and the level must match. The two ASSERTs stop the
// loop before an absent line would be dereferenced.
TEST(ParseLogLine, RealFormsGiveTheirEvents) {
  for (const auto& c : event_cases()) {
    SCOPED_TRACE(c.line);
    // c.line is used as given, including the "\r\n" case, so trailing line-end bytes must be
    // tolerated by the parser.
    const LineOutcome out = parse_log_line(c.line);
    ASSERT_EQ(out.kind, Kind::Event);
    ASSERT_TRUE(out.line);
    EXPECT_EQ(out.line->event, c.event);
    EXPECT_EQ(out.line->time, kTime);
    EXPECT_EQ(out.line->level, c.level);
  }
}

// A line and only the outcome kind it must give; the event itself is not compared.
struct KindCase {
  std::string line;
  Kind kind;
};

// Covers blank lines, malformed level or timestamp fields, levels that are always dropped, known
// noise, and near misses of understood forms. Near misses must stay Unrecognised rather than be
// read loosely.
TEST(ParseLogLine, OtherLinesAreIgnoredOrUnrecognised) {
  const std::string bare26 = std::string("M: ") + kStamp;
  const std::vector<KindCase> cases = {
      // Blank and malformed lines.
      {"", Kind::Ignored},
      {"   \t ", Kind::Ignored},
      {"\r\n", Kind::Ignored},
      {"\xC2\xA0", Kind::Ignored},
      {"M", Kind::Unrecognised},
      {"S: 2026-01-05 18:22:31.456 Something", Kind::Unrecognised},
      {"m: 2026-01-05 18:22:31.456 Mode set to DMR", Kind::Unrecognised},
      {"M:2026-01-05 18:22:31.456 Mode set to DMR", Kind::Unrecognised},
      {"M: 2026-01-05 18:22:31.45", Kind::Unrecognised},
      {"M: 2026-01-05 18:22:31.456XMode set to DMR", Kind::Unrecognised},
      {"M: 2026-01-05 18:22:31.456\tMode set to DMR", Kind::Unrecognised},
      {"M: 2026-00-05 18:22:31.456 Mode set to DMR", Kind::Unrecognised},
      {"M: 2026-01-32 18:22:31.456 Mode set to DMR", Kind::Unrecognised},
      {"M: 2026-01-05 24:22:31.456 Mode set to DMR", Kind::Unrecognised},
      {"M: 2026-01-05 18:60:31.456 Mode set to DMR", Kind::Unrecognised},
      {"Mode set to DMR (a message without level and time)", Kind::Unrecognised},
      // A line of exactly 26 bytes has an empty message.
      {bare26, Kind::Unrecognised},
      {"I: " + std::string(kStamp), Kind::Ignored},
      {"D: " + std::string(kStamp), Kind::Ignored},
      {"E: " + std::string(kStamp), Kind::Unrecognised},
      {"M: " + std::string(kStamp) + " ", Kind::Unrecognised},
      // D and W are always ignored, F is never understood.
      {line('D', "DMR Slot 2, received network voice header from M0ABC to TG 91"), Kind::Ignored},
      {line('W', "DMR, Login to the master has failed"), Kind::Ignored},
      {line('F', "Cannot open the modem"), Kind::Unrecognised},
      // I level: only MMDVMHost's own "is running".
      {line('I', "This software is for use on amateur radio networks only,"), Kind::Ignored},
      {line('I', "DMRGateway-20230101 is running"), Kind::Ignored},
      {line('I', "MMDVMHost-20230101 is running now"), Kind::Ignored},
      // E level: anything but the login failure.
      {line('E', "Cannot open the serial port"), Kind::Unrecognised},
      {line('E', "DMR, Login to the master has faile"), Kind::Unrecognised},
      // Known noise and near misses.
      {M("Debug: modem version 1.4.17"), Kind::Ignored},
      {M("Downlink Activate received from M0ABC"), Kind::Ignored},
      {M("DMR Talker Alias (Data Format 1, Received 6/7 char): 'M0ABC'"), Kind::Ignored},
      {M("DMR, Opening DMR Network"), Kind::Ignored},
      {M("DMR, Closing DMR Network"), Kind::Ignored},
      {M("CSBK Preamble received"), Kind::Ignored},
      {M("DMR, Opening DMR"), Kind::Unrecognised},
      {M("DMR Slot 2, received network CSBK Preamble CSBK (1 to follow) from 2345678 to TG 91"), Kind::Unrecognised},
      {M("DMR Slot 2, network watchdog has expired, 3.1 seconds, 5% packet loss, BER: 0.0%"), Kind::Event},
      {M("DMR Slot 2, network watchdog has expired"), Kind::Unrecognised},  // no duration
      {M("DMR Slot 2, network watchdog has expired, x seconds"), Kind::Unrecognised},
      {M("DMR Slot 2, RF watchdog has expired, 3.1 seconds"), Kind::Unrecognised},
      {M("DMR Slot 2, network watchdog has expired now, 3.1 seconds"), Kind::Unrecognised},
      {M("DMR Slot 2, received network data header from M0ABC to TG 91, 3 blocks"), Kind::Unrecognised},
      {M("DMR Slot 2, received RF late entry from M0ABC to TG 91"), Kind::Event},
      {M("DMR Slot 2, received network late entry from M0ABC to ALL"), Kind::Unrecognised},
      {M("DMR Slot 2, received network late entry from M0ABC"), Kind::Unrecognised},
      {M("YSF, network watchdog has expired, 3.0 seconds, 0% packet loss, BER: 0.0%"), Kind::Event},
      {M("YSF, network watchdog has expired"), Kind::Unrecognised},
      {M("YSF, received RF late entry from BG5HHP-2DR to ALL"), Kind::Unrecognised},
      // Talker alias lines of old and current builds.
      {M("DMR Slot 1, Talker Alias \"M0ABC Fred\""), Kind::Ignored},
      {M("DMR Slot 2, Talker Alias \"\""), Kind::Ignored},
      {M("DMR Slot x, Talker Alias \"M0ABC\""), Kind::Unrecognised},
      {M("DMR Slot 1, Talker Aliases"), Kind::Unrecognised},
      {M("YSF, received RF data from G8DEMO     to DG-ID 0"), Kind::Unrecognised},
      // Other modes stay unrecognised.
      {M("D-Star, received RF header from M0ABC   /1234 to CQCQCQ  "), Kind::Unrecognised},
      {M("D-Star, received network end of transmission from M0ABC   /1234 to CQCQCQ  , 2.1 seconds, 0% packet loss, BER: 0.0%"), Kind::Unrecognised},
      {M("P25, received RF voice transmission from M0ABC to TG10200"), Kind::Unrecognised},
      {M("NXDN, received network transmission from M0ABC to TG 65000"), Kind::Unrecognised},
      {M("POCSAG, transmitted 1 frame(s) of data from 1 message(s)"), Kind::Unrecognised},
      {M("FM, RF transmission started"), Kind::Unrecognised},
      // Broken DMR forms.
      {M("DMR Slot 2"), Kind::Unrecognised},
      {M("DMR Slot x, received network voice header from M0ABC to TG 91"), Kind::Unrecognised},
      {M("DMR Slot 256, received network voice header from M0ABC to TG 91"), Kind::Unrecognised},
      {M("DMR Slot -1, received network voice header from M0ABC to TG 91"), Kind::Unrecognised},
      {M("DMR Slot 2, received network voice header from M0ABC to ALL"), Kind::Unrecognised},
      {M("DMR Slot 2, received network voice header from M0ABC"), Kind::Unrecognised},
      {M("DMR Slot 2, received network voice header from  to TG 91"), Kind::Unrecognised},
      {M("DMR Slot 2, received network voice header from M0ABC to TG 91 at GB3XX"), Kind::Unrecognised},
      {M("DMR Slot 2, received network voice header from M0ABC to TG91"), Kind::Unrecognised},
      {M("DMR Slot 2, received network voice header from M0ABC to TG 12345678901"), Kind::Unrecognised},
      {M("DMR Slot 2, received satellite voice header from M0ABC to TG 91"), Kind::Unrecognised},
      {M("DMR Slot 2, received RF voice transmission lost from M0ABC to TG 91, 1 seconds"), Kind::Unrecognised},
      {M("DMR Slot 2, received network end of voice transmission from M0ABC to TG 91"), Kind::Unrecognised},
      {M("DMR Slot 2, received network end of voice transmission from M0ABC to TG 91, 1% packet loss"), Kind::Unrecognised},
      {M("DMR Slot 2, received network end of voice transmission from M0ABC to TG 91, abc seconds"), Kind::Unrecognised},
      {M("DMR Slot 2, received network end of voice transmission from M0ABC to TG 91, 1.0 seconds, x seconds"), Kind::Unrecognised},
      {M("DMR Slot 2, network voice transmission lost from M0ABC to TG 91"), Kind::Unrecognised},
      // Broken YSF forms.
      {M("YSF, received network data from G8DEMO     to ALL at GB3XX"), Kind::Unrecognised},
      {M("YSF, received RF header from G8DEMO     to ALL"), Kind::Unrecognised},
      {M("YSF, received RF header from G8DEMO"), Kind::Unrecognised},
      {M("YSF, received RF header"), Kind::Unrecognised},
      {M("YSF, received RF end of transmission from G8DEMO     to DG-ID 0"), Kind::Unrecognised},
      // " at" with nothing after it is no empty gateway: the target part reads "DG-ID 0 at".
      {M("YSF, received network data from G8DEMO     to DG-ID 0 at"), Kind::Unrecognised},
      {M("YSF, received network end of transmission from G8DEMO     to DG-ID 0 at, 1.0 seconds"),
       Kind::Unrecognised},
      {M("YSF, received network data from G8DEMO     to DG-ID 0 at GB3XX at GB3YY"),
       Kind::Event},  // the first " at " decides; the rest is the via
  };
  // Besides the kind, checks that out.line is filled for Event and only for Event, across every
  // case in the table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const LineOutcome out = parse_log_line(c.line);
    EXPECT_EQ(out.kind, c.kind);
    EXPECT_EQ(out.line.has_value(), c.kind == Kind::Event);
  }
}

// The day is range-checked only against 1 to 31, not against the month, so the fields stay exactly
// as written rather than being normalised.
TEST(ParseLogLine, AcceptsTheThirtyFirstOfFebruary) {
  const auto out = parse_log_line("M: 2024-02-31 10:00:00.000 Mode set to Idle");
  ASSERT_TRUE(out.is_event());
  EXPECT_EQ(out.line->time, (LogTime{2024, 2, 31, 10, 0, 0, 0}));
}

// The via starts after the first " at " and keeps everything that follows, including a second " at
// ". Trailing blanks are trimmed, so the result is "GB3XX at GB3YY".
TEST(ParseLogLine, ViaAfterTheFirstAt) {
  const auto out = parse_log_line(M("YSF, received network data from G8DEMO to DG-ID 0 at GB3XX at GB3YY "));
  ASSERT_TRUE(out.is_event());
  const auto& h = std::get<LogEvent::Header>(out.line->event.value);
  EXPECT_EQ(h.info.via, std::optional<std::string>("GB3XX at GB3YY"));
}

// Two passes. The first parses every prefix of each known line. The second parses random bytes,
// both behind a valid head and from scratch.
TEST(ParseLogLine, NeverReadsPastShortOrTruncatedLines) {
  // Every prefix of every understood line must give an outcome without touching bytes beyond
  // it (the sanitizers see to that); prefixes shorter than level, ": " and timestamp are never
  // events.
  for (const auto& c : event_cases()) {
    // n runs up to and including the full length, so the complete line is parsed as well. Each
    // prefix is its own string, so no bytes of the longer line lie beyond it.
    for (std::size_t n = 0; n <= c.line.size(); ++n) {
      const std::string prefix = c.line.substr(0, n);
      const auto out = parse_log_line(prefix);
      // 26 bytes is "L: " plus the 23-byte timestamp. A shorter prefix cannot hold a whole
      // timestamp, so it must never be an event. For longer prefixes any outcome is accepted.
      if (n < 26) {
        EXPECT_FALSE(out.is_event()) << prefix;
      }
    }
  }
  // The fixed seed 7 makes the 20000 random inputs the same on every run, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  // head is "M: <stamp> ", a valid prefix with an empty message. Odd iterations test random
  // message bytes behind it, and even ones test random bytes from the very start.
  const std::string head = M("");
  for (int i = 0; i < 20000; ++i) {
    std::string s = i % 2 ? head : std::string();
    // byte(rng) % 80 gives a length from 0 to 79, so empty inputs and bare heads are included.
    const int len = byte(rng) % 80;
    for (int k = 0; k < len; ++k) s.push_back(char(byte(rng)));
    const auto out = parse_log_line(s);
    // Any kind is acceptable for random input; only the pairing of line presence with Event is
    // required.
    EXPECT_EQ(out.line.has_value(), out.is_event());
  }
}

// The accepted forms are "TG n", "DG-ID n", or a bare unsigned number, which reads as a private
// target. Blanks around the text and several blanks after TG are allowed. A "+" is allowed after
// "TG " but not on a bare number. The id can reach 4294967295, the largest std::uint32_t.
TEST(ParseTarget, Forms) {
  EXPECT_EQ(parse_target("TG 91"), tg(91));
  EXPECT_EQ(parse_target("  TG 91  "), tg(91));
  EXPECT_EQ(parse_target("TG   91"), tg(91));
  EXPECT_EQ(parse_target("TG +91"), tg(91));
  EXPECT_EQ(parse_target("TG 4294967295"), tg(4294967295u));
  EXPECT_EQ(parse_target("DG-ID 0"), dgid(0));
  EXPECT_EQ(parse_target("DG-ID 127"), dgid(127));
  EXPECT_EQ(parse_target("2345678"), priv(2345678));
  EXPECT_EQ(parse_target("0"), priv(0));
  // The rejected inputs are missing or non-numeric ids, negatives, values above 4294967295,
  // lowercase "tg", trailing letters, a bare "+91", and "Private 5". The last one means the text()
  // form of a private target does not parse back.
  for (const char* bad : {"", " ", "TG", "TG ", "TG91", "TG x", "TG -1", "TG 4294967296", "DG-ID",
                          "DG-ID ", "DG-ID x", "ALL", "+91", "12345678901", "4294967296", "91a",
                          "tg 91", "Private 5"}) {
    EXPECT_FALSE(parse_target(bad)) << bad;
  }
}

// text() writes the kind's name, a blank and the decimal id. Only the private form, "Private n",
// differs from what parse_target reads.
TEST(Target, TextForms) {
  EXPECT_EQ(tg(91).text(), "TG 91");
  EXPECT_EQ(priv(2345678).text(), "Private 2345678");
  EXPECT_EQ(dgid(0).text(), "DG-ID 0");
  EXPECT_EQ(tg(4294967295u).text(), "TG 4294967295");
  EXPECT_EQ(tx_mode_text(TxMode::Dmr), "DMR");
  EXPECT_EQ(tx_mode_text(TxMode::Ysf), "YSF");
}

// The cases show the rules. Outer blanks are trimmed, then a trailing run of '-' is removed. After
// that, one last "-digits" suffix is dropped, but only if it is not at the start and its digits
// are ASCII. For example, "M7TEST-400-" becomes "M7TEST-400" and then "M7TEST", and "M0ABC-1-2"
// loses only "-2".
TEST(CleanCallsign, Forms) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"M0ABC", "M0ABC"},         {"  M0ABC  ", "M0ABC"},       {"M7TEST-400-", "M7TEST"},
      {"M0ABC-", "M0ABC"},        {"M0ABC---", "M0ABC"},        {"M0ABC-7", "M0ABC"},
      {"M0ABC-P", "M0ABC-P"},     {"M0ABC-1-2", "M0ABC-1"},     {"M0ABC-12a", "M0ABC-12a"},
      {"-123", "-123"},           {"A-1", "A"},                 {"---", ""},
      {"", ""},                   {"2345678", "2345678"},       {"G8DEMO     ", "G8DEMO"},
      {"M0ABC-١٢", "M0ABC-١٢"},   // Arabic-Indic digits are not ASCII digits
  };
  // Streams the input so a failing case shows which callsign it was.
  for (const auto& [in, want] : cases) EXPECT_EQ(clean_callsign(in), want) << in;
}

// Only the exact strings "Idle", "DMR" and "System Fusion" map to their kinds. Anything else, even
// a case change or a trailing blank, becomes Other with the text kept byte for byte, and text()
// returns that stored text.
TEST(ModeParse, ExactNamesOnly) {
  EXPECT_EQ(Mode::parse("Idle").kind, Mode::Kind::Idle);
  EXPECT_EQ(Mode::parse("DMR").kind, Mode::Kind::Dmr);
  EXPECT_EQ(Mode::parse("System Fusion").kind, Mode::Kind::Ysf);
  EXPECT_EQ(Mode::parse("System Fusion").text(), "System Fusion");
  for (const char* other : {"", "D-Star", "dmr", "DMR ", "YSF", "Lockout"}) {
    const Mode m = Mode::parse(other);
    EXPECT_EQ(m.kind, Mode::Kind::Other) << other;
    EXPECT_EQ(m.other, other);
    EXPECT_EQ(m.text(), other);
  }
}

}  // namespace
}  // namespace harnwick
