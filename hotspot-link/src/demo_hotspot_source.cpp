// The demo hotspot source: canned agent lines, four back-dated calls as the replayed log, then
// an endless series of calls in real time.
#include "hotspot-link/demo_hotspot_source.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <thread>
#include <vector>

#include "zav-hotspot-parser/log_time.h"

namespace harnwick {
namespace {

using namespace std::string_view_literals;

// One canned call. The same tables feed both the replayed log and the live loop, and row_of picks
// a row by a counter modulo the table's length.
struct DemoCallRow {
  std::string_view callsign;
  std::string_view target;  // DMR: the target; YSF: the gateway
  float duration_s;
  std::uint32_t loss_pct;
  float ber_pct;
  std::uint8_t slot;  // DMR only
  // Chooses the RF or the network wording in both lines; an RF end line carries an RSSI reading
  // and no packet loss, a network one packet loss and no RSSI.
  bool rf;
  // When set, the live loop emits three login-failure error lines, 2.5 s apart at speed 1, before
  // this row's call.
  bool login_failure;  // DMR only
};

constexpr std::array<DemoCallRow, 6> kDmrRows{{
    {"GM0DMO", "TG 313136", 5.2f, 0, 0.0f, 2, false, false},
    {"M0TEST", "TG 9", 12.8f, 1, 0.2f, 2, false, false},
    {"GM5DMO", "TG 313136", 3.6f, 0, 0.0f, 2, true, false},
    {"2345678", "TG 235", 7.1f, 0, 0.1f, 1, false, false},
    {"G7DEMO", "TG 2350", 0.4f, 62, 3.1f, 2, false, false},
    {"GW0ABC", "TG 313136", 21.4f, 0, 0.0f, 2, false, true},
}};

constexpr std::array<DemoCallRow, 4> kYsfRows{{
    {"G8DEMO", "GB3XX", 17.8f, 0, 0.0f, 0, false, false},
    {"M7TEST-400-", "GB3XX", 9.3f, 2, 0.4f, 0, false, false},
    {"GM5DMO", "", 5.5f, 0, 0.7f, 0, true, false},
    {"2E0DMO", "GB3YY", 14.0f, 0, 0.0f, 0, false, false},
}};

// Row numbers wrap, so any counter value is valid: row 7 is DMR row 1 (7 % 6) and YSF row 3 (7 %
// 4).
const DemoCallRow& row_of(bool ysf, std::uint64_t row) {
  return ysf ? kYsfRows[row % kYsfRows.size()] : kDmrRows[row % kDmrRows.size()];
}

std::vector<std::string> agent_lines(bool ysf) {
  if (ysf) {
    return {
        "#HEALTH temp=47800 load=0.07 up=432100 mem=27 disk=38",
        "#CFG RXFrequency=433550000",
        "#CFG TXFrequency=433550000",
        "#YSFLINK M: 2026-01-01 00:00:00.000 Linked to UK-Wide-Link",
    };
  }
  // The same master address goes into both the config line and the DMRHOST row.
  const std::string master = kDemoDmrMaster;
  return {
      "#CFG dmr_address=" + master,
      "#DMRHOST BM_United_Kingdom_2341 0 " + master + " tabl3mix 62031",
      "#HEALTH temp=52300 load=0.18 up=1234567 mem=34 disk=41",
      "#CFG RXFrequency=438450000",
      "#CFG TXFrequency=430450000",
      "#TG 313136;Kansas",
      "#TG 9;Local",
      "#TG 235;UK Wide",
      "#TG 2350;Wales",
  };
}

// "M: YYYY-MM-DD HH:MM:SS.mmm " for the UTC time of unix_ms.
std::string stamped(char level, std::int64_t unix_ms) {
  std::string s;
  s.reserve(120);
  s.push_back(level);
  s += ": ";
  s += LogTime::from_epoch_ms(unix_ms).to_string();
  s.push_back(' ');
  return s;
}

void append_uint(std::string& s, std::uint64_t v) {
  char buf[24];
  // Twenty-four bytes hold any 64-bit value (at most 20 digits), so to_chars cannot run out of
  // room and r.ptr marks the end of the digits.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// A non-negative figure with exactly one decimal ("12.8", "0.0").
void append_one_decimal(std::string& s, float v) {
  // Rounding to whole tenths first lets the carry reach the whole part: 12.96 gives 130 tenths,
  // written "13.0"; a negative or NaN input gives 0, written "0.0".
  const double tenths = std::round(double(v) * 10.0);
  const std::uint64_t t = tenths > 0.0 ? std::uint64_t(tenths) : 0;
  append_uint(s, t / 10);
  s.push_back('.');
  s.push_back(char('0' + t % 10));
}

// The callsign left-aligned in 10 characters (a longer one whole).
void append_callsign10(std::string& s, std::string_view call) {
  s += call;
  for (std::size_t i = call.size(); i < 10; ++i) s.push_back(' ');
}

// Seconds to rounded milliseconds: 12.8 s gives 12800 ms.
std::int64_t whole_ms(float seconds) { return std::int64_t(std::llround(double(seconds) * 1000.0)); }

// Scales a pause by the demo speed: 4000 ms at speed 2 is 2,000,000,000 ns. A zero, negative or
// NaN result gives zero, and anything from 9e18 ns on is clamped to the largest duration, since
// converting a double beyond the int64 range is undefined.
std::chrono::nanoseconds pause_length(double ms, double speed) {
  const double ns = ms / speed * 1'000'000.0;
  if (!(ns > 0.0)) return std::chrono::nanoseconds::zero();
  if (ns >= 9.0e18) return std::chrono::nanoseconds::max();
  return std::chrono::nanoseconds(std::int64_t(ns));
}

// Wall-clock milliseconds since the Unix epoch; a clock set before 1970 reads as 0.
std::int64_t system_unix_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : std::int64_t(ms);
}

// Sleeps in slices of at most 20 ms so a set stop flag is noticed within about one slice; the
// deadline is fixed on the steady clock up front, so the slices add up to the whole duration.
// Returns false when stopped, true when the time ran out.
bool sliced_pause(const StopFlag& stop, std::chrono::nanoseconds duration) {
  constexpr auto kSlice = std::chrono::milliseconds(20);
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (true) {
    if (stop.load()) return false;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds::zero()) break;
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(left, kSlice));
  }
  // A flag set during the last slice still counts as a stop.
  return !stop.load();
}

}  // namespace

