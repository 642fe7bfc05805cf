// The typed Pi password must not stay behind in freed memory: every copy the installation makes
// (the helper's environment entry, the spawn options, the child's environment block, anything
// made while building them) is wiped before it is freed. This test program replaces the global
// operator new and delete so that every freed block can be searched for the password.
#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "hotspot-link/install.h"
#include "platform/process.h"
#include "test_files.h"

namespace {

std::atomic<const char*> g_secret{nullptr};
std::atomic<int> g_freed_with_secret{0};

void note_free(void* p, std::size_t size) noexcept {
  const char* secret = g_secret.load();
  if (secret == nullptr || p == nullptr) return;
  if (::memmem(p, size, secret, std::strlen(secret)) != nullptr) ++g_freed_with_secret;
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p != nullptr) note_free(p, ::malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t size) noexcept {
  note_free(p, size);
  std::free(p);
}

namespace harnwick {
namespace {

const std::string kPassword = "Wipe-Me-After-Use-4711";

TEST(InstallPassword, NoFreedBlockStillHoldsThePassword) {
  ignore_sigpipe();
  TempDir tmp("password");
  const auto dir = tmp.path();
  // A stand-in ssh: notes the password it was given, reads the script and reports a write failure.
  write_script(dir / "ssh", "#!/bin/sh\nprintf '%s' \"$ZAV_ASKPASS_PASSWORD\" > '" + (dir / "seen").string() +
                                "'\ncat >/dev/null\necho 'ZAV_FAIL write'\n");
  HotspotConfig hotspot;
  hotspot.id = "pi";
  hotspot.name = "Shack Pi";
  hotspot.host = "192.168.1.50";
  hotspot.user = "pi-star";
  InstallTiming timing;
  timing.poll_interval = std::chrono::milliseconds(5);

  // The watch itself finds a freed copy.
  g_secret = kPassword.c_str();
  delete new std::string(kPassword);
  g_secret = nullptr;
  ASSERT_EQ(g_freed_with_secret.exchange(0), 1);

  g_secret = kPassword.c_str();
  const InstallResult r = install_key_over_ssh(
      hotspot, "/home/op/.ssh/zav_harnwick", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHarnwickTestKey harnwick", kPassword,
      "ssh", "/opt/harnwick/harnwick", timing, {"PATH=" + dir.string() + ":/usr/bin:/bin"});
  g_secret = nullptr;
  EXPECT_EQ(r.message, "The key could not be written on the Pi. Use the manual steps.");
  EXPECT_EQ(read_file(dir / "seen"), kPassword);  // the password did reach the client
  EXPECT_EQ(g_freed_with_secret.load(), 0);
}

}  // namespace
}  // namespace harnwick
