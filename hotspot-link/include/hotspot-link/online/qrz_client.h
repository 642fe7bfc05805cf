// The QRZ XML client: logs in with the operator's QRZ account, looks callsigns up, and keeps the
// session key and a cache of recent answers.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "hotspot-link/online/http_get.h"
#include "hotspot-link/online/qrz_result.h"
#include "settings/records.h"

namespace harnwick {

// The address every request starts with.
inline constexpr std::string_view kQrzXmlBase = "https://xmldata.qrz.com/xml/current/";

// Thread-safe: any number of threads may call every method at once. The login, the session key
// and the cache each have their own mutex and no two are held together; requests to QRZ are
// made one at a time (under the session mutex), cached answers are served without waiting for
// them.
class QrzClient {
 public:
  using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

  // How long an answer stays fresh, in whole seconds since it was stored.
  static constexpr std::int64_t kFoundFreshS = 21600;
  static constexpr std::int64_t kNotFoundFreshS = 3600;
  static constexpr std::int64_t kErrorFreshS = 30;
  // Most callsigns the cache keeps: storing beyond it drops the stale entries, then the oldest.
  static constexpr std::size_t kCacheLimit = 1000;

  // `http` defaults to qrz_http_get(), `clock` to the steady clock (tests inject both).
  explicit QrzClient(std::optional<QrzCreds> creds, std::shared_ptr<const HttpGet> http = nullptr,
                     MonotonicClock clock = nullptr);

  // The answer for a callsign text as the page sent it; never fails (see QrzResult).
  QrzResult lookup(std::string_view call);
  // Logs in afresh with the stored login: Ok with an empty QrzInfo and no note, NotConfigured,
  // BadLogin or Error.
  QrzResult test_login();
  // Replaces the login, then forgets the session key, then empties the cache.
  void set_creds(std::optional<QrzCreds> creds);
  // The stored user name, or none.
  std::optional<std::string> user() const;

  // One login request. Success (none returned) stores the new session key in `session_key`;
  // otherwise the result to answer with. The caller holds the session lock.
  static std::optional<QrzResult> login(const HttpGet& http, std::optional<std::string>& session_key,
                                        const QrzCreds& creds);

  // The number of callsigns cached (for tests of the bound).
  std::size_t cached_count() const;

 private:
  struct CacheEntry {
    std::chrono::steady_clock::time_point stored;
    QrzResult answer;
  };

  QrzResult exchange(const QrzCreds& creds, const std::string& callsign);
  bool fresh(const CacheEntry& e, std::chrono::steady_clock::time_point now) const;
  void store(const std::string& callsign, const QrzResult& answer);

  std::shared_ptr<const HttpGet> http_;
  MonotonicClock clock_;

  mutable std::mutex login_mu_;
  std::optional<QrzCreds> creds_;  // guarded by login_mu_

  std::mutex session_mu_;
  std::optional<std::string> session_key_;  // guarded by session_mu_

  mutable std::mutex cache_mu_;
  std::map<std::string, CacheEntry> cache_;  // guarded by cache_mu_
};

}  // namespace harnwick
