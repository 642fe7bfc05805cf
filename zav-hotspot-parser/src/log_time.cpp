// LogTime: the MMDVMHost timestamp form and its calendar arithmetic (days-from-civil and
// civil-from-days over 400-year eras of 146097 days; no time zone is ever applied).
#include "zav-hotspot-parser/log_time.h"

namespace harnwick {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Reads the fixed-width run of ASCII digits at text[pos, pos + width) (no sign); false when any
// byte is not a digit. The caller has checked the length.
bool parse_digit_field(std::string_view text, std::size_t pos, std::size_t width, std::uint32_t& out) {
  std::uint32_t v = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    // The subtraction is unsigned, so a byte below '0' wraps to a large number and the single d >
    // 9 test rejects bytes on both sides of the digit range.
    const unsigned d = unsigned(static_cast<unsigned char>(text[i])) - unsigned('0');
    if (d > 9) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar (years begin in March
// inside the computation so the leap day is the last day of a year).
constexpr std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // January and February count as months of the previous year, so 2024-02-29 is computed as the
  // last day of year 2023.
  y -= m <= 2 ? 1 : 0;
  // Floor division for negative years: y = -1 gives (-1 - 399) / 400 = -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;                                 // [0, 399]
  // The month index runs from March = 0 to February = 11; (153 * index + 2) / 5 is the number of
  // days before that month, e.g. index 11 gives 1685 / 5 = 337.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // [0, 146096]
  // 719468 moves the origin to 1970-01-01: for 1970-01-01, y = 1969, era = 4, yoe = 369, doy =
  // 306, doe = 135080, and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Inverse of days_from_civil: turns a day count since 1970-01-01 back into year, month and day,
// using the same March-based years.
constexpr Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;                                    // [0, 146096]
  // The three corrections remove the leap days at the 4-, 100- and 400-year marks, so the last day
  // of each 4-year cycle still maps to the right year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);             // [0, 365]
  const std::int64_t mp = (5 * doy + 2) / 153;                                  // [0, 11]
  const unsigned d = unsigned(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = unsigned(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 belong to the next civil year, which undoes the shift made in days_from_civil.
  return Civil{yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division truncates toward zero, so a nonzero remainder with differing signs steps the
  // quotient down: -1 ms gives day -1, which is 1969-12-31 23:59:59.999.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr std::int64_t kMinMs = days_from_civil(0, 1, 1) * kMsPerDay;
constexpr std::int64_t kMaxMs = days_from_civil(9999, 12, 31) * kMsPerDay + kMsPerDay - 1;

// Digits are written from the right, so a value wider than width loses its highest digits.
void put_digits(char* out, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = char('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

std::optional<LogTime> LogTime::parse(std::string_view t) {
  if (t.size() != kTextLength) return std::nullopt;
  if (t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':' || t[19] != '.') {
    return std::nullopt;
  }
  std::uint32_t year, month, day, hour, minute, second, millis;
  if (!parse_digit_field(t, 0, 4, year) || !parse_digit_field(t, 5, 2, month) ||
      !parse_digit_field(t, 8, 2, day) || !parse_digit_field(t, 11, 2, hour) ||
      !parse_digit_field(t, 14, 2, minute) || !parse_digit_field(t, 17, 2, second) ||
      !parse_digit_field(t, 20, 3, millis)) {
    return std::nullopt;
  }
  // Three digits can only hold 0 to 999, so millis needs no range check; year 0000 is accepted.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  return LogTime{std::uint16_t(year),   std::uint8_t(month),  std::uint8_t(day),
                 std::uint8_t(hour),    std::uint8_t(minute), std::uint8_t(second),
                 std::uint16_t(millis)};
}

std::int64_t LogTime::to_epoch_ms() const {
  const std::int64_t days = days_from_civil(year, month, day);
  return days * kMsPerDay + std::int64_t(hour) * 3'600'000 + std::int64_t(minute) * 60'000 +
         std::int64_t(second) * 1000 + std::int64_t(millis);
}

LogTime LogTime::from_epoch_ms(std::int64_t ms) {
  if (ms < kMinMs) ms = kMinMs;
  if (ms > kMaxMs) ms = kMaxMs;
  const std::int64_t days = floor_div(ms, kMsPerDay);
  // Because days is floored, rest is never negative, even when ms is.
  std::int64_t rest = ms - days * kMsPerDay;  // [0, kMsPerDay)
  const Civil c = civil_from_days(days);
  LogTime lt;
  lt.year = std::uint16_t(c.year);
  lt.month = std::uint8_t(c.month);
  lt.day = std::uint8_t(c.day);
  lt.hour = std::uint8_t(rest / 3'600'000);
  rest %= 3'600'000;
  lt.minute = std::uint8_t(rest / 60'000);
  rest %= 60'000;
  lt.second = std::uint8_t(rest / 1000);
  lt.millis = std::uint16_t(rest % 1000);
  return lt;
}

void LogTime::write_to(char* out) const {
  put_digits(out, year, 4);
  out[4] = '-';
  put_digits(out + 5, month, 2);
  out[7] = '-';
  put_digits(out + 8, day, 2);
  out[10] = ' ';
  put_digits(out + 11, hour, 2);
  out[13] = ':';
  put_digits(out + 14, minute, 2);
  out[16] = ':';
  put_digits(out + 17, second, 2);
  out[19] = '.';
  put_digits(out + 20, millis, 3);
}

std::string LogTime::to_string() const {
  std::string s(kTextLength, '\0');
  write_to(s.data());
  return s;
}

std::string LogTime::time_of_day() const {
  // The string starts filled with ':', so writing the three digit pairs leaves the colons at
  // positions 2 and 5.
  std::string s(8, ':');
  put_digits(s.data(), hour, 2);
  put_digits(s.data() + 3, minute, 2);
  put_digits(s.data() + 6, second, 2);
  return s;
}

}  // namespace harnwick
