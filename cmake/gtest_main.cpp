// The main function of every GoogleTest executable here. CTest counts a test as skipped by its
// exit status alone (77, see harnwick.cmake): the run ends with 77 only when it succeeded and
// every test that ran was skipped. Any failure (a test, a suite's set-up, the environment) keeps
// GoogleTest's failing status, and a failure after main returns (a sanitizer's report at exit)
// replaces the status, so a test that both skips and fails is counted as failed.
#include <gtest/gtest.h>

namespace {

constexpr int kAllSkipped = 77;

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  if (status != 0) return status;
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  const bool all_skipped = run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count();
  return all_skipped ? kAllSkipped : 0;
}
