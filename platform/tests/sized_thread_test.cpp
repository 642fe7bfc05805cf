/*
 * Tests run_on_sized_thread, which runs work on a new thread with the stack size asked for and
 * returns a status carrying error text. The work must run on another thread, fail without running
 * when the size is refused, and pass its exceptions through to the caller.
 */
#include "platform/sized_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

namespace harnwick {
namespace {

TEST(SizedThread, RunsTheWorkOnAnotherThreadWithTheStackAskedFor) {
  constexpr std::size_t kEightMiB = 8388608;
  std::thread::id ran_on;
  std::size_t stack = 0;
  auto status = run_on_sized_thread(kEightMiB, [&] {
    ran_on = std::this_thread::get_id();
    pthread_attr_t attr;
    // This reads the running thread's real stack size, which may be rounded up, hence the GE
    // check.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_GE(stack, kEightMiB);
}

TEST(SizedThread, AStackTheSystemRefusesFailsWithoutRunningTheWork) {
  bool ran = false;
  // A one-byte stack is below the system's minimum, so thread creation fails.
  auto status = run_on_sized_thread(1, [&] { ran = true; });
  ASSERT_FALSE(status);
  EXPECT_FALSE(status.error().empty());
  EXPECT_FALSE(ran);
}

TEST(SizedThread, AnExceptionOfTheWorkReachesTheCaller) {
  EXPECT_THROW((void)run_on_sized_thread(1 << 20, [] { throw std::runtime_error("bad"); }), std::runtime_error);
}

}  // namespace
}  // namespace harnwick
