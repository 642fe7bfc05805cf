#include "hotspot-link/online/http_get.h"

#include <curl/curl.h>

#include <charconv>
#include <mutex>

#include "common/text.h"
#include "common/utf8.h"

namespace harnwick {
namespace {

constexpr long kDeadlineMs = 8000;
constexpr long kMaxRedirects = 5;

// The texts that differ between the two services.
struct ServiceTexts {
  std::string_view user_agent;
  std::string_view unreachable;  // followed by the client's error text
  std::string_view http_status;  // followed by the status code
};

constexpr ServiceTexts kQrzTexts{"Harnwick", "Could not reach QRZ: ", "QRZ answered HTTP "};
constexpr ServiceTexts kWebsiteTexts{"Harnwick/0.0.24", "Could not reach the website: ",
                                     "The website answered HTTP "};

constexpr std::string_view kBodyTooLong = "The answer is longer than 10 MiB.";

bool followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What one transfer saw, filled in by the callbacks.
struct Transfer {
  std::string body;
  bool over_cap = false;
  // The headers of the answer that is not a redirect to follow have all arrived: from here on a
  // failure is a failure to read the body, and the status decides.
  bool final_headers = false;
  long status = 0;         // of the response whose headers are being read / were read last
  bool has_location = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new response (the first, a redirect's next one, or after "100 Continue").
    t->has_location = false;
    t->status = 0;
    std::size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      std::string_view rest = line.substr(sp + 1);
      long code = 0;
      auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
      if (ec == std::errc()) t->status = code;
    }
    return n;
  }
  if (starts_with_ignore_ascii_case(line, "location:")) {
    t->has_location = true;
    return n;
  }
  if (line == "\r\n" || line == "\n") {
    if (t->status >= 200 && !(followed_redirect(t->status) && t->has_location)) {
      t->final_headers = true;
      // An error status is all we report: its body is not wanted.
      if (t->status >= 400) return 0;
    }
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->body.size() + n > kMaxHttpBody) {
    t->over_cap = true;
    return 0;  // ends the transfer
  }
  t->body.append(data, n);
  return n;
}

// The client's text for a failure, never holding an address: a detailed message that names a
// URL (or a part of one after "?") gives way to the library's fixed text for the code.
std::string failure_text(CURLcode code, const char* detail, std::string_view url) {
  std::string_view d = trim(std::string_view(detail));
  std::size_t q = url.find('?');
  std::string_view query = q == std::string_view::npos ? std::string_view() : url.substr(q + 1);
  bool leaks = d.find("://") != std::string_view::npos || d.find('?') != std::string_view::npos ||
               (!query.empty() && d.find(query) != std::string_view::npos);
  if (d.empty() || leaks) return curl_easy_strerror(code);
  return std::string(d);
}

Result<std::string> https_get(std::string_view url, const ServiceTexts& texts,
                              const std::optional<HttpsTestOptions>& test) {
  http_global_init();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    return Error{std::string(texts.unreachable) + "the HTTP client could not be started"};
  }
  const std::string url_text(url);
  const std::string user_agent(texts.user_agent);
  Transfer t;
  char detail[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(curl, CURLOPT_URL, url_text.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kDeadlineMs);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kDeadlineMs);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Only https, for the first request and for every redirect: a redirect to plain http would
  // send the query (the QRZ password) in the clear.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  std::string ca_file;
  if (test) {
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy, also none from the environment
    if (test->ca_file) {
      ca_file = test->ca_file->string();
      curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
      curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
  }
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);

  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  std::string failure;
  if (code != CURLE_OK) failure = failure_text(code, detail, url);
  curl_easy_cleanup(curl);

  if (t.final_headers && t.status >= 400) {
    return Error{std::string(texts.http_status) + std::to_string(t.status)};
  }
  if (t.over_cap) return Error{std::string(kBodyTooLong)};
  if (code != CURLE_OK) {
    if (t.final_headers) return Error{failure};  // the body could not be read
    return Error{std::string(texts.unreachable) + failure};
  }
  if (status >= 400) return Error{std::string(texts.http_status) + std::to_string(status)};
  return utf8_lossy(t.body);
}

}  // namespace

void http_global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<std::string> QrzHttpGet::get(std::string_view url) const {
  return https_get(url, kQrzTexts, test_);
}

Result<std::string> WebsiteHttpGet::get(std::string_view url) const {
  return https_get(url, kWebsiteTexts, test_);
}

const HttpGet& qrz_http_get() {
  static const QrzHttpGet fetcher;
  return fetcher;
}

const HttpGet& website_http_get() {
  static const WebsiteHttpGet fetcher;
  return fetcher;
}

}  // namespace harnwick
