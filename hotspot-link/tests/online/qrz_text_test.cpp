#include "hotspot-link/online/qrz_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace harnwick {
namespace {

TEST(NormalizeCallsign, PicksTheCallsignQrzKnows) {
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"  gm4qxz/p \t", "GM4QXZ"},
      {"GM4QXZ-7", "GM4QXZ"},
      {"M7QZX", "M7QZX"},
      {"EA8/GM4QXZ/P", "GM4QXZ"},
      {"G4ABC/EA8ABC", "EA8ABC"},  // equal length: the last part
      {"\u00a0dl1abc\u3000", "DL1ABC"},  // Unicode white space trimmed
      {"GM4QXZ-7/P", std::nullopt},  // the SSID is not at the end, "7/P" is no number
      {"GM4QXZ/P-12", "GM4QXZ"},
      {"/", std::nullopt},
      {"QRZ", std::nullopt},          // no digit
      {"GM4QXZ-", std::nullopt},      // "-" stays, so no part passes
      {"GM4QXZ-A", std::nullopt},
      {"", std::nullopt},
      {"AB1", "AB1"},                 // 3 characters
      {"AB", std::nullopt},
      {"ABCDEFGHI1", "ABCDEFGHI1"},   // 10 characters
      {"ABCDEFGHIJ1", std::nullopt},  // 11
      {"DL\u00c41ABC", std::nullopt}, // a non-ASCII letter
      {"12345", std::nullopt},        // no letter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_callsign(c.text), c.want) << '"' << c.text << '"';
  }
}

TEST(XmlText, FindsTheExactElementAndTrimsIt) {
  const std::string xml =
      "<Callsign><fname> Ann </fname><name>Smith</name><addr2></addr2></Callsign>";
  EXPECT_EQ(xml_text(xml, "name"), "Smith");  // not the "fname" element
  EXPECT_EQ(xml_text(xml, "fname"), "Ann");
  EXPECT_EQ(xml_text(xml, "addr2"), "");
  EXPECT_EQ(xml_text(xml, "grid"), std::nullopt);
  EXPECT_EQ(xml_text("<Key>abc", "Key"), std::nullopt);              // never closed
  EXPECT_EQ(xml_text("<Key a=\"1\">abc</Key>", "Key"), std::nullopt);  // attributes
  EXPECT_EQ(xml_text("<key>abc</key>", "Key"), std::nullopt);          // case-sensitive
  EXPECT_EQ(xml_text("<a>1</a><a>2</a>", "a"), "1");
}

TEST(XmlText, DecodesReferencesInOnePass) {
  struct Case {
    const char* inner;
    const char* want;
  };
  const Case cases[] = {
      {"O&apos;Brien &amp; Sons", "O'Brien & Sons"},
      {"&lt;b&gt; &quot;x&quot;", "<b> \"x\""},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&#+65;&#x+44;", "AD"},
      {"&#233;&#x1F600;", "\u00e9\U0001F600"},
      {"&#1234567;", "&#1234567;"},    // a name of 8 bytes is too long
      {"&#xD800;", "&#xD800;"},        // a surrogate
      {"&#x110000;", "&#x110000;"},    // beyond Unicode
      {"&nbsp;", "&nbsp;"},            // not one of the five
      {"&AMP;", "&AMP;"},              // names are case-sensitive
      {"&;", "&;"},
      {"&#;&#+;&#x;", "&#;&#+;&#x;"},
      {"&#-5;&#1a;", "&#-5;&#1a;"},
      {"a & b", "a & b"},              // no ";" at all
      {"&amp;lt;", "&lt;"},            // decoded text is not read again
      {"&&amp;", "&&"},                // the first "&" is kept, decoding goes on after it
      {"x &amp", "x &amp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xml_text(std::string("<v>") + c.inner + "</v>", "v"), c.want) << c.inner;
  }
}

TEST(PercentEncode, KeepsOnlyUnreservedBytes) {
  EXPECT_EQ(percent_encode("a b&c/d"), "a%20b%26c%2Fd");
  EXPECT_EQ(percent_encode("\u00e9"), "%C3%A9");
  EXPECT_EQ(percent_encode("-._~AZaz09"), "-._~AZaz09");
  EXPECT_EQ(percent_encode("p;+%=?#"), "p%3B%2B%25%3D%3F%23");
  EXPECT_EQ(percent_encode(std::string("\0\xff", 2)), "%00%FF");
}

}  // namespace
}  // namespace harnwick
