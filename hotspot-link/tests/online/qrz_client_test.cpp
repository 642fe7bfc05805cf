/*
 * Exercises the QRZ look-up client against an in-memory HTTP fake and a settable millisecond
 * clock. It covers logging in and reusing the session key, retrying after a session error, which
 * results are cached and for how long, eviction from a full cache, changing credentials,
 * percent-encoding of URL values, and keeping concurrent look-ups from overlapping. It also checks
 * the JSON form of each result status. Each test builds a Fixture, scripts the fake's answers in
 * the order the client will send requests, then checks the returned results and the URLs the fake
 * recorded.
 */
#include "hotspot-link/online/qrz_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "common/json_writer.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;

// Minimal successful login reply. The fake returns it for every login without a scripted answer,
// so tests that script only look-ups still get session key k1.
constexpr const char* kLoginOk =
    "<QRZDatabase><Session><Key>k1</Key><Count>1</Count></Session></QRZDatabase>";

// Wraps callsign fields in a look-up reply shaped like a found answer, with the session key beside
// them.
std::string found_body(const std::string& callsign_xml) {
  return "<QRZDatabase><Callsign>" + callsign_xml + "</Callsign><Session><Key>k1</Key></Session></QRZDatabase>";
}

// Builds a reply whose Session holds an Error element, the shape used here for refused logins,
// not-found answers and session errors.
std::string error_body(const std::string& text) {
  return "<QRZDatabase><Session><Error>" + text + "</Error></Session></QRZDatabase>";
}

// A QRZ service in memory: answers logins and look-ups from queues (or a default), records every
// URL, and notices two requests running at once.
class FakeQrz : public HttpGet {
 public:
  // The in-flight count is raised before the lock is taken, so a second caller that enters while
  // the first one sleeps sets overlapped_. The lock then guards the queues and the URL log. A URL
  // containing "?username=" counts as a login and any other URL as a look-up. Queued answers are
  // used first in FIFO order, then the matching default.
  Result<std::string> get(std::string_view url) const override {
    int now = ++in_flight_;
    if (now > 1) overlapped_ = true;
    std::this_thread::sleep_for(1ms);  // gives an overlapping request a chance to show
    std::lock_guard lock(mu_);
    urls_.emplace_back(url);
    bool is_login = url.find("?username=") != std::string_view::npos;
    auto& queue = is_login ? logins_ : lookups_;
    Result<std::string> answer = Error{"no answer scripted"};
    if (!queue.empty()) {
      answer = queue.front();
      queue.pop_front();
    } else {
      answer = is_login ? default_login_ : default_lookup_;
    }
    --in_flight_;
    return answer;
  }

  // Queues one answer for a later login; on_lookup does the same for look-ups. default_lookup
  // replaces the answer used once the look-up queue is empty.
  void on_login(Result<std::string> r) { std::lock_guard l(mu_); logins_.push_back(std::move(r)); }
  void on_lookup(Result<std::string> r) { std::lock_guard l(mu_); lookups_.push_back(std::move(r)); }
  void default_lookup(Result<std::string> r) { std::lock_guard l(mu_); default_lookup_ = std::move(r); }

