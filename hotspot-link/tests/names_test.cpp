#include "hotspot-link/names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace harnwick {
namespace {

struct NetworkCase {
  const char* address;
  std::optional<std::string> row;
  const char* name;
  std::optional<std::string> detail;
};

TEST(NetworkName, NamesTheNetworkFromAddressAndHostRow) {
  const NetworkCase cases[] = {
      // The local DMRGateway: the detail is the list name when a row came, else the address.
      {"127.0.0.1", std::nullopt, "DMRGateway", "127.0.0.1"},
      {" LocalHost ", std::nullopt, "DMRGateway", "LocalHost"},
      {"127.0.0.1", "DMRGateway_Local 0000 127.0.0.1 none 62031", "DMRGateway", "DMRGateway_Local"},
      // Another loopback address is not the gateway.
      {"127.0.0.2", std::nullopt, "127.0.0.2", std::nullopt},
      // BrandMeister by address, by row, by a BM_ list name in any case.
      {"4402.master.brandmeister.network", "BM_4402_Ireland 0000 4402.master.brandmeister.network x 62031",
       "BrandMeister", "BM_4402_Ireland"},
      {"4402.master.BrandMeister.network", std::nullopt, "BrandMeister", "4402.master.BrandMeister.network"},
      {"44.131.4.1", "bm_2341_United_Kingdom\t0000\t44.131.4.1\tpassw0rd\t62031", "BrandMeister",
       "bm_2341_United_Kingdom"},
      {"44.131.4.1", "BM_2341_UK 0000 44.131.4.1 pw 62031", "BrandMeister", "BM_2341_UK"},
      // A network word in the list name counts as much as one in the address.
      {"1.2.3.4", "FreeDMR_Ireland 0000 1.2.3.4 pw 62031", "FreeDMR", "FreeDMR_Ireland"},
      {"master.freedmr.uk", std::nullopt, "FreeDMR", "master.freedmr.uk"},
      {"FreeSTAR.example", std::nullopt, "FreeSTAR", "FreeSTAR.example"},
      {"tgif.network", std::nullopt, "TGIF", "tgif.network"},
      // Table order decides: "tgif" comes before "xlx".
      {"xlx.tgif.example", std::nullopt, "TGIF", "xlx.tgif.example"},
      {"1.2.3.4", "ADN_Europe 0000 1.2.3.4 pw 55555", "ADN Systems", "ADN_Europe"},
      {"eu.adn.systems", std::nullopt, "ADN Systems", "eu.adn.systems"},
      // "adn" counts only at the start of the list name.
      {"1.2.3.4", "MyADN_Server 0000 1.2.3.4 pw 55555", "MyADN Server", "MyADN_Server"},
      {"dmrplus.example", std::nullopt, "DMR+", "dmrplus.example"},
      {"1.2.3.4", "DMR+_IPSC2-Germany 0000 1.2.3.4 pw 55555", "DMR+", "DMR+_IPSC2-Germany"},
      {"xlx950.example", std::nullopt, "XLX", "xlx950.example"},
      // Unknown network: the row's name with blanks, the word as detail; no row: the address only.
      {"10.1.2.3", "My_Own_Master 0000 10.1.2.3 pw 62031", "My Own Master", "My_Own_Master"},
      {"  10.1.2.3  ", std::nullopt, "10.1.2.3", std::nullopt},
      // A row of blanks holds no host name.
      {"10.1.2.3", "   ", "10.1.2.3", std::nullopt},
      {"", std::nullopt, "", std::nullopt},
  };
  for (const NetworkCase& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " / " + c.row.value_or("<no row>"));
    const NetworkName got = network_name(c.address, c.row);
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(got.detail, c.detail);
  }
}

TEST(YsfRoom, ReadsTheRoomAfterTheFirstLinkPhrase) {
  struct Case {
    const char* line;
    std::optional<std::string> room;
  };
  const Case cases[] = {
      {"M: 2026-12-14 06:00:00.000 Linked to UK-Fusion.", "UK-Fusion"},
      {"M: 2026-12-14 06:00:00.000 LINKED TO \"America Link\" . . ", "America Link"},
      {"M: 2026-12-14 06:00:00.000 Automatic connection to 27406 Alabama", "27406 Alabama"},
      {"I: Connected to FCS00290", "FCS00290"},
      {"I: Connecting to ROOM-1...", "ROOM-1"},
      // The room keeps its own letters and case.
      {"Link to Café Ünïon.", "Café Ünïon"},
      // The first phrase that yields a room wins; an empty one passes to the next phrase.
      {"Connection to Room2 failed, linked to .", "Room2 failed, linked to"},
      // The phrases are tried in their own order, not in the order they stand in the line.
      {"Connecting to Alpha, connected to Beta", "Beta"},
      {"linked to .. .", std::nullopt},
      {"linked to \"\"", std::nullopt},
      {"Unlinked from UK-Fusion", std::nullopt},
      {"Link to X was DISCONNECTED", std::nullopt},
      {"Opening YSF network", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ysf_room_from_line(c.line), c.room);
  }
}

TEST(YsfRoom, NeverCutsARoomInsideACharacter) {
  // U+0130 lower-cases to two code points in Unicode; the room text must come from the line's
  // own bytes, whole.
  const std::string line = "M: x \xC4\xB0STANBUL linked to \xC4\xB0stanbul-Room";
  EXPECT_EQ(ysf_room_from_line(line), std::optional<std::string>("\xC4\xB0stanbul-Room"));
}

TEST(UnderscoresToSpaces, ReplacesEveryUnderscore) {
  EXPECT_EQ(underscores_to_spaces("BM_2341__UK_"), "BM 2341  UK ");
  EXPECT_EQ(underscores_to_spaces("No-Underscores here"), "No-Underscores here");
}

}  // namespace
}  // namespace harnwick
