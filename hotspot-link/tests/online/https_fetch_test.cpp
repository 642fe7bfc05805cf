// The libcurl fetchers against a throw-away HTTPS server on 127.0.0.1: a CA and server
// certificates made with the openssl command at test time, socat serving a small shell handler.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "hotspot-link/online/http_get.h"
#include "missing_tool.h"
#include "platform/process.h"
#include "test_files.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;

// Used both to look up openssl and socat and as PATH for every child, so shells, openssl and socat
// come from the system directories only.
constexpr const char* kSystemPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// Paths the handler answers:
//   /agent         200, the request's User-Agent as the body
//   /ok            200, "hello " + U+00E9 + one invalid byte
//   /missing       404 with a body
//   /redirect/N    302 to /redirect/N-1; /redirect/0 answers 200 "arrived"
//   /to-http?Q     302 to http://127.0.0.1:HTTP_PORT/ok?Q (a plain HTTP server, when one runs)
//   /exact         200, exactly 10 MiB of "a"; /big the same and one byte more
//   /short         200 announcing 100 bytes, sending 5, then closing
constexpr const char* kHandler = R"(#!/bin/sh
read -r method target version
agent=
while IFS= read -r line; do
  line=$(printf '%s' "$line" | tr -d '\r')
  [ -z "$line" ] && break
  case "$line" in [Uu]ser-[Aa]gent:*) agent=${line#*: } ;; esac
done
path=${target%%\?*}
query=
case "$target" in *\?*) query="?${target#*\?}" ;; esac
head() { printf 'HTTP/1.1 %s\r\nConnection: close\r\n%s\r\n' "$1" "$2"; }
case "$path" in
  /agent) head "200 OK" "Content-Length: ${#agent}
"; printf '%s' "$agent" ;;
  /ok) head "200 OK" "Content-Length: 9
"; printf 'hello \303\251\377' ;;
  /missing) head "404 Not Found" "Content-Length: 4
"; printf 'nope' ;;
  /redirect/0) head "200 OK" "Content-Length: 7
