#include "common/numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace harnwick {

namespace {

// Writes v into buf in the program's JSON number form and returns the length. `plain_min` and
// `plain_max` bound the decimal exponent E (value = d.ddd x 10^E) written without an exponent.
// buf must hold at least 48 bytes.
template <class T>
std::size_t format_float(char* buf, T v, int plain_min, int plain_max) {
  if (!std::isfinite(v)) {
    std::memcpy(buf, "null", 4);
    return 4;
  }
  if (v == 0) {
    if (std::signbit(v)) {
      std::memcpy(buf, "-0.0", 4);
      return 4;
    }
    std::memcpy(buf, "0.0", 3);
    return 3;
  }

  // Shortest round-trip digits in scientific form: [-]d[.ddd]e(+|-)XX
  char sci[48];
  const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  const char* p = sci;
  const char* const end = r.ptr;

  char* out = buf;
  if (*p == '-') {
    *out++ = '-';
    ++p;
  }
  char digits[24];
  int n = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  ++p;  // 'e'
  const bool exp_negative = *p == '-';
  ++p;
  int exp = 0;
  for (; p < end; ++p) exp = exp * 10 + (*p - '0');
  if (exp_negative) exp = -exp;
  while (n > 1 && digits[n - 1] == '0') --n;  // to_chars gives none; stay safe

  if (exp >= plain_min && exp <= plain_max) {
    if (exp < 0) {
      *out++ = '0';
      *out++ = '.';
      for (int k = 0; k < -exp - 1; ++k) *out++ = '0';
      std::memcpy(out, digits, static_cast<std::size_t>(n));
      out += n;
    } else if (n > exp + 1) {
      std::memcpy(out, digits, static_cast<std::size_t>(exp + 1));
      out += exp + 1;
      *out++ = '.';
      std::memcpy(out, digits + exp + 1, static_cast<std::size_t>(n - exp - 1));
      out += n - exp - 1;
    } else {
      std::memcpy(out, digits, static_cast<std::size_t>(n));
      out += n;
      for (int k = 0; k < exp + 1 - n; ++k) *out++ = '0';
      *out++ = '.';
      *out++ = '0';
    }
  } else {
    *out++ = digits[0];
    if (n > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, static_cast<std::size_t>(n - 1));
      out += n - 1;
    }
    *out++ = 'e';
    *out++ = exp < 0 ? '-' : '+';
    out = std::to_chars(out, buf + 48, exp < 0 ? -exp : exp).ptr;
  }
  return static_cast<std::size_t>(out - buf);
}

constexpr int kF64PlainMin = -5, kF64PlainMax = 15;
constexpr int kF32PlainMin = -6, kF32PlainMax = 12;

}  // namespace

void append_f64(std::string& out, double v) {
  char buf[48];
  out.append(buf, format_float(buf, v, kF64PlainMin, kF64PlainMax));
}

void append_f32(std::string& out, float v) {
  char buf[48];
  out.append(buf, format_float(buf, v, kF32PlainMin, kF32PlainMax));
}

std::string format_f64(double v) {
  std::string s;
  append_f64(s, v);
  return s;
}

std::string format_f32(float v) {
  std::string s;
  append_f32(s, v);
  return s;
}

}  // namespace harnwick
