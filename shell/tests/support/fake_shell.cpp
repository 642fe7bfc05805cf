/*
 * Implements the test shell: a sink that keeps every emitted event and wakes waiters, and a
 * FakeShell that wires real pools and a state registry into ShellServices. FakeShell also makes
 * page calls synchronous. call() parses the JSON arguments and hands the call to the dispatcher
 * with a Reply that counts each delivery. It answers not-found when the dispatcher declines, then
 * waits for the first answer.
 */
#include "fake_shell.h"

#include <gtest/gtest.h>

namespace harnwick {

void PrintTo(const CallOutcome& o, std::ostream* os) { *os << (o.ok ? "ok " : "error ") << o.text; }

void RecordingSink::emit(std::string_view event, std::string_view item, std::string payload_json) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(RecordedEvent{std::string(event), std::string(item), std::move(payload_json)});
  }
  // Notifying after the lock is released lets wait_for's predicate rescan events_ at once.
  arrived_.notify_all();
}

std::vector<RecordedEvent> RecordingSink::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<RecordedEvent> RecordingSink::named(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedEvent> out;
  for (const auto& e : events_) {
    if (e.name == name) out.push_back(e);
  }
  return out;
}

bool RecordingSink::wait_for(std::string_view name, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] {
    for (const auto& e : events_) {
      if (e.name == name) return true;
    }
    return false;
  });
}

FakeShell::FakeShell(std::size_t command_threads)
    : sink_(std::make_shared<RecordingSink>()),
      commands_(std::make_shared<ThreadPool>(command_threads, ThreadPool::Growth::Fixed)),
      blocking_(std::make_shared<ThreadPool>(0, ThreadPool::Growth::Grows)) {
  auto states = std::make_shared<StateRegistry>();
  services_ = ShellServices{AppHandle(sink_, states), states, commands_, blocking_, {}};
}

FakeShell::~FakeShell() { stop_pools(); }

void FakeShell::stop_pools() {
  commands_->shutdown();
  blocking_->shutdown();
}

FakeAnswer FakeShell::call(const Dispatcher& dispatch, std::string_view command, std::string_view args_json) {
  // Empty text means no argument object at all, unlike "{}", which sends an empty object.
  if (args_json.empty()) return call(dispatch, command, CallArgs::none());
  auto parsed = JsonValue::parse(args_json);
  if (!parsed) {
    ADD_FAILURE() << "bad test arguments: " << parsed.error();
    return {};
  }
  return call(dispatch, command, CallArgs::json(std::move(parsed).value()));
}

FakeAnswer FakeShell::call(const Dispatcher& dispatch, std::string_view command, CallArgs args) {
  struct Box {
    std::mutex mutex;
    std::condition_variable done;
    FakeAnswer answer;
  };
  auto box = std::make_shared<Box>();
  Reply reply([box](CallOutcome outcome) {
    {
      std::lock_guard lock(box->mutex);
      // Every delivery is counted, but only the first outcome is kept, so a test can see a call
      // that was answered twice.
      if (box->answer.answers++ == 0) box->answer.outcome = std::move(outcome);
    }
    box->done.notify_all();
  });
  const bool handled = dispatch(PageCall{std::string(command), std::move(args), reply});
  if (!handled) reply.reject(command_not_found_text(command));
  reply = Reply(nullptr);  // drop our own handle: only the dispatcher's may keep the call open
  std::unique_lock lock(box->mutex);
  if (!box->done.wait_for(lock, std::chrono::seconds(60), [&] { return box->answer.answers > 0; })) {
    ADD_FAILURE() << "no answer to " << command;
    // An answers count of 0 here tells a timeout apart from a real failure.
    return FakeAnswer{CallOutcome::failure("no answer"), 0};
  }
  return box->answer;
}

}  // namespace harnwick
