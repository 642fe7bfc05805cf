/*
 * Looks up callsigns on the QRZ XML service and caches the answers. lookup normalizes the
 * callsign, copies the credentials under login_mu_ and checks the cache under cache_mu_. On a miss
 * it calls exchange, which holds session_mu_ while it logs in if needed and then queries. store
 * then records Ok, NotFound and Error answers. set_creds clears both the session key and the
 * cache, so nothing from earlier credentials is reused. Each method here takes its mutexes one at
 * a time.
 */
#include "hotspot-link/online/qrz_client.h"

#include <algorithm>

#include "common/text.h"
#include "hotspot-link/online/qrz_text.h"

namespace harnwick {
namespace {

constexpr std::string_view kAgent = "Harnwick";

// Fields are separated by ';' and every value is percent-encoded, so a ';' or '&' in a password
// cannot split the query.
std::string login_url(const QrzCreds& creds) {
  return std::string(kQrzXmlBase) + "?username=" + percent_encode(creds.username) +
         ";password=" + percent_encode(creds.password) + ";agent=" + std::string(kAgent);
}

std::string lookup_url(const std::string& session_key, const std::string& callsign) {
  return std::string(kQrzXmlBase) + "?s=" + percent_encode(session_key) +
         ";callsign=" + percent_encode(callsign);
}

std::string element_or_empty(std::string_view xml, std::string_view name) {
  return xml_text(xml, name).value_or(std::string());
}

QrzResult found(std::string_view body, const std::string& callsign) {
  QrzInfo info;
  info.call = element_or_empty(body, "call");
  // When the answer has no call element, the normalized callsign that was asked for is used.
  if (info.call.empty()) info.call = callsign;
  // Given and family names are joined and then trimmed, so a missing part leaves no stray space.
  info.name = std::string(trim(element_or_empty(body, "fname") + " " + element_or_empty(body, "name")));
  info.city = element_or_empty(body, "addr2");
  info.state = element_or_empty(body, "state");
  info.country = element_or_empty(body, "country");
  info.grid = element_or_empty(body, "grid");
  info.licence_class = element_or_empty(body, "class");
  std::optional<std::string> note;
  // The service's Message text is kept as a note only when the record has neither a name nor a
  // city.
  if (info.name.empty() && info.city.empty()) note = xml_text(body, "Message");
  return QrzResult::ok(std::move(info), std::move(note));
}

bool is_session_error(std::string_view lowered) {
  return lowered.find("session timeout") != std::string_view::npos ||
         lowered.find("invalid session") != std::string_view::npos;
}

}  // namespace

QrzClient::QrzClient(std::optional<QrzCreds> creds, std::shared_ptr<const HttpGet> http,
                     MonotonicClock clock)
    : http_(std::move(http)), clock_(std::move(clock)), creds_(std::move(creds)) {
  // Falls back to the process-wide qrz_http_get fetcher, wrapped with a no-op deleter because the
  // shared_ptr must not delete a static object.
  if (!http_) http_ = std::shared_ptr<const HttpGet>(&qrz_http_get(), [](const HttpGet*) {});
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

std::optional<std::string> QrzClient::user() const {
  std::lock_guard lock(login_mu_);
  if (!creds_) return std::nullopt;
  return creds_->username;
}

void QrzClient::set_creds(std::optional<QrzCreds> creds) {
  {
    std::lock_guard lock(login_mu_);
    creds_ = std::move(creds);
  }
  {
    std::lock_guard lock(session_mu_);
    session_key_.reset();
  }
  std::lock_guard lock(cache_mu_);
  cache_.clear();
}

std::size_t QrzClient::cached_count() const {
  std::lock_guard lock(cache_mu_);
  return cache_.size();
}

std::optional<QrzResult> QrzClient::login(const HttpGet& http, std::optional<std::string>& session_key,
                                          const QrzCreds& creds) {
  // Returns nullopt on success, after moving the key into session_key. A transport failure becomes
  // Error, while a body without Key becomes BadLogin, carrying the service's Error text when
  // present.
  Result<std::string> body = http.get(login_url(creds));
  if (!body) return QrzResult::error(body.error());
  if (auto key = xml_text(body.value(), "Key")) {
    session_key = std::move(*key);
    return std::nullopt;
  }
  if (auto error = xml_text(body.value(), "Error")) return QrzResult::bad_login(std::move(*error));
  return QrzResult::bad_login("QRZ gave no session key.");
}

QrzResult QrzClient::test_login() {
  std::optional<QrzCreds> creds;
  {
    std::lock_guard lock(login_mu_);
    creds = creds_;
  }
  if (!creds) return QrzResult::not_configured();
  // Holding session_mu_ keeps this login from interleaving with an exchange that reads or resets
  // the same key.
  std::lock_guard lock(session_mu_);
  if (auto failed = login(*http_, session_key_, *creds)) return std::move(*failed);
  // A successful test returns Ok with an empty QrzInfo; the new key stays in place for later
  // lookups.
  return QrzResult::ok(QrzInfo{});
}

bool QrzClient::fresh(const CacheEntry& e, std::chrono::steady_clock::time_point now) const {
  std::int64_t limit = 0;
  switch (e.answer.status) {
    case QrzStatus::Ok: limit = kFoundFreshS; break;
    case QrzStatus::NotFound: limit = kNotFoundFreshS; break;
    case QrzStatus::Error: limit = kErrorFreshS; break;
    // Any other status is never fresh, so it is never served from the cache.
    default: return false;
  }
  if (e.stored > now) return true;  // stored "in the future": the clock went back
  auto age_s = std::chrono::duration_cast<std::chrono::seconds>(now - e.stored).count();
  return age_s < limit;
}

QrzResult QrzClient::lookup(std::string_view call) {
  std::optional<std::string> callsign = normalize_callsign(call);
  if (!callsign) return QrzResult::skip();
  std::optional<QrzCreds> creds;
  {
    std::lock_guard lock(login_mu_);
    creds = creds_;
  }
  if (!creds) return QrzResult::not_configured();
  {
    std::lock_guard lock(cache_mu_);
    auto it = cache_.find(*callsign);
    // The cache lock is released before the network exchange, so two lookups of the same call can
    // both reach the service; the later store replaces the earlier entry.
    if (it != cache_.end() && fresh(it->second, clock_())) return it->second.answer;
  }
  QrzResult answer = exchange(*creds, *callsign);
  // Skip, NotConfigured and BadLogin are not cached, so a later lookup tries them again.
  if (answer.status == QrzStatus::Ok || answer.status == QrzStatus::NotFound ||
      answer.status == QrzStatus::Error) {
    store(*callsign, answer);
  }
  return answer;
}

QrzResult QrzClient::exchange(const QrzCreds& creds, const std::string& callsign) {
  std::lock_guard lock(session_mu_);
  // A session error drops the key. On the first attempt the loop logs in again and retries once;
  // on the second attempt it falls through and reports the error as not found or Error.
  for (int attempt = 1;; ++attempt) {
    if (!session_key_) {
      if (auto failed = login(*http_, session_key_, creds)) return std::move(*failed);
    }
    Result<std::string> body = http_->get(lookup_url(*session_key_, callsign));
    if (!body) return QrzResult::error(body.error());
    if (auto error = xml_text(body.value(), "Error")) {
      const std::string lowered = ascii_lowercase(*error);
      if (is_session_error(lowered)) {
        session_key_.reset();
        if (attempt == 1) continue;
      }
      if (lowered.find("not found") != std::string::npos) return QrzResult::not_found();
      return QrzResult::error(std::move(*error));
    }
    // An answer with no Error element and no Callsign element counts as not found.
    if (!xml_text(body.value(), "Callsign")) return QrzResult::not_found();
    return found(body.value(), callsign);
  }
}

void QrzClient::store(const std::string& callsign, const QrzResult& answer) {
  std::lock_guard lock(cache_mu_);
  const auto now = clock_();
  cache_.insert_or_assign(callsign, CacheEntry{now, answer});
  // Over the limit, stale entries go first, then the oldest by stored time, and the entry just
  // stored is always kept. For example, with a limit of 2 and fresh entries stored at 1 s and 2 s,
  // storing a third removes the one from 1 s.
  if (cache_.size() <= kCacheLimit) return;
  // Over the bound: first every answer that is no longer fresh, then the oldest ones.
  std::erase_if(cache_, [&](const auto& kv) { return kv.first != callsign && !fresh(kv.second, now); });
  while (cache_.size() > kCacheLimit) {
    auto oldest = cache_.end();
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
      if (it->first == callsign) continue;
      if (oldest == cache_.end() || it->second.stored < oldest->second.stored) oldest = it;
    }
    // Stops when the new entry is the only one left to weigh.
    if (oldest == cache_.end()) break;
    cache_.erase(oldest);
  }
}

}  // namespace harnwick
