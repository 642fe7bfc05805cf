// Speed of writing floats: the shortest-digit texts at both precisions, alone and inside records.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/json_writer.h"
#include "common/numbers.h"

namespace harnwick {
namespace {

std::vector<double> random_doubles(std::size_t n) {
  std::mt19937_64 rng(42);
  std::vector<double> v;
  while (v.size() < n) {
    const std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) v.push_back(d);
  }
  return v;
}

// Values of the kind the program writes: temperatures, loads, percentages, MHz, degrees.
std::vector<double> station_values(std::size_t n) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> dist(-180.0, 1000.0);
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(std::round(dist(rng) * 1000.0) / 1000.0);
  return v;
}

std::vector<float> station_floats(std::size_t n) {
  const auto doubles = station_values(n);
  return std::vector<float>(doubles.begin(), doubles.end());
}

// Appends one value after another (4096 of them, round and round) to a cleared string.
template <class T>
void append_each(benchmark::State& state, const std::vector<T>& values,
                 void (*append)(std::string&, T)) {
  std::string out;
  out.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    out.clear();
    append(out, values[i++ & 4095]);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_AppendF64_RandomBits(benchmark::State& state) {
  append_each<double>(state, random_doubles(4096), append_f64);
}
BENCHMARK(BM_AppendF64_RandomBits);

void BM_AppendF64_StationValues(benchmark::State& state) {
  append_each<double>(state, station_values(4096), append_f64);
}
BENCHMARK(BM_AppendF64_StationValues);

void BM_AppendF32_StationValues(benchmark::State& state) {
  append_each<float>(state, station_floats(4096), append_f32);
}
BENCHMARK(BM_AppendF32_StationValues);

void BM_FormatF32_ReturnsString(benchmark::State& state) {
  const auto values = station_floats(4096);
  std::size_t i = 0;
  for (auto _ : state) {
    auto s = format_f32(values[i++ & 4095]);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatF32_ReturnsString);

// A compact array of 1000 members, each a small record with three single and two double floats
// (the shape of a list of GPS and health readings).
void BM_JsonWriter_FloatRecords(benchmark::State& state) {
  const auto values = station_values(5000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    JsonWriter w;
    w.begin_array();
    for (std::size_t r = 0; r < 1000; ++r) {
      const double* v = &values[r * 5];
      w.begin_object()
          .key("cpuTempC").float32(static_cast<float>(v[0]))
          .key("load1").float32(static_cast<float>(v[1]))
          .key("berPct").float32(static_cast<float>(v[2]))
          .key("lat").float64(v[3])
          .key("lon").float64(v[4])
          .end_object();
    }
    w.end_array();
    bytes = w.str().size();
    benchmark::DoNotOptimize(w.str().data());
  }
  state.SetItemsProcessed(state.iterations() * 5000);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_JsonWriter_FloatRecords);

}  // namespace
}  // namespace harnwick
