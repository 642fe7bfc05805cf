// HTTPS GET requests to the online services (QRZ's XML service and the vendor's web site).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace harnwick {

// The one operation through which the program makes an HTTP request: the body of the answer as
// text, or the sentence for the operator. Implementations keep no state between calls, so one
// object may serve any number of threads at once.
class HttpGet {
 public:
  virtual ~HttpGet() = default;
  // One GET of `url`. Never throws; every failure comes back as an Error.
  virtual Result<std::string> get(std::string_view url) const = 0;
};

// Every request: its own connection, an 8 s deadline for the whole exchange, at most 5
// redirects (only to https), certificates and host names checked against the system's CA store,
// a body of at most 10 MiB read as UTF-8 with invalid sequences replaced. No failure text ever
// holds a request URL (the QRZ login carries its password in the query).
inline constexpr std::size_t kMaxHttpBody = 10485760;

// Tests only (the program never passes one): requests never go through a proxy from the
// environment, so they reach 127.0.0.1 itself, and with a CA file they trust only the
// certificates that CA signed, instead of the system's store.
struct HttpsTestOptions {
  std::optional<std::filesystem::path> ca_file;
};

// QRZ's XML service. User-Agent "Harnwick". Failures: "Could not reach QRZ: {error}",
// "QRZ answered HTTP {status}", or the read error's text alone.
class QrzHttpGet final : public HttpGet {
 public:
  QrzHttpGet() = default;
  explicit QrzHttpGet(HttpsTestOptions test) : test_(std::move(test)) {}
  Result<std::string> get(std::string_view url) const override;

 private:
  std::optional<HttpsTestOptions> test_;
};

// The vendor's web site. User-Agent "Harnwick/0.0.24". Failures: "Could not reach the website:
// {error}", "The website answered HTTP {status}", or the read error's text alone.
class WebsiteHttpGet final : public HttpGet {
 public:
  WebsiteHttpGet() = default;
  explicit WebsiteHttpGet(HttpsTestOptions test) : test_(std::move(test)) {}
  Result<std::string> get(std::string_view url) const override;

 private:
  std::optional<HttpsTestOptions> test_;
};

// The program's two fetchers (stateless, shared by every thread).
const HttpGet& qrz_http_get();
const HttpGet& website_http_get();

// Initialises the HTTP library once for the whole process. Call it in main before any thread
// starts; the fetchers also call it (once) themselves. Thread-safe.
void http_global_init();

}  // namespace harnwick
