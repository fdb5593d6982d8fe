/*
 * Checks that ReadTextFile returns a file's whole content, or nothing, depending on a byte limit
 * and on what kind of path it is given. Each test gets its own temporary directory, which SetUp
 * creates and TearDown removes, and Write puts files into it. The first test compares each case's
 * result with an expected optional, where nullopt means refused. The second test runs each read
 * through test::ExpectInBoundedChild, so a read that hangs or floods cannot stall the suite.
 */
#include "transmit/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/bounded_child.h"

namespace velmora {
namespace {

class ReadTextFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and separate tests from sharing files.
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora-textfile-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = (dir_ / name).string();
    // Binary mode writes the bytes unchanged, and the temporary stream is closed before the path
    // is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(ReadTextFileTest, ReadsARegularFileWholeUpToTheLimit) {
  // Ten bytes with an embedded NUL; the explicit length keeps the string from stopping at it.
  const std::string ten(
      "0123456\0"
      "89",
      10);
  const struct {
    const char* name;
    std::string path;
    size_t limit;
    std::optional<std::string> expected;
  } cases[] = {
      {"within the limit", Write("a.txt", ten), 11, ten},
      {"exactly the limit", Write("b.txt", ten), 10, ten},
      {"one byte over", Write("c.txt", ten), 9, std::nullopt},
      {"empty", Write("d.txt", ""), 10, ""},
      {"missing", (dir_ / "missing.txt").string(), 10, std::nullopt},
      {"no name", "", 10, std::nullopt},
      {"folder", dir_.string(), 10, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadTextFile(c.path, c.limit), c.expected);
  }
}

// A FIFO with no writer would block an ordinary open for ever, and /dev/zero never ends.
TEST_F(ReadTextFileTest, RefusesFifosAndDevicesAtOnce) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    // size_t{4} << 20 is 4194304 bytes, a limit far above the FIFO's and device's empty content.
    test::ExpectInBoundedChild([&] { return !ReadTextFile(path, size_t{4} << 20).has_value(); });
  }
}

}  // namespace
}  // namespace velmora
