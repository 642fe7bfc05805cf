// Many page calls at once against the Core with the program's own hotspot family: every call is
// answered once, nothing deadlocks, and afterwards every family runs from the last saved
// settings. Also built with ThreadSanitizer (scripts/test-tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "core_harness.h"
#include "settings/settings_file.h"

namespace harnwick {
namespace {

std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(CoreStress, EightThreadsOfSavesRestartsSnapshotsAndDemoSwitches) {
  std::thread([] {}).join();  // a sanitizer's own helper thread starts with the first thread
  const std::size_t threads_before = thread_count();
  std::atomic<int> unanswered{0};
  std::atomic<int> failed{0};
  std::vector<Settings> last_copies;
  std::string final_file_settings;
  {
    auto log = std::make_shared<FamilyLog>();
    CoreDeps deps = CoreDeps::production();
    auto real_start = deps.start_hotspots;
    deps.start_hotspots = [log, real_start](const Settings& copy, HotspotUpdateCallback cb) {
      log->add("start hotspots", &copy);
      return real_start(copy, std::move(cb));
    };
    CoreHarness h(R"({"hotspots":[{"id":"a","name":"A","host":"192.0.2.1","enabled":false}]})", deps);

    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        std::mt19937 rng(static_cast<unsigned>(t) * 7919u + 1u);
        for (int i = 0; i < 24; ++i) {
          std::string command;
          std::string args = "{}";
          switch (rng() % 7) {
            case 0:
              command = "save_hotspot";
              args = R"({"hotspot":{"id":"h)" + std::to_string(rng() % 3) + R"(","name":"T)" + std::to_string(t) +
                     R"(","host":"192.0.2.)" + std::to_string(i + 1) + R"(","enabled":false}})";
              break;
            case 1:
              command = "save_udp";
              args = (rng() % 2) ? R"({"host":"127.0.0.1","port":2237})" : R"({"host":null})";
              break;
            case 2: command = "retry_now"; break;
            case 3: command = "set_demo"; args = (rng() % 2) ? R"({"demo":true})" : R"({"demo":false})"; break;
            case 4: command = "save_callsign"; args = R"({"call":"GM)" + std::to_string(t) + R"(QXZ"})"; break;
            case 5: command = "remove_radio"; args = R"({"id":"none"})"; break;
            default: command = "get_state"; break;
          }
          FakeAnswer a = h.call(command, args);
          if (a.answers != 1) ++unanswered;
          if (!a.outcome.ok && command != "remove_radio") ++failed;
        }
      });
    }
    for (auto& t : threads) t.join();
    auto copies = log->hotspot_copies();
    ASSERT_FALSE(copies.empty());
    last_copies.push_back(copies.back());
    last_copies.push_back(Settings::load(h.settings_path).settings);
    // The running hotspot family matches the last settings: in demo mode with every stored
    // hotspot disabled the two demo hotspots run, else none.
    FakeAnswer state = h.call("get_state");
    const bool demo = last_copies[1].demo;
    EXPECT_EQ(state.outcome.text.find("demo-dmr") != std::string::npos, demo) << state.outcome.text;
  }
  EXPECT_EQ(unanswered.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(last_copies[0], last_copies[1]);
  EXPECT_EQ(thread_count(), threads_before);  // pools, workers and tickers all ended
}

}  // namespace
}  // namespace harnwick