  std::vector<std::string> urls() const { std::lock_guard l(mu_); return urls_; }
  // Counts recorded URLs that contain the fragment. logins() and lookups() rely on the query
  // prefix that begins each kind of request.
  std::size_t count(std::string_view part) const {
    std::lock_guard l(mu_);
    std::size_t n = 0;
    for (const auto& u : urls_) n += u.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  std::size_t logins() const { return count("?username="); }
  std::size_t lookups() const { return count("?s="); }
  // The flag is set but never cleared, so it reports whether any two requests overlapped during
  // the fake's whole life.
  bool overlapped() const { return overlapped_; }

 private:
  mutable std::mutex mu_;
  // These members are mutable because get() is const in the HttpGet interface, yet it must pop
  // answers and log URLs.
  mutable std::deque<Result<std::string>> logins_;
  mutable std::deque<Result<std::string>> lookups_;
  Result<std::string> default_login_ = std::string(kLoginOk);
  Result<std::string> default_lookup_ = Error{"no answer scripted"};
  mutable std::vector<std::string> urls_;
  // Atomics outside mu_ let overlap be detected before a request blocks on the lock.
  mutable std::atomic<int> in_flight_{0};
  mutable std::atomic<bool> overlapped_{false};
};

// Builds the client over a shared fake and a shared millisecond counter. The clock lambda holds
// the shared_ptr, so the client always reads the value advance() last set. The start value of
// 1,000,000,000 ms leaves room for the later ten-hour step back (36,000,000 ms).
struct Fixture {
  std::shared_ptr<FakeQrz> qrz = std::make_shared<FakeQrz>();
  std::shared_ptr<std::atomic<std::int64_t>> now_ms = std::make_shared<std::atomic<std::int64_t>>(1'000'000'000);
  QrzClient client;

  // Working credentials by default. Passing std::nullopt builds an unconfigured client.
  explicit Fixture(std::optional<QrzCreds> creds = QrzCreds{"gm4qxz", "secret"})
      : client(std::move(creds), qrz, [n = now_ms] { return TimePoint(std::chrono::milliseconds(n->load())); }) {}
  // Negative durations move the clock back.
  void advance(std::chrono::milliseconds d) { *now_ms += d.count(); }
};

TEST(QrzClient, LogsInOnceThenLooksUpWithTheSessionKey) {
  Fixture f;
  f.qrz->on_lookup(found_body(
      "<call>GM4QXZ</call><fname>Ann</fname><name>Smith</name><addr2>Oban</addr2><state>AB</state>"
      "<country>Scotland</country><grid>IO66</grid><class>Full</class>"));
  f.qrz->on_lookup(found_body("<call>M7QZX</call><fname>Bob</fname>"));
  // Before it goes into the URL, the input is trimmed, the /p suffix is dropped and the call is
  // upper-cased. First name and surname are joined with one space.
  QrzResult a = f.client.lookup(" gm4qxz/p ");
  ASSERT_EQ(a.status, QrzStatus::Ok) << a.message;
  EXPECT_EQ(a.info, (QrzInfo{"GM4QXZ", "Ann Smith", "Oban", "AB", "Scotland", "IO66", "Full"}));
  EXPECT_EQ(a.note, std::nullopt);
  QrzResult b = f.client.lookup("M7QZX");
  EXPECT_EQ(b.info.name, "Bob");  // no stray blank for a missing surname
  const auto urls = f.qrz->urls();
  // Three requests in all: the second look-up reuses the first login's session instead of logging
  // in again.
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_EQ(urls[0], "https://xmldata.qrz.com/xml/current/?username=gm4qxz;password=secret;agent=Harnwick");
  EXPECT_EQ(urls[1], "https://xmldata.qrz.com/xml/current/?s=k1;callsign=GM4QXZ");
  EXPECT_EQ(urls[2], "https://xmldata.qrz.com/xml/current/?s=k1;callsign=M7QZX");
}

// A found answer with no call element takes the normalized callsign that was asked for. One that
// has a call element keeps the service's own spelling. A Session Message becomes the note only
// when the answer has no city, so c, which has addr2, gets no note.
TEST(QrzClient, FillsMissingCallAndTakesTheMessageAsNote) {
  Fixture f;
  f.qrz->on_lookup(found_body("<fname>Ann</fname><name>Smith</name>"));
  f.qrz->on_lookup(std::string("<QRZDatabase><Callsign><call>dl1abc</call></Callsign><Session><Key>k1</Key>"
                               "<Message>A subscription is required</Message></Session></QRZDatabase>"));
  f.qrz->on_lookup(std::string("<QRZDatabase><Callsign><call>DL2ABC</call><addr2>Bonn</addr2></Callsign>"
                               "<Session><Message>A subscription is required</Message></Session></QRZDatabase>"));
  QrzResult a = f.client.lookup("gm4qxz");
  EXPECT_EQ(a.info.call, "GM4QXZ");
  EXPECT_EQ(a.info.name, "Ann Smith");
  QrzResult b = f.client.lookup("DL1ABC");
  EXPECT_EQ(b.info.call, "dl1abc");
  EXPECT_EQ(b.note, "A subscription is required");
  QrzResult c = f.client.lookup("DL2ABC");
  EXPECT_EQ(c.note, std::nullopt);  // a city is known
}

// Inputs that normalize to no callsign give Skip. A client without credentials gives
// NotConfigured. Neither sends a request, as the empty URL logs show.
TEST(QrzClient, TextsThatAreNoCallsignAskNothing) {
  Fixture f;
  for (const char* text : {"", "/", "QRZ", "GM4QXZ-", "  "}) {
    EXPECT_EQ(f.client.lookup(text).status, QrzStatus::Skip) << text;
  }
  Fixture none(std::nullopt);
  EXPECT_EQ(none.client.lookup("GM4QXZ").status, QrzStatus::NotConfigured);
  EXPECT_EQ(none.client.test_login().status, QrzStatus::NotConfigured);
  EXPECT_EQ(none.client.user(), std::nullopt);
  EXPECT_TRUE(f.qrz->urls().empty());
  EXPECT_TRUE(none.qrz->urls().empty());
}

// How login answers map to results: an Error element (with its trailing space trimmed) or a
// missing key gives BadLogin, and a transport error gives Error. Once the login queue is empty the
// default answer succeeds, so test_login then returns Ok with empty info.
TEST(QrzClient, LoginFailures) {
  Fixture f;
  f.qrz->on_login(error_body("Username/password incorrect "));
  EXPECT_EQ(f.client.test_login(), QrzResult::bad_login("Username/password incorrect"));
  f.qrz->on_login(std::string("<QRZDatabase><Session></Session></QRZDatabase>"));
  EXPECT_EQ(f.client.test_login(), QrzResult::bad_login("QRZ gave no session key."));
  f.qrz->on_login(Error{"Could not reach QRZ: timed out"});
  EXPECT_EQ(f.client.test_login(), QrzResult::error("Could not reach QRZ: timed out"));
  EXPECT_EQ(f.client.test_login(), QrzResult::ok(QrzInfo{}));  // the default answer holds a key

  // Inside a look-up: a refused login is answered and not cached; a transport error is cached.
  f.client.set_creds(QrzCreds{"gm4qxz", "wrong"});
  f.qrz->on_login(error_body("Username/password incorrect"));
  EXPECT_EQ(f.client.lookup("GM4QXZ").status, QrzStatus::BadLogin);
  f.qrz->on_login(Error{"Could not reach QRZ: down"});
  EXPECT_EQ(f.client.lookup("GM4QXZ"), QrzResult::error("Could not reach QRZ: down"));
  // The third look-up sends nothing, because the cached transport error answers it.
  const std::size_t before = f.qrz->urls().size();
  EXPECT_EQ(f.client.lookup("GM4QXZ"), QrzResult::error("Could not reach QRZ: down"));
  EXPECT_EQ(f.qrz->urls().size(), before);
}

// test_login sends a new login even while a key is held, and the key it gets replaces the old one
// for later look-ups. A bare Key element is enough of a reply for the client to find the key.
TEST(QrzClient, TestLoginAlwaysLogsInAfresh) {
  Fixture f;
  f.qrz->default_lookup(found_body("<call>GM4QXZ</call>"));
  f.client.lookup("GM4QXZ");
  f.qrz->on_login(std::string("<Key>k2</Key>"));
  EXPECT_EQ(f.client.test_login().status, QrzStatus::Ok);
  EXPECT_EQ(f.qrz->logins(), 2u);
  f.client.lookup("M7QZX");
  EXPECT_EQ(f.qrz->urls().back(), "https://xmldata.qrz.com/xml/current/?s=k2;callsign=M7QZX");
}

// One look-up after a session timeout makes four requests: login with the old key, the rejected
// look-up, a second login, then the look-up with the new key.
TEST(QrzClient, SessionTimeoutLogsInAgainOnce) {
  Fixture f;
  f.qrz->on_login(std::string("<Key>old</Key>"));
  f.qrz->on_login(std::string("<Key>new</Key>"));
  f.qrz->on_lookup(error_body("SESSION TIMEOUT"));
  f.qrz->on_lookup(found_body("<call>GM4QXZ</call>"));
  EXPECT_EQ(f.client.lookup("GM4QXZ").status, QrzStatus::Ok);
  const auto urls = f.qrz->urls();
  ASSERT_EQ(urls.size(), 4u);
  EXPECT_NE(urls[1].find("?s=old;"), std::string::npos);
  EXPECT_NE(urls[2].find("?username="), std::string::npos);
  EXPECT_NE(urls[3].find("?s=new;"), std::string::npos);
}

// After two session errors in a row, the client logs in again once and retries, then stops. It
// reports the second error's text and keeps no key. Both logins use the default answer.
TEST(QrzClient, SecondSessionErrorIsAnErrorAndLeavesNoKey) {
  Fixture f;
  f.qrz->on_lookup(error_body("Invalid session key"));
  f.qrz->on_lookup(error_body("Session Timeout"));
  EXPECT_EQ(f.client.lookup("GM4QXZ"), QrzResult::error("Session Timeout"));
  EXPECT_EQ(f.qrz->logins(), 2u);
  EXPECT_EQ(f.qrz->lookups(), 2u);
  // No key is left: the next look-up (another callsign) logs in first.
  f.qrz->on_lookup(found_body("<call>M7QZX</call>"));
  EXPECT_EQ(f.client.lookup("M7QZX").status, QrzStatus::Ok);
  EXPECT_EQ(f.qrz->logins(), 3u);
}

// A "Not found" Error and a reply with neither Error nor Callsign both give not_found. Any other
// Error text becomes an Error result with its entities decoded, as does a transport error.
TEST(QrzClient, LookupAnswers) {
  Fixture f;
  f.qrz->on_lookup(error_body("Not found: ZZ9ZZZ"));
  EXPECT_EQ(f.client.lookup("ZZ9ZZZ"), QrzResult::not_found());
  f.qrz->on_lookup(std::string("<QRZDatabase><Session><Key>k1</Key></Session></QRZDatabase>"));
  EXPECT_EQ(f.client.lookup("ZZ8ZZZ"), QrzResult::not_found());  // neither Error nor Callsign
  f.qrz->on_lookup(error_body("Lookup limit &amp; quota reached"));
  EXPECT_EQ(f.client.lookup("ZZ7ZZZ"), QrzResult::error("Lookup limit & quota reached"));
  f.qrz->on_lookup(Error{"QRZ answered HTTP 503"});
  EXPECT_EQ(f.client.lookup("ZZ6ZZZ"), QrzResult::error("QRZ answered HTTP 503"));
}

// For each kind of answer, the cached result lasts fresh_s seconds. At fresh_s s minus 1 ms it
// still answers without a request. At exactly fresh_s s after the first fetch it is stale and a
// request goes out. The cache key ignores case, so gm4qxz hits GM4QXZ's entry. Both kinds of error
// share kErrorFreshS.
TEST(QrzClient, CacheLifetimesEndOnTheSecond) {
  struct Case {
    Result<std::string> answer;
    std::int64_t fresh_s;
  };
  const Case cases[] = {
      {found_body("<call>GM4QXZ</call>"), QrzClient::kFoundFreshS},
      {error_body("Not found: GM4QXZ"), QrzClient::kNotFoundFreshS},
      {error_body("Lookup limit reached"), QrzClient::kErrorFreshS},
      {Error{"Could not reach QRZ: down"}, QrzClient::kErrorFreshS},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.qrz->default_lookup(c.answer);
    const QrzResult first = f.client.lookup("GM4QXZ");
    f.advance(std::chrono::seconds(c.fresh_s - 1));
    EXPECT_EQ(f.client.lookup("gm4qxz"), first);
    EXPECT_EQ(f.qrz->lookups(), 1u) << "fresh for " << c.fresh_s;
    f.advance(999ms);  // still under the limit in whole seconds
    f.client.lookup("GM4QXZ");
    EXPECT_EQ(f.qrz->lookups(), 1u) << "fresh for " << c.fresh_s;
    f.advance(1ms);  // exactly the limit: stale
    f.client.lookup("GM4QXZ");
    EXPECT_EQ(f.qrz->lookups(), 2u) << "fresh for " << c.fresh_s;
    // Counted from the second fetch, this step also passes the lifetime, so a third request goes
    // out.
    f.advance(std::chrono::seconds(c.fresh_s + 1));
    f.client.lookup("GM4QXZ");
    EXPECT_EQ(f.qrz->lookups(), 3u) << "fresh for " << c.fresh_s;
  }
}

// Stepping the clock back ten hours leaves the entry's stored time after now. The test expects
// such an entry to still count as fresh.
TEST(QrzClient, AnswerStoredAheadOfTheClockIsFresh) {
  Fixture f;
  f.qrz->default_lookup(error_body("Lookup limit reached"));
  f.client.lookup("GM4QXZ");
  f.advance(-std::chrono::milliseconds(std::chrono::hours(10)));  // the clock went back
  f.client.lookup("GM4QXZ");
  EXPECT_EQ(f.qrz->lookups(), 1u);
}

// set_creds drops the session key and the cache, so the next look-up of an already-cached call
// logs in again as the new user and fetches again.
TEST(QrzClient, SetCredsForgetsKeyAndCache) {
  Fixture f;
  f.qrz->default_lookup(found_body("<call>GM4QXZ</call>"));
  f.client.lookup("GM4QXZ");
  EXPECT_EQ(f.client.user(), "gm4qxz");
  f.client.set_creds(QrzCreds{"m7qzx", "pw"});
  EXPECT_EQ(f.client.user(), "m7qzx");
  EXPECT_EQ(f.client.cached_count(), 0u);
  f.client.lookup("GM4QXZ");
  EXPECT_EQ(f.qrz->lookups(), 2u);
  EXPECT_EQ(f.qrz->logins(), 2u);
  // urls()[2] is the second login, which follows the first login and one look-up.
  EXPECT_NE(f.qrz->urls()[2].find("?username=m7qzx;password=pw;"), std::string::npos);
}

// User and password go into the login URL percent-encoded byte by byte, UTF-8 included. A session
// key is entity-decoded from the reply, then percent-encoded in look-up URLs.
TEST(QrzClient, LoginValuesArePercentEncoded) {
  Fixture f(QrzCreds{"g4 abc", "a&b;c+d%e f\u00e9"});
  f.client.test_login();
  ASSERT_EQ(f.qrz->urls().size(), 1u);
  EXPECT_EQ(f.qrz->urls()[0],
            "https://xmldata.qrz.com/xml/current/?username=g4%20abc;password=a%26b%3Bc%2Bd%25e%20f%C3%A9;"
            "agent=Harnwick");
  // "a b&amp;c" decodes to "a b&c", which encodes to a%20b%26c.
  f.qrz->on_login(std::string("<Key>a b&amp;c</Key>"));
  f.qrz->on_lookup(found_body("<call>GM4QXZ</call>"));
  f.client.test_login();
  f.client.lookup("GM4QXZ");
  EXPECT_EQ(f.qrz->urls().back(), "https://xmldata.qrz.com/xml/current/?s=a%20b%26c;callsign=GM4QXZ");
}

// When the cache is full, a new entry first pushes out any stale entries, and only when none are
// stale the earliest-stored entry.
TEST(QrzClient, CacheIsBounded) {
  Fixture f;
  f.qrz->default_lookup(found_body("<call>X</call>"));
  auto call = [](int i) { return "AB" + std::to_string(i) + "C"; };
  // One answer that will be stale, then a full cache of fresh ones, oldest first.
  f.client.lookup("ZZ1ZZ");
  // The test relies on seven hours taking ZZ1ZZ past the found lifetime before the other entries
  // arrive.
  f.advance(std::chrono::hours(7));
  for (int i = 0; i < int(QrzClient::kCacheLimit); ++i) {
    f.client.lookup(call(i));
    // Distinct timestamps give the entries a strict age order.
    f.advance(1ms);
  }
  EXPECT_EQ(f.client.cached_count(), QrzClient::kCacheLimit);  // the stale one went first
  f.client.lookup("XY1XY");
  EXPECT_EQ(f.client.cached_count(), QrzClient::kCacheLimit);  // then the oldest: call(0)
  const std::size_t asked = f.qrz->lookups();
  f.client.lookup("XY1XY");
  f.client.lookup(call(1));
  EXPECT_EQ(f.qrz->lookups(), asked);  // both still cached
  // call(0) was evicted, so asking for it sends a request.
  f.client.lookup(call(0));
  EXPECT_EQ(f.qrz->lookups(), asked + 1);
}

// Eight threads look up one callsign at once. The fake's overlap flag shows that no two requests
// ran together, and every thread gets the same answer from one login and one cache entry.
TEST(QrzClient, ConcurrentLookupsOfOneCallsignAskOneAtATime) {
  Fixture f;
  f.qrz->default_lookup(found_body("<call>GM4QXZ</call><fname>Ann</fname>"));
  std::vector<QrzResult> results(8);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&f, &r] { r = f.client.lookup("GM4QXZ"); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r.info.name, "Ann");
  EXPECT_FALSE(f.qrz->overlapped());
  EXPECT_EQ(f.qrz->logins(), 1u);  // the first login's key serves everyone after it
  EXPECT_EQ(f.client.cached_count(), 1u);
}

// Each status is written with only its own members: a message for badLogin and error, info and a
// nullable note for ok, and the status alone for the rest. Quotes inside a message are escaped.
TEST(QrzResultJson, EachStatusHasItsOwnMembers) {
  EXPECT_EQ(qrz_result_json(QrzResult::skip()), R"({"status":"skip"})");
  EXPECT_EQ(qrz_result_json(QrzResult::not_found()), R"({"status":"notFound"})");
  EXPECT_EQ(qrz_result_json(QrzResult::not_configured()), R"({"status":"notConfigured"})");
  EXPECT_EQ(qrz_result_json(QrzResult::bad_login("No \"x\"")), R"({"status":"badLogin","message":"No \"x\""})");
  EXPECT_EQ(qrz_result_json(QrzResult::error("down")), R"({"status":"error","message":"down"})");
  EXPECT_EQ(qrz_result_json(QrzResult::ok(QrzInfo{})),
            R"({"status":"ok","info":{"call":"","name":"","city":"","state":"","country":"","grid":"","class":""},"note":null})");
  EXPECT_EQ(qrz_result_json(QrzResult::ok(QrzInfo{"G1A", "N", "C", "S", "K", "IO", "F"}, "m")),
            R"({"status":"ok","info":{"call":"G1A","name":"N","city":"C","state":"S","country":"K","grid":"IO","class":"F"},"note":"m"})");
}

}  // namespace
}  // namespace harnwick
