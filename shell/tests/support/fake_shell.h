// An in-memory desktop shell for tests: real task pools, a state registry, an event sink that
// records every event, and page calls made with JSON text that wait for their one answer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_services.h"

namespace harnwick {

// Readable test failures: "ok <json>" or "error <text>".
void PrintTo(const CallOutcome& o, std::ostream* os);

struct RecordedEvent {
  std::string name;
  std::string item;
  std::string payload;
};

// Records every event, replacing none; thread-safe.
class RecordingSink : public EventSink {
 public:
  void emit(std::string_view event, std::string_view item, std::string payload_json) override;
  std::vector<RecordedEvent> events() const;
  std::vector<RecordedEvent> named(std::string_view name) const;
  // Waits (hang guard `limit`) until an event of that name has arrived; true when one has.
  bool wait_for(std::string_view name, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<RecordedEvent> events_;
};

// The answer of one call made through the fake shell, and how many times it was answered.
struct FakeAnswer {
  CallOutcome outcome;
  int answers = 0;
};

class FakeShell {
 public:
  explicit FakeShell(std::size_t command_threads = 4);
  ~FakeShell();  // stops both pools
  FakeShell(const FakeShell&) = delete;
  FakeShell& operator=(const FakeShell&) = delete;

  const ShellServices& services() const { return services_; }
  RecordingSink& sink() { return *sink_; }

  // Hands the call to `dispatch` as the real shell does (the not-found answer when it declines)
  // and waits for the answer (hang guard: 60 s, then a failure "no answer"). `args_json` is the
  // argument object's JSON text; "" sends no argument object.
  FakeAnswer call(const Dispatcher& dispatch, std::string_view command, std::string_view args_json = "{}");
  FakeAnswer call(const Dispatcher& dispatch, std::string_view command, CallArgs args);

  // Stops both pools now (as the shell does at exit).
  void stop_pools();

 private:
  std::shared_ptr<RecordingSink> sink_;
  std::shared_ptr<ThreadPool> commands_;
  std::shared_ptr<ThreadPool> blocking_;
  ShellServices services_;
};

}  // namespace harnwick
