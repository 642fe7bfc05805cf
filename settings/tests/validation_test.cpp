/*
 * Checks the settings validators at their limits, case by case. Each case starts from a valid
 * record, changes one field, and expects either no message or that field's exact message. Where
 * several fields are bad at once, the tests pin which message comes back, which fixes the order
 * the checks run in. The retain helpers are checked to drop every record whose id matches exactly
 * and to keep the rest in order.
 */
#include "settings/validation.h"

#include <gtest/gtest.h>

namespace harnwick {
namespace {

// A hotspot that passes every check; each case below alters one field of it.
HotspotConfig good_hotspot() { return {"hs", "Hotspot", "192.168.1.50", "pi-star", std::nullopt, true}; }

// No message means valid, and msg wraps an expected message, so both sides compare as optional
// strings.
std::optional<std::string> ok() { return std::nullopt; }
std::optional<std::string> msg(std::string_view m) { return std::string(m); }

TEST(ValidateHotspot, NameComesFirstAndBlankNamesFail) {
  EXPECT_EQ(validate_hotspot(good_hotspot()), ok());
  // Every field is bad here, yet only the name's message comes back. A name of whitespace alone,
  // multibyte included, counts as blank.
  HotspotConfig h{"", " \t\xE3\x80\x80", "[bad host]", "-bad", 0, false};
  EXPECT_EQ(validate_hotspot(h), msg(kHotspotNameMessage));
  h.name = "";
  EXPECT_EQ(validate_hotspot(h), msg(kHotspotNameMessage));
  // Spaces around a real name are accepted, so the next check, the host, is the one that reports.
  h.name = " x ";
  EXPECT_EQ(validate_hotspot(h), msg(kHotspotHostMessage));  // then the host
  EXPECT_EQ(kHotspotHostMessage,
            "The address must be an IP address or host name, such as 192.168.1.50 or pi-star.local.");
}

TEST(ValidateHotspot, HostBoundaries) {
  struct Case {
    std::string host;
    bool passes;
  };
  // Hosts take 1 to 253 characters of letters in either case, digits, hyphen, underscore, dots and
  // colons. A leading hyphen fails, and nothing is trimmed, so a leading space fails.
  const Case cases[] = {
      {std::string(253, 'a'), true},
      {std::string(254, 'a'), false},
      {"", false},
      {"a", true},
      {"-pi", false},
      {"pi-", true},
      {"pi_star.local", true},
      {"fe80::1", true},
      {"10.0.0.1", true},
      {"Pi-Star", true},
      {"pi star", false},
      {"[::1]", false},
      {"host/x", false},
      {"user@host", false},
      {" pi", false},         // checked as it stands
      {"caf\xC3\xA9", false},  // non-ASCII letter
      {"-oProxyCommand=x", false},
      {"a;b", false},
  };
  // Only the host differs from the baseline, so any failure must carry the host message; streaming
  // the host names the failing case.
  for (const auto& c : cases) {
    HotspotConfig h = good_hotspot();
    h.host = c.host;
    EXPECT_EQ(validate_hotspot(h), c.passes ? ok() : msg(kHotspotHostMessage)) << c.host;
  }
}

TEST(ValidateHotspot, UserBoundaries) {
  struct Case {
    std::string user;
    bool passes;
  };
  // Users take 1 to 32 of letters, digits, dot, underscore and hyphen, and may not start with a
  // hyphen.
  const Case cases[] = {
      {"pi-star", true},  {std::string(32, 'u'), true}, {std::string(33, 'u'), false},
      {"", false},        {"-pi", false},               {"pi-", true},
      {"p.i_9", true},    {"pi star", false},           {"pi:star", false},
      {"\xC3\xA9", false}, {"pi\n", false},
  };
  for (const auto& c : cases) {
    HotspotConfig h = good_hotspot();
    h.user = c.user;
    EXPECT_EQ(validate_hotspot(h), c.passes ? ok() : msg(kHotspotUserMessage)) << c.user;
  }
  EXPECT_FALSE(has_bad_user_char("abc-XYZ_0.9"));
  EXPECT_TRUE(has_bad_user_char("a/b"));
  // An empty user has no bad character; its rejection comes from the separate emptiness check seen
  // in the cases above.
  EXPECT_FALSE(has_bad_user_char(""));
}

TEST(ValidateHotspot, PortBoundariesAndIgnoredFields) {
  HotspotConfig h = good_hotspot();
  // An unset port and every value from 1 to 65535 pass; only 0 is rejected.
  for (std::optional<std::uint16_t> port : {std::optional<std::uint16_t>{}, std::optional<std::uint16_t>{1},
                                            std::optional<std::uint16_t>{22}, std::optional<std::uint16_t>{65535}}) {
    h.port = port;
    EXPECT_EQ(validate_hotspot(h), ok());
  }
  h.port = 0;
  EXPECT_EQ(validate_hotspot(h), msg(kHotspotPortMessage));
  h = good_hotspot();
  // Id and enabled are not validated: an empty id on a disabled hotspot still passes.
  h.id = "";
  h.enabled = false;
  EXPECT_EQ(validate_hotspot(h), ok());
}

TEST(ValidateRadio, NameThenSourceBoundaries) {
  // An empty id passes, and a UDP source needs a port of at least 1024.
  RadioConfig r{"", "Radio", RadioSourceConfig::udp(1024), false};
  EXPECT_EQ(validate_radio(r), ok());
  r.source = RadioSourceConfig::udp(65535);
  EXPECT_EQ(validate_radio(r), ok());
  r.source = RadioSourceConfig::udp(1023);
  EXPECT_EQ(validate_radio(r), msg(kUdpPortMessage));
  r.source = RadioSourceConfig::udp(0);
  EXPECT_EQ(validate_radio(r), msg(kUdpPortMessage));
  for (std::uint8_t rig : {1, 2}) {
    r.source = RadioSourceConfig::omnirig(rig);
    EXPECT_EQ(validate_radio(r), ok());
  }
  for (std::uint8_t rig : {0, 3, 255}) {
    r.source = RadioSourceConfig::omnirig(rig);
    EXPECT_EQ(validate_radio(r), msg(kOmnirigRigMessage));
  }
  // The last loop left rig 255 in place, so both name and source are bad here. The name's message
  // coming back shows the name is checked first, and a name of whitespace alone counts as blank.
  r.name = "\xC2\xA0 ";
  EXPECT_EQ(validate_radio(r), msg(kRadioNameMessage));
}

TEST(ValidateUdp, DottedIpv4OnlyThenPort) {
  struct Case {
    const char* host;
    bool passes;
  };
  // Only four dotted decimal octets of 0 to 255 pass, with no leading zeros (a lone 0 is fine),
  // and with no name, port, prefix or sign. Surrounding whitespace is trimmed first.
  const Case cases[] = {
      {"0.0.0.0", true},        {"127.0.0.1", true},       {" 127.0.0.1\t", true},
      {"255.255.255.255", true}, {"239.255.0.1", true},    {"1.2.3", false},
      {"1.2.3.4.5", false},     {"256.1.1.1", false},      {"01.2.3.4", false},
      {"1.2.3.00", false},      {"1.2.3.0", true},         {"localhost", false},
      {"", false},              {"1..2.3", false},         {"1.2.3.4.", false},
      {".1.2.3.4", false},      {"+1.2.3.4", false},       {"1.2.3.4:2237", false},
      {"1.2. 3.4", false},      {"1000.1.1.1", false},     {"1.2.3.4/24", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validate_udp(UdpConfig{c.host, 2237}), c.passes ? ok() : msg(kUdpHostMessage)) << c.host;
  }
  EXPECT_EQ(validate_udp(UdpConfig{"127.0.0.1", 1024}), ok());
  EXPECT_EQ(validate_udp(UdpConfig{"127.0.0.1", 1023}), msg(kUdpPortMessage));
  EXPECT_EQ(validate_udp(UdpConfig{"localhost", 80}), msg(kUdpHostMessage));  // host first
}

TEST(ValidateFtm400, PortLengthControlsAndSpeeds) {
  struct Case {
    std::string port;
    bool passes;
  };
  // These show that the port limit counts bytes, not characters: 32 characters of two bytes each
  // exactly reach the 64-byte cap.
  std::string two_byte_32, two_byte_33;
  for (int i = 0; i < 32; ++i) two_byte_32 += "\xC3\xA9";
  two_byte_33 = two_byte_32 + "\xC3\xA9";
  const Case cases[] = {
      {"COM3", true},
      {"/dev/ttyUSB0", true},
      {std::string(64, 'x'), true},
      {std::string(65, 'x'), false},
      {"  " + std::string(64, 'x') + "  ", true},  // length counted after trimming
      {two_byte_32, true},                       // 64 bytes
      {two_byte_33, false},                      // 66 bytes
      {"", false},
      {"   ", false},
      {"CO\tM3", false},
      {std::string("COM\x7F"), false},
      {"COM\xC2\x85" "3", false},                // U+0085 inside (a C1 control)
      {"COM\xC2\x9F", false},                    // U+009F at the end
      {"COM\xC2\xA0" "3", true},                 // U+00A0 is not a control character
  };
  // Besides length, any ASCII or C1 control character fails, DEL included, wherever it sits in the
  // port.
  for (const auto& c : cases) {
    EXPECT_EQ(validate_ftm400(FtmConfig{c.port, 9600}), c.passes ? ok() : msg(kFtmPortMessage)) << c.port;
  }
  // Only these eight rates pass; nearby values such as 9601 or 14400 fail.
  for (std::uint32_t baud : {1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u}) {
    EXPECT_EQ(validate_ftm400(FtmConfig{"COM3", baud}), ok()) << baud;
  }
  for (std::uint32_t baud : {0u, 300u, 14400u, 9601u, 230400u}) {
    EXPECT_EQ(validate_ftm400(FtmConfig{"COM3", baud}), msg(kFtmBaudMessage)) << baud;
  }
  // The port first, in the words of a Linux desktop.
  EXPECT_EQ(validate_ftm400(FtmConfig{"", 300}), msg("Choose the radio's serial port, for example /dev/ttyUSB0."));
}

TEST(ValidateMeshcore, HostThenPortBoundaries) {
  struct Case {
    std::string host;
    std::uint16_t port;
    std::optional<std::string> want;
  };
  // 250 letters plus ".io" make a 253-character name, the longest accepted; one more character
  // fails.
  const std::string name253 = std::string(250, 'a') + ".io";
  // Unlike hotspots, an underscore fails here, and a dotted quad out of range is taken as a name.
  // Blank hosts get their own message, even when the port is 0 as well.
  const Case cases[] = {
      {"192.168.1.60", 5000, ok()},
      {"meshcore-radio", 5000, ok()},
      {"10.0.0.256", 1, ok()},  // not an address, but a plain name
      {" \t192.168.1.60\xC2\xA0", 65535, ok()},
      {"radio-", 5000, ok()},
      {name253, 5000, ok()},
      {"   ", 5000, msg(kMeshHostEmptyMessage)},
      {"", 0, msg(kMeshHostEmptyMessage)},
      {"-radio", 5000, msg(kMeshHostMessage)},
      {"mesh radio", 5000, msg(kMeshHostMessage)},
      {"radio_1", 5000, msg(kMeshHostMessage)},
      {"[::1]", 5000, msg(kMeshHostMessage)},
      {"r\xC3\xA4" "dio", 5000, msg(kMeshHostMessage)},
      {name253 + "x", 5000, msg(kMeshHostMessage)},
      {"-radio", 0, msg(kMeshHostMessage)},
      {"192.168.1.60", 0, msg(kMeshPortMessage)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validate_meshcore(MeshConfig{c.host, c.port, true}), c.want) << c.host << " port " << c.port;
  }
}

// Matching is exact on the id: a different case or a leading space removes nothing, while "a"
// removes both records that carry it and keeps 2 and 4 in order.
TEST(Retain, RemovesEveryExactMatchAndKeepsOrder) {
  std::vector<HotspotConfig> hs{{"a", "1", "h", "u", {}, true},
                                {"b", "2", "h", "u", {}, true},
                                {"a", "3", "h", "u", {}, true},
                                {"c", "4", "h", "u", {}, true}};
  retain_other_hotspots(hs, "A");
  EXPECT_EQ(hs.size(), 4u);
  retain_other_hotspots(hs, " a");
  EXPECT_EQ(hs.size(), 4u);
  retain_other_hotspots(hs, "a");
  ASSERT_EQ(hs.size(), 2u);
  EXPECT_EQ(hs[0].name, "2");
  EXPECT_EQ(hs[1].name, "4");

  std::vector<RadioConfig> rs{{"", "x", RadioSourceConfig::omnirig(1), true},
                              {"r", "y", RadioSourceConfig::udp(2237), true},
                              {"", "z", RadioSourceConfig::omnirig(2), true}};
  retain_other_radios(rs, "R");
  EXPECT_EQ(rs.size(), 3u);
  // An empty id is matched like any other, which removes both omnirig radios.
  retain_other_radios(rs, "");
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].name, "y");
}

}  // namespace
}  // namespace harnwick
