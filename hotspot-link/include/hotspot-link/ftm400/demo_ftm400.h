// The demo FTM-400: canned GPS sentences and APRS lines pushed through the real line handler, so
// the tile shows a position and stations heard without a radio.
#pragma once

#include <array>
#include <chrono>
#include <string_view>

#include "hotspot-link/ftm400/ftm400_state.h"
#include "hotspot-link/ftm400/ftm400_view.h"
#include "hotspot-link/runner.h"
#include "hotspot-link/source.h"

namespace harnwick {

// The two GPS sentences handed over at the start.
inline constexpr std::string_view kDemoGga = "$GPGGA,225900.00,5256.4000,N,00155.8000,W,1,09,0.9,62.0,M,50.0,M,,*4A";
inline constexpr std::string_view kDemoRmc = "$GPRMC,225900.00,A,5256.4000,N,00155.8000,W,0.2,214.0,261026,,,A*4D";

// The APRS lines, taken in turn.
inline constexpr std::array<std::string_view, 4> kDemoAprsLines{
    "GM7ABC-9>APRS,WIDE1-1:!5303.20N/00159.50W>Mobile on the bypass",
    "G4DEMO-7>APY400,WIDE2-1:=5212.10N/00058.40W[Walking the dog",
    "ZO7ZU>APRS:!5301.00N/00204.00WrBrackenholt digi",
    "M0TEST-1>APRS::GM4QXZ   :Hello from the Meadows{12",
};

// The pause between two APRS lines at speed 1.
inline constexpr std::chrono::seconds kDemoAprsPause{12};

// The body of the demo thread: marks the link online and hands over both GPS sentences (nothing
// published yet), then, until `stop`, one APRS line at a time followed by a publish, every 12 s
// divided by `speed` (a speed that is not a finite number above zero counts as 1). Takes the
// state's lock for each change and holds it while publishing.
void run_demo_ftm400(Ftm400StateRef state, Ftm400UpdateCallback publish, const StopFlag& stop, double speed = 1.0,
                     const WorkerClock& clock = WorkerClock::real());

}  // namespace harnwick