"; printf 'arrived' ;;
  /redirect/*) n=${path#/redirect/}
    head "302 Found" "Location: https://127.0.0.1:$PORT/redirect/$((n - 1))
Content-Length: 0
" ;;
  /to-http) head "302 Found" "Location: http://127.0.0.1:$HTTP_PORT/ok$query
Content-Length: 0
" ;;
  /exact) head "200 OK" "Content-Length: 10485760
"; dd if=/dev/zero bs=1048576 count=10 2>/dev/null | tr '\000' a ;;
  /big) head "200 OK" "Content-Length: 10485761
"; { dd if=/dev/zero bs=1048576 count=10 2>/dev/null; printf '\000'; } | tr '\000' a ;;
  /short) head "200 OK" "Content-Length: 100
"; printf 'short' ;;
  *) head "500 Internal Server Error" "Content-Length: 0
" ;;
esac
)";

// Runs the script with /bin/sh inside dir, which arrives as $1 ("sh" becomes $0), so the path is
// never pasted into the script text; returns standard output on status 0, else standard error, or
// standard output when that is empty.
Result<std::string> run_sh(const std::string& script, const std::filesystem::path& dir) {
  SpawnOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", "cd \"$1\" && " + script, "sh", dir.string()};
  o.extra_env = {std::string("PATH=") + kSystemPath};
  auto p = Process::spawn(o);
  if (!p) return Error{p.error()};
  std::string out, err;
  read_outputs_to_end(*p.value(), out, err);
  if (p.value()->wait() != 0) return Error{err.empty() ? out : err};
  return out;
}

// Binds to port 0 on loopback so the kernel picks a free port, reads it back and closes the
// socket; the port is free only at that moment, which is why start_socat tries again, and 0 means
// bind or getsockname failed.
std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(fd);
  return port;
}

// Readiness probe: true once a TCP connect to the loopback port succeeds.
bool accepts_connections(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// One CA per test; servers whose certificate names one host.
class HttpsFetch : public ::testing::Test {
 protected:
  // Skips the test when openssl or socat is not on the system path, then makes a self-signed P-256
  // CA, valid two days, with CA:TRUE and certificate-signing key usage, in the test's own
  // directory.
  void SetUp() override {
    for (const char* tool : {"openssl", "socat"}) {
      if (!find_program(tool, kSystemPath)) HARNWICK_SKIP_FOR_MISSING_TOOL(tool, "");
    }
    write_script(dir_.path() / "handler.sh", kHandler);
    auto ca = run_sh(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj '/CN=Harnwick Test CA' -addext basicConstraints=critical,CA:TRUE "
        "-addext keyUsage=critical,keyCertSign,cRLSign -keyout ca.key -out ca.pem",
        dir_.path());
    ASSERT_TRUE(ca) << ca.error();
    ca_ = dir_.path() / "ca.pem";
  }

  // Starts an HTTPS server whose certificate holds only `san` ("IP:127.0.0.1",
  // "DNS:wrong.test"). Returns its port.
  std::uint16_t serve(const std::string& name, const std::string& san) {
    // Makes a key and request with CN set to name and signs it with the test CA, using an
    // extension file that holds only the given subjectAltName and CA:FALSE; name also names every
    // file.
    auto cert = run_sh(
        "printf 'subjectAltName=" + san + "\\nbasicConstraints=CA:FALSE\\n' > " + name + ".ext && "
        "openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=" + name +
        " -keyout " + name + ".key -out " + name + ".csr && "
        "openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
        "-extfile " + name + ".ext -out " + name + ".pem",
        dir_.path());
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(cert) << cert.error();
    // verify=0 keeps socat from asking the client for a certificate.
    return start_socat(",verify=0,cert=" + (dir_.path() / (name + ".pem")).string() +
                       ",key=" + (dir_.path() / (name + ".key")).string());
  }

  // Starts a plain HTTP server with the same handler; /to-http of the HTTPS servers started
  // afterwards points at it.
  std::uint16_t serve_plain_http() {
    // Stored before any HTTPS server starts, since start_socat hands http_port_ to each handler as
    // HTTP_PORT; servers started earlier got 0.
    http_port_ = start_socat("");
    return http_port_;
  }

  // Empty tls_options gives a plain TCP listener, otherwise an OpenSSL listener with the options
  // appended; fork gives each connection its own handler. Up to five ports are tried, each polled
  // every 10 ms until it accepts or socat has exited, for instance because the port was taken; 0
  // after a non-fatal failure.
  std::uint16_t start_socat(const std::string& tls_options) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::uint16_t port = free_port();
      SpawnOptions o;
      o.program = "socat";
      o.args = {(tls_options.empty() ? "TCP-LISTEN:" : "OPENSSL-LISTEN:") + std::to_string(port) +
                    ",bind=127.0.0.1,reuseaddr,fork" + tls_options,
                "EXEC:" + (dir_.path() / "handler.sh").string()};
      // PORT lets /redirect point back at this same server and HTTP_PORT lets /to-http point at
      // the plain server.
      o.extra_env = {std::string("PATH=") + kSystemPath, "PORT=" + std::to_string(port),
                     "HTTP_PORT=" + std::to_string(http_port_)};
      o.std_out = StdStream::null;
      o.std_err = StdStream::null;
      auto p = Process::spawn(o);
      if (!p) {
        ADD_FAILURE() << p.error();
        return 0;
      }
      // Hang guard only: socat listens within milliseconds.
      for (int i = 0; i < 2000 && !p.value()->try_wait(); ++i) {
        if (accepts_connections(port)) {
          servers_.push_back(std::move(p.value()));
          return port;
        }
        std::this_thread::sleep_for(10ms);
      }
    }
    ADD_FAILURE() << "socat did not start";
    return 0;
  }

  static std::string url(std::uint16_t port, const std::string& path) {
    return "https://127.0.0.1:" + std::to_string(port) + path;
  }

  // Options that trust the test CA made in SetUp.
  HttpsTestOptions trust() const { return HttpsTestOptions{ca_}; }

  TempDir dir_{"https"};
  std::filesystem::path ca_;
  std::uint16_t http_port_ = 0;
  std::vector<std::unique_ptr<Process>> servers_;  // terminated with their whole group at the end
};

// /agent echoes the User-Agent, so each fetcher shows its own: the QRZ one a bare name, the
// website one with a version.
TEST_F(HttpsFetch, AnswersWithTheBodyAndEachServicesUserAgent) {
  const std::uint16_t port = serve("server", "IP:127.0.0.1");
  QrzHttpGet qrz(trust());
  WebsiteHttpGet website(trust());
  EXPECT_EQ(qrz.get(url(port, "/agent")).value(), "Harnwick");
  EXPECT_EQ(website.get(url(port, "/agent")).value(), "Harnwick/0.0.24");
  Result<std::string> ok = qrz.get(url(port, "/ok"));
  ASSERT_TRUE(ok) << ok.error();
  // The handler sends é as its two UTF-8 bytes and then byte 0xFF; the valid part is kept and the
  // invalid byte becomes U+FFFD.
  EXPECT_EQ(ok.value(), "hello \u00e9\ufffd");  // the invalid byte replaced
}

TEST_F(HttpsFetch, ErrorStatusesNameTheService) {
  const std::uint16_t port = serve("server", "IP:127.0.0.1");
  // HTTP error statuses become an error naming the service and the code; an unknown path gets the
  // handler's 500.
  EXPECT_EQ(QrzHttpGet(trust()).get(url(port, "/missing")).error(), "QRZ answered HTTP 404");
  EXPECT_EQ(WebsiteHttpGet(trust()).get(url(port, "/missing")).error(), "The website answered HTTP 404");
  EXPECT_EQ(WebsiteHttpGet(trust()).get(url(port, "/unknown")).error(), "The website answered HTTP 500");
}

// /redirect/N answers N redirects in a row before the 200, so five hops arrive and a sixth
// redirect makes the request fail as unreachable.
TEST_F(HttpsFetch, FollowsFiveRedirectsButNotSix) {
  const std::uint16_t port = serve("server", "IP:127.0.0.1");
  QrzHttpGet qrz(trust());
  Result<std::string> five = qrz.get(url(port, "/redirect/5"));
  ASSERT_TRUE(five) << five.error();
  EXPECT_EQ(five.value(), "arrived");
  Result<std::string> six = qrz.get(url(port, "/redirect/6"));
  ASSERT_FALSE(six);
  EXPECT_TRUE(six.error().starts_with("Could not reach QRZ: ")) << six.error();
}

TEST_F(HttpsFetch, RefusesARedirectToPlainHttpWithoutShowingTheAddress) {
  // Started first so that the HTTPS server below gets its port as HTTP_PORT.
  const std::uint16_t http_port = serve_plain_http();  // would answer 200 if it were asked
  const std::uint16_t port = serve("server", "IP:127.0.0.1");
  // Both fetchers must refuse the hop to plain HTTP; each is owned by a unique_ptr for its own
  // iteration.
  for (const HttpGet* fetcher : std::initializer_list<const HttpGet*>{new QrzHttpGet(trust()), new WebsiteHttpGet(trust())}) {
    std::unique_ptr<const HttpGet> owned(fetcher);
    Result<std::string> r = fetcher->get(url(port, "/to-http?username=g4abc;password=hunter2"));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Could not reach ")) << r.error();
    EXPECT_EQ(r.error().find("hunter2"), std::string::npos) << r.error();
    // No "://" means no address of any kind, not only the password, shows in the text.
    EXPECT_EQ(r.error().find("://"), std::string::npos) << r.error();
  }
  // A plain http address is refused before anything is sent.
  Result<std::string> plain = QrzHttpGet(trust()).get("http://127.0.0.1:" + std::to_string(http_port) + "/ok?password=hunter2");
  ASSERT_FALSE(plain);
  EXPECT_TRUE(plain.error().starts_with("Could not reach QRZ: ")) << plain.error();
  EXPECT_EQ(plain.error().find("hunter2"), std::string::npos) << plain.error();
}

// Three refusals, then a success: the default options, a CA other than the signer, and the right
// CA with a certificate for another name.
TEST_F(HttpsFetch, VerifiesTheCertificateAndTheHostName) {
  const std::uint16_t good = serve("server", "IP:127.0.0.1");
  const std::uint16_t wrong = serve("wrong", "DNS:wrong.test");
  // Neither the system's store nor another CA knows the test CA.
  Result<std::string> untrusted = WebsiteHttpGet(HttpsTestOptions{}).get(url(good, "/ok"));
  ASSERT_FALSE(untrusted);
  EXPECT_TRUE(untrusted.error().starts_with("Could not reach the website: ")) << untrusted.error();
  auto other = run_sh(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
      "-subj '/CN=Other CA' -keyout other.key -out other.pem",
      dir_.path());
  ASSERT_TRUE(other) << other.error();
  untrusted = WebsiteHttpGet(HttpsTestOptions{dir_.path() / "other.pem"}).get(url(good, "/ok"));
  ASSERT_FALSE(untrusted);
  EXPECT_TRUE(untrusted.error().starts_with("Could not reach the website: ")) << untrusted.error();
  // Signed by the trusted CA but naming only wrong.test, so only the host-name check against the
  // IP address fails.
  Result<std::string> mismatch = QrzHttpGet(trust()).get(url(wrong, "/ok"));
  ASSERT_FALSE(mismatch);
  EXPECT_TRUE(mismatch.error().starts_with("Could not reach QRZ: ")) << mismatch.error();
  EXPECT_TRUE(QrzHttpGet(trust()).get(url(good, "/ok")));  // the same CA with the right name
}

// /exact's 10 MiB body is expected to be exactly kMaxHttpBody long, while /big's one extra byte
// must fail.
TEST_F(HttpsFetch, BodyLimitAndReadFailures) {
  const std::uint16_t port = serve("server", "IP:127.0.0.1");
  WebsiteHttpGet website(trust());
  Result<std::string> exact = website.get(url(port, "/exact"));
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact.value().size(), kMaxHttpBody);
  // Failures while reading the body carry the client's text alone, without the service's prefix.
  Result<std::string> big = website.get(url(port, "/big"));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "The answer is longer than 10 MiB.");
  // /short announces 100 bytes, sends 5 and closes, so the body is cut off mid-read.
  Result<std::string> cut = QrzHttpGet(trust()).get(url(port, "/short"));
  ASSERT_FALSE(cut);
  EXPECT_FALSE(cut.error().empty());
  EXPECT_FALSE(cut.error().starts_with("Could not reach")) << cut.error();
}

TEST_F(HttpsFetch, NothingListeningIsUnreachable) {
  // A port just found free, so nothing listens there and the connection is refused.
  Result<std::string> r = QrzHttpGet(trust()).get(url(free_port(), "/ok"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Could not reach QRZ: ")) << r.error();
}

}  // namespace
}  // namespace harnwick
