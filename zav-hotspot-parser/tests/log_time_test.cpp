/*
 * Checks LogTime's calendar arithmetic against glibc's timegm and gmtime_r, then its fixed edge
 * values and its text parsing. The glibc comparisons run over each day from 1900 to 2100 and over
 * random instants in that range, comparing every field and both directions of conversion. Further
 * tests cover known instants, the year 0 and 9999 limits where from_epoch_ms saturates, and
 * parse's strict "YYYY-MM-DD hh:mm:ss.mmm" layout, which does not check the day against the month.
 */
#include "zav-hotspot-parser/log_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>

namespace harnwick {
namespace {

// glibc's own UTC conversion, used here only as the reference for the calendar arithmetic.
std::int64_t reference_epoch_ms(const LogTime& t) {
  // Zero-initialised, so the fields not set here are 0 rather than indeterminate.
  std::tm tm{};
  tm.tm_year = int(t.year) - 1900;
  tm.tm_mon = int(t.month) - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // timegm works in whole seconds, so the milliseconds are added after scaling to ms.
  return std::int64_t(timegm(&tm)) * 1000 + t.millis;
}

void expect_matches_gmtime(std::int64_t ms) {
  SCOPED_TRACE(ms);
  // This is floor division, so negative ms land in the earlier second. For example, -1 gives secs
  // -1 and millis 999, -1000 gives secs -1 and millis 0, and -1001 gives secs -2 and millis 999.
  const std::int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const std::time_t tt = std::time_t(secs);
  std::tm tm{};
  ASSERT_NE(gmtime_r(&tt, &tm), nullptr);
  const LogTime t = LogTime::from_epoch_ms(ms);
  EXPECT_EQ(t.year, tm.tm_year + 1900);
  EXPECT_EQ(t.month, tm.tm_mon + 1);
  EXPECT_EQ(t.day, tm.tm_mday);
  EXPECT_EQ(t.hour, tm.tm_hour);
  EXPECT_EQ(t.minute, tm.tm_min);
  EXPECT_EQ(t.second, tm.tm_sec);
  // The expected millis, ms - secs * 1000, always falls in 0 to 999 because of the floor above.
  EXPECT_EQ(std::int64_t(t.millis), ms - secs * 1000);
  // Both directions must agree: LogTime's own inverse, and glibc's timegm applied to the fields
  // LogTime produced.
  EXPECT_EQ(t.to_epoch_ms(), ms);
  EXPECT_EQ(reference_epoch_ms(t), ms);
}

TEST(LogTime, EveryDayFrom1900To2100AgreesWithGlibc) {
  // The end points are given in seconds and scaled to ms; the comments give their calendar values.
  const std::int64_t first = -2208988800LL * 1000;  // 1900-01-01
  const std::int64_t last = 4133980799LL * 1000;    // 2100-12-31 23:59:59
  // Each day once, at a time of day that walks through the whole day.
  std::int64_t offset = 0;
  // Steps exactly one day in ms, so every calendar day in the range is visited once.
  for (std::int64_t day = first; day <= last; day += 86'400'000) {
    expect_matches_gmtime(day + offset);
    // Adding 7,654,321 ms per day, wrapped at one day, moves the checked time of day forward by
    // just over two hours each time, so over the run it covers the whole day.
    offset = (offset + 7'654'321) % 86'400'000;
    // Stops at the first failure instead of reporting tens of thousands of follow-on mismatches.
    if (HasFailure()) return;
  }
  // The last millisecond of the range, 2100-12-31 23:59:59.999, which the daily loop never
  // reaches.
  expect_matches_gmtime(last + 999);
}

TEST(LogTime, RandomInstantsAndNegativeEpochsAgreeWithGlibc) {
  // A fixed seed keeps the 200000 draws the same between runs.
  std::mt19937_64 rng(20260105);
  std::uniform_int_distribution<std::int64_t> dist(-2208988800LL * 1000, 4133980799LL * 1000);
  for (int i = 0; i < 200000 && !HasFailure(); ++i) expect_matches_gmtime(dist(rng));
  // Negative values around the second and day boundaries, zero, and two leap-year checks.
  // 2000-02-29 exists because 2000 is a leap year. 2100-03-01 directly follows February 28 because
  // 2100 is not.
  for (std::int64_t ms : {-1LL, -999LL, -1000LL, -1001LL, -86'400'000LL, -86'400'001LL, 0LL, 1LL,
                          951'782'400'000LL /* 2000-02-29 */, 4'107'542'400'000LL /* 2100-03-01 */}) {
    expect_matches_gmtime(ms);
  }
}

TEST(LogTime, KnownInstants) {
  EXPECT_EQ(LogTime::from_epoch_ms(-1).to_string(), "1969-12-31 23:59:59.999");
  EXPECT_EQ(LogTime::from_epoch_ms(0).to_string(), "1970-01-01 00:00:00.000");
  EXPECT_EQ(LogTime::from_epoch_ms(1'767'225'600'123).to_string(), "2026-01-01 00:00:00.123");
  EXPECT_EQ(LogTime::parse("2000-02-29 12:00:00.000")->to_epoch_ms(), 951'825'600'000);
}

// from_epoch_ms clamps to the first or last representable instant, year 0 or 9999, instead of
// wrapping. INT64_MIN and INT64_MAX must land there too.
TEST(LogTime, FarYearsAndSaturation) {
  const LogTime zero{0, 1, 1, 0, 0, 0, 0};
  const LogTime top{9999, 12, 31, 23, 59, 59, 999};
  EXPECT_EQ(zero.to_epoch_ms(), -62'167'219'200'000LL);
  EXPECT_EQ(top.to_epoch_ms(), 253'402'300'799'999LL);
  EXPECT_EQ(LogTime::from_epoch_ms(zero.to_epoch_ms()), zero);
  EXPECT_EQ(LogTime::from_epoch_ms(top.to_epoch_ms()), top);
  EXPECT_EQ(LogTime::from_epoch_ms(INT64_MIN), zero);
  EXPECT_EQ(LogTime::from_epoch_ms(zero.to_epoch_ms() - 1), zero);
  EXPECT_EQ(LogTime::from_epoch_ms(INT64_MAX), top);
  EXPECT_EQ(LogTime::from_epoch_ms(top.to_epoch_ms() + 1), top);
  // Year 0 is a leap year in the proleptic calendar.
  EXPECT_EQ(LogTime::from_epoch_ms(zero.to_epoch_ms() + 59LL * 86'400'000).to_string(),
            "0000-02-29 00:00:00.000");
}

// time_of_day is hh:mm:ss without the milliseconds.
TEST(LogTime, ParseAcceptsTheTimestampForm) {
  const auto t = LogTime::parse("2026-01-05 18:22:31.456");
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, (LogTime{2026, 1, 5, 18, 22, 31, 456}));
  EXPECT_EQ(t->to_string(), "2026-01-05 18:22:31.456");
  EXPECT_EQ(t->time_of_day(), "18:22:31");
  // The day is not checked against the month: 2024-02-31 reads as a plain calendar value.
  const auto odd = LogTime::parse("2024-02-31 00:00:00.000");
  ASSERT_TRUE(odd);
  // 2024 is a leap year, so February 31 is two days past February 29, which is March 2.
  EXPECT_EQ(odd->to_epoch_ms(), LogTime::parse("2024-03-02 00:00:00.000")->to_epoch_ms());
  EXPECT_TRUE(LogTime::parse("0000-12-31 23:59:59.999"));
  EXPECT_TRUE(LogTime::parse("9999-01-01 00:00:00.000"));
}

// Rejected inputs include wrong lengths, out-of-range fields, other separators, signs or blanks in
// digit positions, and full-width digits.
TEST(LogTime, ParseRejectsAnythingElse) {
  for (const char* text : {
           "", "2026-01-05 18:22:31.45", "2026-01-05 18:22:31.4567", "2026-00-05 18:22:31.456",
           "2026-13-05 18:22:31.456", "2026-01-00 18:22:31.456", "2026-01-32 18:22:31.456",
           "2026-01-05 24:00:00.000", "2026-01-05 18:60:31.456", "2026-01-05 18:22:60.456",
           "2026/01/05 18:22:31.456", "2026-01-05T18:22:31.456", "2026-01-05 18:22:31,456",
           "+026-01-05 18:22:31.456", "2026-+1-05 18:22:31.456", "2026-01-05 18:22:31.-45",
           "2026-01-05 1 :22:31.456", "2026-01-05 18:22:31.45a", " 026-01-05 18:22:31.456",
           "２026-01-05 18:22:31"}) {
    // Each failing text is streamed so the report names it.
    EXPECT_FALSE(LogTime::parse(text)) << text;
  }
}

}  // namespace
}  // namespace harnwick
