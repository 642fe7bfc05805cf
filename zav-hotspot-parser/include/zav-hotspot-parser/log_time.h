// LogTime: a wall-clock reading as MMDVMHost writes it in its log lines, without time zone.
// Text form (exactly 23 characters): "YYYY-MM-DD HH:MM:SS.mmm".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harnwick {

struct LogTime {
  std::uint16_t year = 1970;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint16_t millis = 0;

  // Length of the text form.
  static constexpr std::size_t kTextLength = 23;

  // Reads the 23-byte form. Month 1-12, day 1-31 (not checked against the month, so
  // 2024-02-31 is accepted), hour <= 23, minute and second <= 59; digits only, no signs.
  static std::optional<LogTime> parse(std::string_view text);

  // Milliseconds since 1970-01-01 00:00:00.000 of the same wall clock, proleptic Gregorian
  // calendar, no time zone. Negative before 1970.
  std::int64_t to_epoch_ms() const;

  // Inverse of to_epoch_ms (floor division, so negative counts work). Counts outside the
  // years 0000 to 9999 (the range the text form can hold) saturate at
  // 0000-01-01 00:00:00.000 and 9999-12-31 23:59:59.999.
  static LogTime from_epoch_ms(std::int64_t ms);

  // The 23-character text form. Writes exactly kTextLength bytes at out (no terminator).
  // Each field is written with its fixed width, zero-padded (a field too large for its width,
  // possible only in a hand-made value, keeps its lowest digits).
  void write_to(char* out) const;
  std::string to_string() const;

  // "HH:MM:SS": the time of day as the page shows it.
  std::string time_of_day() const;

  friend bool operator==(const LogTime&, const LogTime&) = default;
};

}  // namespace harnwick
