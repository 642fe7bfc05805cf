// Pinging the station's hosts with the system's `ping` program, one thread per host.
#pragma once

#include <chrono>
#include <cstddef>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harnwick {

class JsonWriter;

// One host's answer.
struct PingResult {
  std::string host;           // the text exactly as the page sent it
  bool ok = false;            // the host answered
  std::optional<double> ms;   // round-trip time; none exactly when ok is false

  bool operator==(const PingResult&) const = default;
};

struct PingOptions {
  // A `ping` still running after this long is terminated and counts as not answered.
  std::chrono::milliseconds limit{5000};
  // Tests only: "NAME=value" entries for the child's environment (a PATH with a stand-in ping).
  std::vector<std::string> extra_env;
};

// A ping running on its own thread.
using RunningPing = std::future<PingResult>;

// Pings the trimmed text once: `ping -n -c 1 -W 1.5 -- HOST` with LC_ALL=C, standard input and
// error on the null device. A text that is not 1 to 253 bytes of ASCII letters, digits, "-", "."
// and ":" (not starting with "-" or ".") is not pinged. `ok` needs exit code 0, no "unreachable"
// and a "ttl=" in the output; `ms` is the reply time read from the output, else the measured
// time. Blocks while `ping` runs. Thread-safe.
PingResult ping_host(std::string_view host, const PingOptions& options = {});

// Starts one thread per host for the first `limit` hosts, in order, each with its own copy of
// the text. Throws std::system_error when the system refuses a thread.
std::vector<RunningPing> start_pings(const std::vector<std::string>& hosts, std::size_t limit,
                                     const PingOptions& options = {});

// Waits for every ping in order and returns their results in that order; a ping that ended
// through an unexpected fault gives no entry.
std::vector<PingResult> collect_pings(std::vector<RunningPing> pings);

// The reply time of the first output line whose first "ms" follows an "=" or "<" with a number
// between (decimal commas allowed; after "<" at most 0.5). None when no line gives one.
std::optional<double> parse_ping_time(std::string_view output);

// Only the characters "0"-"9", "," and "." of the text, in order.
std::string keep_number_chars(std::string_view text);

// Compact JSON: {"host":...,"ok":...,"ms":...}, and the `ping_hosts` array of them.
void write_ping_result(JsonWriter& w, const PingResult& r);
std::string ping_results_json(const std::vector<PingResult>& results);

}  // namespace harnwick
