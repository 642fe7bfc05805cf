/*
 * Tests shortest-digit float formatting at single and double precision. It checks where plain
 * notation gives way to exponent form, that non-finite values print as null, and that formatted
 * text parses back to the same bits over a large seeded random sample. It also checks that the
 * append functions extend existing text.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "common/text.h"

namespace harnwick {
namespace {

// Plain notation is used while the first digit's decimal exponent E is from -5 to 15, and whole
// numbers gain ".0". Outside that range it uses exponent form with a signed exponent: 1e15 (E =
// 15) stays plain, 1e16 becomes "1e+16".
TEST(FormatFloat, DoublePrecisionForms) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {20.0, "20.0"},
      {-3.0, "-3.0"},
      {14074000.0, "14074000.0"},
      {869.525, "869.525"},
      {12.375, "12.375"},
      {0.00042, "0.00042"},
      {0.1, "0.1"},
      {1e-5, "0.00001"},           // E = -5: still plain
      {1e-6, "1e-6"},              // E = -6: exponent form for a double
      {2.5e-7, "2.5e-7"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {-1e100, "-1e+100"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_f64(c.v), c.text) << c.text;
}

// For single precision, plain notation holds from E = -6 to 12: 1e-6f stays plain but 1e-7f does
// not, and 1e12f stays plain but 1e13f does not. Digits are the shortest that identify the float,
// so 0.1f prints "0.1".
TEST(FormatFloat, SinglePrecisionUsesItsOwnDigitsAndRanges) {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {0.1f, "0.1"},
      {47.2f, "47.2"},
      {62.0f, "62.0"},
      {1e-6f, "0.000001"},         // E = -6: plain for a single
      {1e-7f, "1e-7"},
      {2.5e-7f, "2.5e-7"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {14074000.0f, "14074000.0"},
      {-12.5f, "-12.5"},
      {3.4028235e38f, "3.4028235e+38"},
      {1e-45f, "1e-45"},
      {16777216.0f, "16777216.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_f32(c.v), c.text) << c.text;
}

TEST(FormatFloat, NotFiniteIsNull) {
  // NaN and infinity of either sign, at either precision, give "null".
  EXPECT_EQ(format_f64(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(format_f64(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(format_f32(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(format_f32(-std::numeric_limits<float>::quiet_NaN()), "null");
}

template <class T, class U>
T from_bits(U bits) {
  T v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Every finite value written reads back with the same bits, at its own precision.
TEST(FormatFloat, WrittenTextReadsBackBitIdentical) {
  // Random bit patterns reach subnormals and extreme exponents. memcmp compares bits, so -0.0 and
  // 0.0 are told apart where == would not. Only 1 pattern in 2048 is not finite, so well over
  // 190000 doubles get checked.
  std::mt19937_64 rng(20261214);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    const double d = from_bits<double>(rng());
    if (std::isfinite(d)) {
      const auto text = format_f64(d);
      const auto back = parse_f64(text);
      ASSERT_TRUE(back) << text;
      ASSERT_EQ(std::memcmp(&d, &*back, sizeof d), 0) << text;
      ++checked;
    }
    const float f = from_bits<float>(static_cast<std::uint32_t>(rng()));
    if (std::isfinite(f)) {
      const auto text = format_f32(f);
      const auto back = parse_f32(text);
      ASSERT_TRUE(back) << text;
      ASSERT_EQ(std::memcmp(&f, &*back, sizeof f), 0) << text;
    }
  }
  EXPECT_GT(checked, 190000);
  // Values a station actually holds: frequencies, temperatures, ratios at both precisions.
  for (int i = 0; i < 100000; ++i) {
    // A 53-bit integer scaled by a power of two is exact, and dividing by 7 gives floats whose
    // decimal forms do not end.
    const double d = std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 60));
    ASSERT_EQ(*parse_f64(format_f64(d)), d);
    const float f = static_cast<float>(d) / 7.0f;
    ASSERT_EQ(*parse_f32(format_f32(f)), f);
  }
}

TEST(FormatFloat, AppendAddsToExistingText) {
  // Append writes after the existing text instead of replacing it.
  std::string out = "x=";
  append_f32(out, 47.2f);
  out.push_back(',');
  append_f64(out, 1e16);
  EXPECT_EQ(out, "x=47.2,1e+16");
}

}  // namespace
}  // namespace harnwick
