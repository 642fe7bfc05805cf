/*
 * Tests the OmniRig pieces that need no process. These are the PowerShell script generator, its
 * Base64-of-UTF-16LE command encoding, the parser that sorts one output line into a reading, a
 * control signal or an ignored line, and the number-field helper. An independent decoder written
 * here checks the encoder by round trip, and known encodings pin its exact output. Table-driven
 * cases then map each field's raw text to the reading field it must produce.
 */
#include "hotspot-link/radio/omnirig_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harnwick {
namespace {

// Decodes standard Base64 and UTF-16LE on its own, to check the encoder against.
std::string decode_base64_utf16le(const std::string& b64) {
  // Maps one character of the standard Base64 alphabet to its 6-bit value. Any other character
  // gives -1.
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string bytes;
  std::uint32_t acc = 0;
  int bits = 0;
  // Each character adds 6 bits, and a byte comes out whenever 8 are pending. For "YQA=": Y=24 and
  // Q=16 give the 12 bits 011000010000, whose top 8 are 0x61 ('a'). Then A adds enough for 0x00,
  // and '=' stops. High bits left in `acc` are masked off by the 0xFF.
  for (char c : b64) {
    if (c == '=') break;
    const int v = value(c);
    // This text never equals a real script, so a bad character makes the comparison fail.
    if (v < 0) return "<bad base64>";
    acc = (acc << 6) | std::uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(char((acc >> bits) & 0xFF));
    }
  }
  std::string out;
  // Reads little-endian 16-bit units. A trailing odd byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t u = std::uint8_t(bytes[i]) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8);
    // Joins a high surrogate with the unit after it. For "Pdj73A==" the units are D83D and DCFB,
    // giving 0x10000 + (0x3D << 10) + 0xFB = 0x1F4FB.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t lo = std::uint8_t(bytes[i + 2]) | (std::uint32_t(std::uint8_t(bytes[i + 3])) << 8);
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      i += 2;
    }
    // Writes the code point as UTF-8, using 1 to 4 bytes chosen by its range.
    if (u < 0x80) {
      out.push_back(char(u));
    } else if (u < 0x800) {
      out.push_back(char(0xC0 | (u >> 6)));
      out.push_back(char(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
      out.push_back(char(0xE0 | (u >> 12)));
      out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(char(0x80 | (u & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (u >> 18)));
      out.push_back(char(0x80 | ((u >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(char(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

TEST(OmniRigScript, AddressesTheChosenRigAndEncodesForPowerShell) {
  const std::string script = omnirig_script(2);
  // The placeholder must be fully replaced by the rig number, and no rig other than rig 2 may
  // appear.
  EXPECT_EQ(script.find("__RIG__"), std::string::npos);
  EXPECT_NE(script.find("$o.Rig2"), std::string::npos);
  EXPECT_EQ(script.find("Rig1"), std::string::npos);
  EXPECT_NE(script.find("OmniRig.OmniRigX"), std::string::npos);
  EXPECT_NE(script.find("Start-Sleep -Milliseconds 500"), std::string::npos);
  EXPECT_NE(script.find("UTF8Encoding $false"), std::string::npos);

  const OmniRigSource source(2);
  // Five fixed flags come first, then the encoded script as the sixth and last argument.
  ASSERT_EQ(source.args().size(), 6u);
  EXPECT_EQ(std::vector<std::string>(source.args().begin(), source.args().begin() + 5),
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand"}));
  // Decoding the last argument must give back the same script that omnirig_script produces.
  EXPECT_EQ(decode_base64_utf16le(source.args()[5]), script);
  EXPECT_EQ(source.program(), "powershell.exe");
}

TEST(OmniRigScript, Base64OfUtf16) {
  // Known values: PowerShell's own encoding of these texts.
  EXPECT_EQ(encode_powershell_command(""), "");
  // "a" is the UTF-16LE bytes 61 00, which encode to "YQA=".
  EXPECT_EQ(encode_powershell_command("a"), "YQA=");
  EXPECT_EQ(encode_powershell_command("ab"), "YQBiAA==");
  EXPECT_EQ(encode_powershell_command("abc"), "YQBiAGMA");
  EXPECT_EQ(encode_powershell_command("\xC3\xA9"), "6QA=");            // U+00E9
  // A code point above U+FFFF becomes two UTF-16 units before encoding.
  EXPECT_EQ(encode_powershell_command("\xF0\x9F\x93\xBB"), "Pdj73A==");  // U+1F4FB as a surrogate pair
  const std::string mixed = "Rig \xC3\xA9 \xF0\x9F\x93\xBB end";
  EXPECT_EQ(decode_base64_utf16le(encode_powershell_command(mixed)), mixed);
}

// Fails the current test when the line does not parse as a reading. It still returns an empty
// reading so that later checks run and report as well.
RigReading reading_of(std::string_view line) {
  const OmniRigLine parsed = parse_omnirig_line(line);
  const auto* r = std::get_if<OmniRigReading>(&parsed);
  EXPECT_TRUE(r) << line;
  return r ? r->reading : RigReading{};
}

TEST(OmniRigLine, ControlLinesAndIgnoredLines) {
  // Surrounding spaces, tabs and the carriage return are ignored for control lines. The loop below
  // shows that anything else must match exactly: a longer tag, an extra field, lowercase "or", or
  // fewer than six fields after "OR" are all ignored.
  EXPECT_TRUE(std::holds_alternative<OmniRigReadFailed>(parse_omnirig_line(" \tERR|READ \r")));
  EXPECT_TRUE(std::holds_alternative<OmniRigNotInstalled>(parse_omnirig_line("ERR|NOOMNIRIG")));
  for (const char* line : {"ERR|READX", "ERR|READ|", "OR", "", "or|14074000|1|4|x|0|y", "OR|1|2|3|4|5",
                           "Exception calling ..."}) {
    EXPECT_TRUE(std::holds_alternative<OmniRigIgnored>(parse_omnirig_line(line))) << line;
  }
}

TEST(OmniRigLine, SixFieldsOnline) {
  // With only the six basic fields, the VFO frequencies, VFOs and split stay unset, and split is
  // unknown.
  const RigReading r = reading_of("OR|14074000|33554432|4|On-line|2097152|IC-7300");
  EXPECT_EQ(r.freq_hz, 14074000u);
  EXPECT_EQ(r.mode, "USB");
  EXPECT_EQ(r.transmitting, Tristate::no);
  EXPECT_EQ(r.rig_status, "On-line");
  EXPECT_EQ(r.rig_type, "IC-7300");
  EXPECT_FALSE(r.freq_a_hz);
  EXPECT_FALSE(r.freq_b_hz);
  EXPECT_FALSE(r.rx_vfo);
  EXPECT_FALSE(r.tx_vfo);
  EXPECT_EQ(r.split, Tristate::unknown);
  EXPECT_FALSE(r.keep_alive);
}

TEST(OmniRigLine, NotOnlineKeepsOnlyTheTexts) {
  // With 3 in the third field instead of 4, every numeric field is dropped. Only the status and
  // the trimmed rig type survive.
  const RigReading r = reading_of("OR|14074000|33554432|3|Rig is not responding|4194304| FT-991 |14074000|14080000|256|32768");
  RigReading expected;
  expected.rig_status = "Rig is not responding";
  expected.rig_type = "FT-991";
  EXPECT_EQ(r, expected);
}

TEST(OmniRigLine, NumericFields) {
  struct {
    const char* mode;
    std::optional<std::string> name;
  } modes[] = {{"0", std::nullopt}, {"3", std::nullopt}, {"4194304", std::nullopt}, {"8388608", "CW-U"},
               {"1073741824", "FM"}, {"+268435456", "DIG-L"}, {"x", std::nullopt}};
  for (const auto& m : modes) {
    EXPECT_EQ(reading_of(std::string("OR|7074000|") + m.mode + "|4|On-line|0|rig").mode, m.name) << m.mode;
  }
  struct {
    const char* freq;
    std::optional<std::uint64_t> hz;
  } freqs[] = {{"0", std::nullopt},           {"-5", std::nullopt},      {"+7074000", 7074000},
               {" 7074000 ", 7074000},        {"", std::nullopt},         {"7 074 000", std::nullopt},
               {"99999999999999999999", std::nullopt}, {"9223372036854775807", 9223372036854775807u}};
  for (const auto& f : freqs) {
    const RigReading r = reading_of(std::string("OR|") + f.freq + "|0|4|On-line|0|rig|" + f.freq + "|" + f.freq);
    EXPECT_EQ(r.freq_hz, f.hz) << f.freq;
    EXPECT_EQ(r.freq_a_hz, f.hz) << f.freq;
    EXPECT_EQ(r.freq_b_hz, f.hz) << f.freq;
  }
  struct {
    const char* tx;
    Tristate t;
  } txs[] = {{"4194304", Tristate::yes}, {"2097152", Tristate::no}, {"0", Tristate::unknown}, {"", Tristate::unknown}};
  for (const auto& t : txs) {
    EXPECT_EQ(reading_of(std::string("OR|7074000|0|4|On-line|") + t.tx + "|rig").transmitting, t.t) << t.tx;
  }
}

TEST(OmniRigLine, VfoAndSplit) {
  struct {
    const char* vfo;
    const char* split;
    std::optional<Vfo> rx;
    std::optional<Vfo> tx;
    Tristate s;
  } cases[] = {
      {"256", "", Vfo::A, Vfo::B, Tristate::yes},
      {"128", "32768", Vfo::A, Vfo::A, Tristate::yes},
      {"128", "65536", Vfo::A, Vfo::A, Tristate::no},
      {"", "32768", std::nullopt, std::nullopt, Tristate::yes},
      {"", "", std::nullopt, std::nullopt, Tristate::unknown},
      {"512", "0", Vfo::B, Vfo::A, Tristate::yes},
      {"1024", "", Vfo::B, Vfo::B, Tristate::no},
      {"2048", "", Vfo::A, Vfo::A, Tristate::no},
      {"4096", "", Vfo::B, Vfo::B, Tristate::no},
      {"384", "", std::nullopt, std::nullopt, Tristate::unknown},  // two bits
      {"64", "", std::nullopt, std::nullopt, Tristate::unknown},   // not in the table
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.vfo) + " / " + c.split);
    const RigReading r =
        reading_of(std::string("OR|7074000|0|4|On-line|0|rig|7074000|7080000|") + c.vfo + "|" + c.split);
    EXPECT_EQ(r.rx_vfo, c.rx);
    EXPECT_EQ(r.tx_vfo, c.tx);
    EXPECT_EQ(r.split, c.s);
  }
  // Nine fields: the VFO still counts; fields past the tenth are not looked at.
  EXPECT_EQ(reading_of("OR|7074000|0|4|On-line|0|rig|1|2|256").split, Tristate::yes);
  EXPECT_EQ(reading_of("OR|7074000|0|4|On-line|0|rig|1|2|128|0|ERR|x|y").split, Tristate::no);
}

TEST(OmniRigLine, NumberFieldNeedsOnlineAndAPositiveInteger) {
  const std::vector<std::string_view> fields = {"1", "2", "3", "4", "5", "6", " 14074000 ", "-1"};
  // The index picks " 14074000 " here and trims it. Index 8 names the negative entry and 9 lies
  // past the end, so both give nothing. A false second argument gives nothing even for a good
  // number.
  EXPECT_EQ(omnirig_number_field(fields, 7, true), 14074000u);
  EXPECT_FALSE(omnirig_number_field(fields, 7, false));
  EXPECT_FALSE(omnirig_number_field(fields, 8, true));
  EXPECT_FALSE(omnirig_number_field(fields, 9, true));
}

}  // namespace
}  // namespace harnwick
