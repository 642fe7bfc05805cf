/*
 * Turns the ssh client's error output into a SourceError for the user. The text is lowercased and
 * checked against kRows in order, and the first matching row gives the message and kind. Without a
 * match, the last non-blank error line is quoted, then the exit code, then a bare notice.
 */
#include "hotspot-link/ssh_failure.h"

#include <array>
#include <charconv>
#include <string>

#include "common/text.h"

namespace harnwick {

namespace {

struct Row {
  // Phrases are compared with already-lowercased text, so they must be written in lower case.
  std::array<std::string_view, 4> phrases;  // empty entries unused
  FailureKind kind;
  std::string_view message;
};

// The OpenSSH client's English messages, most specific first.
constexpr std::array<Row, 8> kRows{{
    {{"permission denied", "too many authentication failures"},
     FailureKind::auth,
     "The Pi did not accept this PC's SSH key. Use the key setup help to install it."},
    {{"remote host identification has changed"},
     FailureKind::host_key,
     "The Pi's SSH identity changed (re-flashed card?). Remove its line from your known_hosts file, then retry."},
    {{"host key verification failed"},
     FailureKind::host_key,
     "Host key check failed. Remove the Pi's line from your known_hosts file, then retry."},
    {{"could not resolve hostname"}, FailureKind::network, "Host name not found. Check the address."},
    {{"connection timed out", "operation timed out"},
     FailureKind::network,
     "No answer from the Pi (timed out). Is it powered on and on the network?"},
    {{"no route to host", "network is unreachable"}, FailureKind::network, "No route to the Pi. Check the network."},
    {{"connection refused"}, FailureKind::network, "The Pi refused the connection. Is SSH enabled on it?"},
    {{"connection reset", "broken pipe", "connection closed", "timeout, server"},
     FailureKind::dropped,
     "Connection to the Pi dropped."},
}};
// Index of the dropped-connection row in kRows. It must stay in step with the table's order,
// because explain_ssh_failure also picks this row when any output line arrived.
constexpr std::size_t kDroppedRow = 7;

bool matches(const Row& row, std::string_view lowered) {
  for (auto p : row.phrases) {
    if (!p.empty() && lowered.find(p) != std::string_view::npos) return true;
  }
  return false;
}

// The last line that is not blank, without its surrounding white space.
std::optional<std::string_view> last_meaningful_line(std::string_view text) {
  std::size_t end = text.size();
  for (;;) {
    // The search runs backwards from end-1 to find the newline before the current line. For
    // "a\nb\n" the first round takes the empty piece after the last newline, and the second round
    // returns "b".
    const std::size_t nl = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
    const std::size_t begin = nl == std::string_view::npos ? 0 : nl + 1;
    std::string_view line = trim(text.substr(begin, end - begin));  // also drops a "\r"
    if (!line.empty()) return line;
    if (nl == std::string_view::npos) return std::nullopt;
    end = nl;
  }
}

}  // namespace

SourceError explain_ssh_failure(std::string_view error_text, bool any_line,
                                std::optional<std::int32_t> exit_code) {
  const std::string lowered = unicode_lowercase(error_text);
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    const Row& row = kRows[i];
    // Earlier rows win, so a phrase match such as refused authentication still outranks the
    // dropped row that any_line alone would select.
    if (matches(row, lowered) || (i == kDroppedRow && any_line)) {
      return SourceError{std::string(row.message), row.kind};
    }
  }
  if (auto line = last_meaningful_line(error_text)) {
    return SourceError{"ssh said: " + std::string(*line), FailureKind::other};
  }
  if (exit_code) {
    char buf[16];
    // The 16-byte buffer holds any int32 in decimal; the longest is -2147483648, at 11 characters.
    auto r = std::to_chars(buf, buf + sizeof buf, *exit_code);
    return SourceError{"ssh ended (exit code " + std::string(buf, r.ptr) + ").", FailureKind::other};
  }
  return SourceError{"ssh ended.", FailureKind::other};
}

}  // namespace harnwick