DemoHotspotSource::Clock DemoHotspotSource::Clock::real() { return Clock{system_unix_ms, sliced_pause}; }

// A speed that is zero, negative, infinite or NaN falls back to 1, so pause_length never divides
// by zero or a negative; missing clock functions are filled with the real ones, so run calls both
// without checks.
DemoHotspotSource::DemoHotspotSource(bool ysf, double speed, Clock clock)
    : ysf_(ysf), speed_(std::isfinite(speed) && speed > 0.0 ? speed : 1.0), clock_(std::move(clock)) {
  if (!clock_.now_unix_ms) clock_.now_unix_ms = system_unix_ms;
  if (!clock_.pause) clock_.pause = sliced_pause;
}

Killer DemoHotspotSource::killer() { return Killer(); }

// DMR lines name the slot and the target; YSF lines pad the callsign to 10 characters and add " at
// " and the gateway only for network calls, e.g. YSF row 0: "...received network data from G8DEMO
// to DG-ID 0 at GB3XX".
std::string demo_call_start_line(bool ysf, std::uint64_t row, std::int64_t unix_ms) {
  const DemoCallRow& r = row_of(ysf, row);
  std::string s = stamped('M', unix_ms);
  if (!ysf) {
    s += "DMR Slot ";
    append_uint(s, r.slot);
    s += r.rf ? ", received RF voice header from "sv : ", received network voice header from "sv;
    s += r.callsign;
    s += " to ";
    s += r.target;
    return s;
  }
  s += r.rf ? "YSF, received RF header from "sv : "YSF, received network data from "sv;
  append_callsign10(s, r.callsign);
  s += " to DG-ID 0";
  if (!r.rf) {
    s += " at ";
    s += r.target;
  }
  return s;
}

