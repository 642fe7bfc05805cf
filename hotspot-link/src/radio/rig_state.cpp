/*
 * Holds the live state of one radio and derives what is shown from it: the last reading, the link
 * state and whether the reading has gone stale. Workers feed readings through apply_reading and
 * link changes through reset_link. snapshot turns the state into a RadioView with the band and VFO
 * A filled in. radio_tick, run periodically by radio_ticker, republishes a radio only when its
 * stale flag flips, and it and radio_views take each state's mutex themselves.
 */
#include "hotspot-link/radio/rig_state.h"

#include <array>
#include <charconv>
#include <type_traits>


namespace harnwick {

namespace {

struct Band {
  std::string_view name;
  std::uint64_t lowest;
  std::uint64_t highest;
};

// Inclusive ranges in Hz, checked in order. A frequency between bands gets no band name.
constexpr std::array<Band, 14> kBands{{
    {"160m", 1800000, 2000000},
    {"80m", 3500000, 3800000},
    {"60m", 5250000, 5450000},
    {"40m", 7000000, 7200000},
    {"30m", 10100000, 10150000},
    {"20m", 14000000, 14350000},
    {"17m", 18068000, 18168000},
    {"15m", 21000000, 21450000},
    {"12m", 24890000, 24990000},
    {"10m", 28000000, 29700000},
    {"6m", 50000000, 52000000},
    {"4m", 70000000, 70500000},
    {"2m", 144000000, 146000000},
    {"70cm", 430000000, 440000000},
}};

std::string decimal(std::uint64_t v) {
  // 24 bytes hold the 20 digits of the largest uint64_t.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

// For example, 14074000 Hz falls within 14000000 to 14350000 and gives '20m', while 14400000 Hz
// matches no band and gives nullopt.
std::optional<std::string_view> band_name(std::uint64_t freq_hz) {
  for (const Band& b : kBands) {
    if (freq_hz >= b.lowest && freq_hz <= b.highest) return b.name;
  }
  return std::nullopt;
}

// Any reading marks the link online and fresh, and a keep-alive never replaces the stored reading.
// The result is true when the reading changed or when the radio was not already shown as online
// and fresh, so a keep-alive after a reconnect or a stale spell still triggers a publish.
bool RigState::apply_reading(const RigReading& r, MonoInstant now) {
  const bool shown = link == LinkState::Online && !stale;
  link = LinkState::Online;
  link_detail.reset();
  last_reading = now;
  stale = false;
  if (!r.keep_alive && !(r == reading)) {
    reading = r;
    return true;
  }
  return !shown;
}

void RigState::reset_link(LinkState link_state, std::optional<std::string> detail) {
  // Clearing the reading and its timestamp means a new link shows no old frequency and cannot turn
  // stale before its first reading.
  reading = RigReading{};
  last_reading.reset();
  stale = false;
  link = link_state;
  link_detail = std::move(detail);
}

bool RigState::stale_at(MonoInstant t) const {
  return link == LinkState::Online && last_reading && t - *last_reading > kStaleAfter;
}

RadioView RigState::snapshot(MonoInstant t) const {
  RadioView v;
  v.id = id;
  v.name = name;
  v.source = source_label;
  v.link = link;
  v.link_detail = link_detail;
  v.freq_hz = reading.freq_hz;
  v.mode = reading.mode;
  if (reading.freq_hz) {
    if (auto band = band_name(*reading.freq_hz)) v.band = std::string(*band);
  }
  v.transmitting = reading.transmitting == Tristate::yes;
  v.rig_status = reading.rig_status;
  v.rig_type = reading.rig_type;
  // Without an explicit VFO A frequency, the main frequency stands in for A when there is no B
  // frequency or the receive VFO is A. A WSJT-X reading with only a dial frequency therefore shows
  // that frequency as A.
  if (reading.freq_a_hz) {
    v.freq_a_hz = reading.freq_a_hz;
  } else if (!reading.freq_b_hz || reading.rx_vfo == Vfo::A) {
    v.freq_a_hz = reading.freq_hz;
  }
  v.freq_b_hz = reading.freq_b_hz;
  v.rx_vfo = reading.rx_vfo;
  v.tx_vfo = reading.tx_vfo;
  v.split = reading.split == Tristate::yes;
  // Staleness is computed for the given time here instead of being read from the stored stale
  // flag.
  v.stale = stale_at(t);
  v.demo = demo;
  return v;
}

std::string radio_source_label(const RadioSourceConfig& source) {
  if (const auto* o = std::get_if<RadioSourceConfig::Omnirig>(&source.value)) return "OmniRig rig " + decimal(o->rig);
  return "UDP port " + decimal(std::get<RadioSourceConfig::Udp>(source.value).port);
}

std::vector<RadioView> radio_views(const std::vector<RigStateRef>& states, MonoInstant now) {
  std::vector<RadioView> views;
  views.reserve(states.size());
  for (const RigStateRef& s : states) {
    if (!s) continue;
    std::lock_guard lock(s->mutex);
    views.push_back(s->value.snapshot(now));
  }
  return views;
}

// Calls now() under each state's lock and changes the stored stale flag only when it differs, then
// publishes outside the lock. The return value is the number of publications.
std::size_t radio_tick(const std::vector<RigStateRef>& states, const RadioUpdateCallback& publish,
                       const std::function<MonoInstant()>& now) {
  std::size_t published = 0;
  for (const RigStateRef& s : states) {
    if (!s) continue;
    std::optional<RadioView> view;
    {
      std::lock_guard lock(s->mutex);
      const MonoInstant at = now();
      const bool stale = s->value.stale_at(at);
      if (stale != s->value.stale) {
        s->value.stale = stale;
        view = s->value.snapshot(at);
      }
    }
    if (view) {
      publish(std::move(*view));
      ++published;
    }
  }
  return published;
}

void radio_ticker(std::vector<RigStateRef> states, const StopFlag& stop, std::chrono::nanoseconds period,
                  RadioUpdateCallback publish, const WorkerClock& clock) {
  while (clock.wait(stop, period)) radio_tick(states, publish, clock.now);
}

}  // namespace harnwick
