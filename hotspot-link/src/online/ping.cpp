/*
 * Runs the system ping once per host in a child process and reports reachability and round-trip
 * time. ping_host checks the host text, spawns ping, and reads its output under a deadline through
 * run_to_end. It then judges success and parses the time with parse_ping_time. start_pings
 * launches ping_host on async tasks, collect_pings gathers their results in launch order, and
 * ping_results_json writes them as a JSON array.
 */
#include "hotspot-link/online/ping.h"

#include <algorithm>
#include <thread>

#include "common/json_writer.h"
#include "common/text.h"
#include "common/utf8.h"
#include "platform/descriptor_io.h"
#include "platform/process.h"

namespace harnwick {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxHostLength = 253;
// More output than any ping prints; the rest is read and dropped.
constexpr std::size_t kMaxOutput = 64 * 1024;

// Only letters, digits, '-', '.' and ':' pass, and a leading '-' is refused, so the text cannot be
// read as an option by ping.
bool acceptable_host(std::string_view host) {
  if (host.empty() || host.size() > kMaxHostLength) return false;
  if (host[0] == '-' || host[0] == '.') return false;
  for (char c : host) {
    if (!is_ascii_alnum(c) && c != '-' && c != '.' && c != ':') return false;
  }
  return true;
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Time already past clamps to zero, which both loops in run_to_end read as the deadline having
  // passed.
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Reads the child's output until it ends and waits for it, both within the deadline. Returns
// the exit code, or none when the deadline passed (the child is then terminated and reaped).
std::optional<int> run_to_end(Process& p, Clock::time_point deadline, std::string& out) {
  DeadlineReader reader(p.stdout_fd());
  std::string chunk;
  while (remaining_ms(deadline) > 0 && reader.read_some(chunk, deadline) == DeadlineReader::Status::data) {
    // Output past kMaxOutput is still read, keeping the pipe drained, but not stored: once out is
    // full, room is zero and append adds nothing.
    std::size_t room = kMaxOutput - std::min(out.size(), kMaxOutput);
    out.append(chunk, 0, std::min(room, chunk.size()));
    chunk.clear();
  }
  // Polls for the exit every 5 ms until the deadline; a child still running then is terminated and
  // waited for, so it is reaped.
  for (;;) {
    if (auto code = p.try_wait()) return code;
    if (remaining_ms(deadline) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  p.terminate();
  p.wait();
  return std::nullopt;
}

}  // namespace

std::string keep_number_chars(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (is_ascii_digit(c) || c == ',' || c == '.') out.push_back(c);
  }
  return out;
}

std::optional<double> parse_ping_time(std::string_view output) {
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view raw = output.substr(0, end);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const std::string line = ascii_lowercase(raw);
    // For a line ending "time=12,5 ms", the last '=' or '<' before "ms" marks the number.
    // keep_number_chars yields "12,5", the comma becomes a dot, and the result is 12.5.
    std::size_t ms = line.find("ms");
    if (ms == std::string::npos) continue;
    std::size_t mark = line.find_last_of("=<", ms);
    if (mark == std::string::npos) continue;
    std::string number = keep_number_chars(std::string_view(line).substr(mark + 1, ms - mark - 1));
    for (char& c : number) {
      if (c == ',') c = '.';
    }
    std::optional<double> value = parse_f64(number);
    if (!value) continue;
    // After '<', any value of 0.5 or more is reported as 0.5, so "<1ms" gives 0.5; a smaller value
    // such as "<0.1ms" is returned unchanged.
    if (line[mark] == '<' && *value >= 0.5) return 0.5;
    return value;
  }
  return std::nullopt;
}

PingResult ping_host(std::string_view host, const PingOptions& options) {
  PingResult result;
  result.host = std::string(host);
  const std::string target(trim(host));
  if (!acceptable_host(target)) return result;

  const auto started = Clock::now();
  SpawnOptions spawn;
  spawn.program = "ping";
  // Asks for a single echo with a 1.5 s reply wait; "--" ends the options before the host.
  spawn.args = {"-n", "-c", "1", "-W", "1.5", "--", target};
  spawn.extra_env = options.extra_env;
  // LC_ALL=C is added after the caller's variables, so ping prints its messages in the C locale
  // for the text checks below.
  spawn.extra_env.push_back("LC_ALL=C");
  spawn.std_in = StdStream::null;
  spawn.std_out = StdStream::pipe;
  spawn.std_err = StdStream::null;
  auto process = Process::spawn(spawn);
  if (!process) return result;

  std::string raw;
  std::optional<int> code = run_to_end(*process.value(), started + options.limit, raw);
  // A deadline overrun or any nonzero exit leaves ok false and ms empty.
  if (!code || *code != 0) return result;
  const std::string output = utf8_lossy(raw);
  const std::string lowered = ascii_lowercase(output);
  // Windows exits 0 for a router's "unreachable" (in any language) and for an expired TTL;
  // every real echo reply line carries "ttl=".
  if (lowered.find("unreachable") != std::string::npos || lowered.find("ttl=") == std::string::npos) {
    return result;
  }
  result.ok = true;
  result.ms = parse_ping_time(output);
  // When no time can be parsed from the output, the elapsed time since the spawn is reported
  // instead.
  if (!result.ms) {
    auto elapsed = Clock::now() - started;
    result.ms = std::chrono::duration<double, std::milli>(elapsed).count();
  }
  return result;
}

std::vector<RunningPing> start_pings(const std::vector<std::string>& hosts, std::size_t limit,
                                     const PingOptions& options) {
  std::vector<RunningPing> running;
  // Only the first limit hosts are pinged; hosts beyond that get no task and no result.
  const std::size_t count = std::min(limit, hosts.size());
  running.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Each task captures its own copy of the host and the options, so it does not depend on the
    // caller's vector outliving the call.
    running.push_back(std::async(std::launch::async,
                                 [host = hosts[i], options] { return ping_host(host, options); }));
  }
  return running;
}

std::vector<PingResult> collect_pings(std::vector<RunningPing> pings) {
  std::vector<PingResult> results;
  results.reserve(pings.size());
  for (auto& p : pings) {
    try {
      results.push_back(p.get());
    } catch (...) {
      // A ping that failed unexpectedly has no entry; the others keep their order.
    }
  }
  return results;
}

void write_ping_result(JsonWriter& w, const PingResult& r) {
  w.begin_object();
  w.key("host").string(r.host);
  w.key("ok").boolean(r.ok);
  // ms is passed only for a successful ping; a failed one always gets an empty optional.
  w.key("ms").optional_float64(r.ok ? r.ms : std::nullopt);
  w.end_object();
}

std::string ping_results_json(const std::vector<PingResult>& results) {
  JsonWriter w;
  w.begin_array();
  for (const auto& r : results) write_ping_result(w, r);
  w.end_array();
  return w.take();
}

}  // namespace harnwick