// End lines add the duration and BER with one decimal; network calls add the loss percentage, RF
// calls a fixed RSSI reading. DMR row 1 ends ", 12.8 seconds, 1% packet loss, BER: 0.2%".
std::string demo_call_end_line(bool ysf, std::uint64_t row, std::int64_t unix_ms) {
  const DemoCallRow& r = row_of(ysf, row);
  std::string s = stamped('M', unix_ms);
  if (!ysf) {
    s += "DMR Slot ";
    append_uint(s, r.slot);
    s += r.rf ? ", received RF end of voice transmission from "sv
              : ", received network end of voice transmission from "sv;
    s += r.callsign;
    s += " to ";
    s += r.target;
  } else {
    s += r.rf ? "YSF, received RF end of transmission from "sv
              : "YSF, received network end of transmission from "sv;
    append_callsign10(s, r.callsign);
    s += " to DG-ID 0";
  }
  s += ", ";
  append_one_decimal(s, r.duration_s);
  s += " seconds, ";
  if (!r.rf) {
    append_uint(s, r.loss_pct);
    s += "% packet loss, ";
  }
  s += "BER: ";
  append_one_decimal(s, r.ber_pct);
  s += '%';
  if (r.rf) s += ", RSSI: -47/-47/-47 dBm";
  return s;
}

// Emits the agent lines and "#FILE demo", a replayed log of four calls stamped in the past, then
// "#LIVE", then loops forever over rows 0, 1, 2 and on. It returns only when a pause finds the
// stop flag set, and then returns nullopt.
SessionResult DemoHotspotSource::run(const StopFlag& stop, const Emit& emit) {
  // A pause of 0 or less is skipped; otherwise false means the stop flag was found set.
  const auto pause = [&](double ms) {
    const auto d = pause_length(ms, speed_);
    if (d <= std::chrono::nanoseconds::zero()) return true;
    return clock_.pause(stop, d);
  };
  const auto now = [&] { return clock_.now_unix_ms(); };

  for (const auto& line : agent_lines(ysf_)) emit(line);
  emit("#FILE demo");

  // The replayed log: four earlier calls on rows 1, 2, 3 and 4 (YSF: 1, 2, 3, 0).
  const std::int64_t n0 = now();
  // Calls end 380, 285, 190 and 95 s before now, so each replayed call ends before the next starts
  // and all lie in the past; start is end minus the row's duration, e.g. DMR row 1 starts 392.8 s
  // before now.
  constexpr std::array<std::int64_t, 4> kEndsBefore{380000, 285000, 190000, 95000};
  for (std::uint64_t k = 1; k <= 4; ++k) {
    const std::int64_t end = n0 - kEndsBefore[k - 1];
    const std::int64_t start = end - whole_ms(row_of(ysf_, k).duration_s);
    emit(demo_call_start_line(ysf_, k, start));
    emit(demo_call_end_line(ysf_, k, end));
  }
  emit("#LIVE");

  const std::string mode_msg = ysf_ ? "Mode set to System Fusion" : "Mode set to DMR";
  for (std::uint64_t n = 0;; ++n) {
    // Every live call, the first included, follows a 4 s gap scaled by the speed.
    if (!pause(4000.0)) return std::nullopt;
    const DemoCallRow& r = row_of(ysf_, n);
    if (!ysf_ && r.login_failure) {
      for (int i = 0; i < 3; ++i) {
        emit(stamped('E', now()) + "DMR, Login to the master has failed, retrying network ...");
        if (!pause(2500.0)) return std::nullopt;
      }
    }
    emit(stamped('M', now()) + mode_msg);
    emit(demo_call_start_line(ysf_, n, now()));
    // The call lasts its row's duration scaled by speed (a 12.8 s call takes 6.4 s at speed 2),
    // while its stamps still come from the clock.
    if (!pause(double(whole_ms(r.duration_s)))) return std::nullopt;
    emit(demo_call_end_line(ysf_, n, now()));
    emit(stamped('M', now()) + "Mode set to Idle");
  }
}

}  // namespace harnwick
