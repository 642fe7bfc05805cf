// A Core built with stand-in worker families that record every start and stop, registered with
// a fake shell whose page calls go through the real dispatcher.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/core.h"
#include "fake_shell.h"
#include "scoped_env.h"
#include "test_files.h"

namespace harnwick {

// What the stand-in families saw, in order; thread-safe.
class FamilyLog {
 public:
  void add(std::string line, const Settings* copy = nullptr);
  std::vector<std::string> lines() const;
  // The settings copies handed to the hotspot starter, in order.
  std::vector<Settings> hotspot_copies() const;
  // The settings copies handed to each family starter (one entry per start of any family).
  std::vector<Settings> copies() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::vector<Settings> hotspot_copies_;
  std::vector<Settings> copies_;
};

// Starters that log "start hotspots", "stop hotspots", "start radios" ... The hotspot family gets
// one engine per enabled hotspot (no threads: each view shows "connecting"); the other four show
// their default views. Key pair and installation are stand-ins that log and succeed.
CoreDeps recording_deps(std::shared_ptr<FamilyLog> log);

// settings.json becomes a folder with a file in it: every write fails with EISDIR.
void make_settings_unwritable(const std::filesystem::path& settings_path);
// Puts a writable settings.json back (the folder goes; the next save writes the file).
void make_settings_writable(const std::filesystem::path& settings_path);

// A web site fetcher for tests: answers every request with `answer` (a body or an error).
class CannedHttpGet : public HttpGet {
 public:
  explicit CannedHttpGet(Result<std::string> answer) : answer_(std::move(answer)) {}
  Result<std::string> get(std::string_view) const override { return answer_; }

 private:
  Result<std::string> answer_;
};

// The dispatcher's context for tests: no link opener, no ping program and no web site reachable.
CommandContext offline_context(const ShellServices& shell, const std::filesystem::path& scratch);

struct CoreHarness {
  explicit CoreHarness(std::string_view settings_text = {}, CoreDeps deps = {});
  // With the dependencies made from the fake shell's application handle (for example
  // CoreDeps::production, whose families publish their events through it).
  CoreHarness(std::string_view settings_text, const std::function<CoreDeps(const AppHandle&)>& make_deps);
  ~CoreHarness();

  // One page call through the dispatcher and the fake shell.
  FakeAnswer call(std::string_view command, std::string_view args_json = "{}");

  TempDir dir{"core"};
  ScopedEnv profile;  // USERPROFILE: the default key folder
  std::filesystem::path settings_path;
  std::shared_ptr<FamilyLog> log = std::make_shared<FamilyLog>();
  FakeShell shell;
  std::shared_ptr<Core> core;
  Dispatcher dispatch;

 private:
  void start(std::string_view settings_text, CoreDeps deps);
};

}  // namespace harnwick
