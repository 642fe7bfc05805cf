#include "hotspot-link/ftm400/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harnwick {
namespace {

std::vector<std::string> feed_all(LineSplitter& s, const std::vector<std::string>& chunks) {
  std::vector<std::string> lines;
  for (const std::string& c : chunks) s.feed(c, [&](std::string line) { lines.push_back(std::move(line)); });
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineSplitter, LineEndsAndChunkBoundaries) {
  struct Case {
    std::vector<std::string> chunks;
    Lines lines;
    std::size_t pending;
  };
  const Case cases[] = {
      {{"a\r\nb\r\n"}, {"a", "b"}, 0},
      {{"a\rb\nc\n\r"}, {"a", "b", "c"}, 0},
      {{"\r\n\r\n\n"}, {}, 0},                       // empty lines are never delivered
      {{"$GPG", "GA,1\r", "\nAB1>X:>hi"}, {"$GPGGA,1"}, 9},  // the tail waits for its line end
      {{"caf\xC3", "\xA9\r\n"}, {"caf\xC3\xA9"}, 0},  // a character split between chunks
      {{"bad \xFF\xC3 end\n"}, {"bad \xEF\xBF\xBD\xEF\xBF\xBD end"}, 0},
      {{"  \n"}, {"  "}, 0},                          // blanks are a line; the state ignores it
  };
  for (const Case& c : cases) {
    LineSplitter s;
    EXPECT_EQ(feed_all(s, c.chunks), c.lines);
    EXPECT_EQ(s.pending(), c.pending);
  }
}

TEST(LineSplitter, ALongLineKeepsItsFirst512Bytes) {
  LineSplitter s;
  const std::string first(512, 'x');
  const Lines lines = feed_all(s, {first.substr(0, 300), first.substr(300) + std::string(88, 'y'), "\nnext\n"});
  EXPECT_EQ(lines, (Lines{first, "next"}));

  // Cut inside a character: the broken tail becomes one replacement character.
  LineSplitter t;
  const std::string cut = std::string(511, 'a') + "\xC3\xA9" + "\n";
  EXPECT_EQ(feed_all(t, {cut}), (Lines{std::string(511, 'a') + "\xEF\xBF\xBD"}));
}

TEST(LineSplitter, ClearDropsAPartialLine) {
  LineSplitter s;
  EXPECT_TRUE(feed_all(s, {"half a li"}).empty());
  s.clear();
  EXPECT_EQ(feed_all(s, {"ne\n"}), (Lines{"ne"}));
}

}  // namespace
}  // namespace harnwick
