#include "platform/descriptor_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.h"

namespace harnwick {
namespace {

using namespace std::chrono_literals;
using Clock = DeadlineReader::Clock;
using Status = DeadlineReader::Status;

// Hang guard only: a reader that never returns fails the test here instead of stalling it.
constexpr auto kHangGuard = 30s;

// A pipe whose two ends the test holds; closing the write end is the writer going away.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    close_reader();
    close_writer();
  }
  void close_reader() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void close_writer() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
};

TEST(DeadlineReader, ATimeOutOnlyWhenNothingCameByTheDeadline) {
  Pipe pipe;
  DeadlineReader reader(pipe.read_end);
  std::string out;
  EXPECT_EQ(reader.read_some(out, Clock::now() + 50ms), Status::timeout);
  EXPECT_EQ(reader.read_some(out, Clock::now() - 1s), Status::timeout);  // passed: no wait at all
  EXPECT_EQ(out, "");

  // Bytes waiting are taken even past the deadline.
  ASSERT_EQ(write_all(pipe.write_end, "late"), 0);
  EXPECT_EQ(reader.read_some(out, Clock::now() - 1s), Status::data);
  EXPECT_EQ(out, "late");

  // Before the deadline it waits for the writer.
  std::thread writer([&] {
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(write_all(pipe.write_end, "!"), 0);
  });
  EXPECT_EQ(reader.read_some(out, Clock::now() + kHangGuard), Status::data);
  writer.join();
  EXPECT_EQ(out, "late!");
}

TEST(DeadlineReader, TheEndComesAfterTheLastBytesAndStays) {
  Pipe pipe;
  ASSERT_EQ(write_all(pipe.write_end, "last words"), 0);
  pipe.close_writer();
  DeadlineReader reader(pipe.read_end);
  std::string out;
  EXPECT_EQ(reader.read_some(out, Clock::now() + kHangGuard), Status::data);
  EXPECT_EQ(out, "last words");
  EXPECT_EQ(reader.read_some(out, Clock::now() + kHangGuard), Status::end);
  EXPECT_EQ(reader.read_some(out, Clock::now() - 1s), Status::end);
  EXPECT_EQ(out, "last words");

  // A stream that is not piped has ended before it began.
  DeadlineReader none(-1);
  EXPECT_EQ(none.read_some(out, Clock::now() + kHangGuard), Status::end);
}

// More than the pipe holds, written in uneven pieces: it arrives over many reads, none longer
// than a chunk, whole and in order.
TEST(DeadlineReader, DataSplitOverReadsArrivesWholeAndInOrder) {
  std::string sent;
  for (int i = 0; sent.size() < 200 * 1024; ++i) sent += std::to_string(i) + ',';
  Pipe pipe;
  std::thread writer([&] {
    std::string_view rest = sent;
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{5000}, std::size_t{70000}}) {
      EXPECT_EQ(write_all(pipe.write_end, rest.substr(0, piece)), 0);
      rest.remove_prefix(piece);
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(write_all(pipe.write_end, rest), 0);
    pipe.close_writer();
  });
  DeadlineReader reader(pipe.read_end);
  std::string got;
  int reads = 0;
  Status st;
  for (;;) {
    const std::size_t before = got.size();
    st = reader.read_some(got, Clock::now() + kHangGuard);
    if (st != Status::data) break;
    ++reads;
    EXPECT_LE(got.size() - before, DeadlineReader::kChunk);
  }
  writer.join();
  EXPECT_EQ(st, Status::end);
  EXPECT_GT(reads, 1);
  EXPECT_EQ(got, sent);
}

TEST(DeadlineReader, AFailedReadIsAnErrorWithTheSystemsText) {
  const int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  DeadlineReader reader(folder);
  std::string out;
  EXPECT_EQ(reader.read_some(out, Clock::now() + kHangGuard), Status::error);
  EXPECT_EQ(reader.error_text(), "Is a directory");
  ::close(folder);
}

TEST(WriteAll, AGoneReaderIsABrokenPipeNotTheEndOfTheProgram) {
  ignore_sigpipe();
  Pipe pipe;
  pipe.close_reader();
  EXPECT_EQ(write_all(pipe.write_end, "anyone there?"), EPIPE);
  EXPECT_EQ(write_all(pipe.write_end, ""), 0);  // nothing to write: nothing fails
}

}  // namespace
}  // namespace harnwick
