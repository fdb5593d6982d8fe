// Runs a check in a forked child with an alarm and an address-space limit, for code whose fault is to block
// for ever or to read without bound: such a fault then fails the test within seconds instead of hanging the
// test run or exhausting the machine's memory. The bounds only matter when the check fails; a passing check
// returns at once.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace velmora::test {

// Seconds a check may take before the child is killed: far beyond what any of these checks needs on a
// loaded machine, short enough that a hang shows up as a failure rather than as a test-run time-out.
inline constexpr unsigned kBoundedChildSeconds = 30;
// Address space the child may use: the test program's own mappings plus a margin, far below the machine's
// memory, so a read without bound fails (allocation failure, abort) long before it strains the machine.
inline constexpr rlim_t kBoundedChildBytes = rlim_t{1} << 30;

inline void BoundChild() {
  ::alarm(kBoundedChildSeconds);
  const rlimit limit{kBoundedChildBytes, kBoundedChildBytes};
  ::setrlimit(RLIMIT_AS, &limit);
}

// Expects `check` to return true in the child; it may print its findings to standard error, which the failure
// message shows.
inline void ExpectInBoundedChild(const std::function<bool()>& check) {
  GTEST_FLAG_SET(death_test_style, "fast");  // fork at this point: no re-run of the test's set-up
  EXPECT_EXIT(
      {
        BoundChild();
        std::_Exit(check() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace velmora::test
