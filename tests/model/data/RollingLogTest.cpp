#include "model/data/RollingLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/time/Ticks.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

// 2026-06-09 10:13:20.123 UTC, always.
class RollingLogFixedClock final : public TimeProvider {
 public:
  std::int64_t UtcNow() const override { return UtcTicksFromUnix(1'781'000'000, 123'456'789); }
  DateTimeOffset LocalNow() const override { return DateTimeOffset{UtcNow(), 0}; }
};

constexpr char kRollingLogStamp[] = "2026-06-09 10:13:20.123Z ";

std::string LogLine(const std::string& message) { return kRollingLogStamp + message + "\r\n"; }

class RollingLogTest : public ::testing::Test {
 protected:
  RollingLog Log(std::uint64_t limit) const {
    return RollingLog(root_ / "logs" / "app.log", limit, std::make_shared<RollingLogFixedClock>());
  }
  const TempFolder root_;
};

TEST_F(RollingLogTest, WritesTheStampedLineInUtf8WithCrLfIntoANewLogsFolderOnlyForItsOwner) {
  RollingLog log = Log(1'048'576);
  EXPECT_EQ(log.Path(), root_ / "logs" / "app.log");
  EXPECT_EQ(log.OlderPath(), root_ / "logs" / "app.1.log");
  ASSERT_TRUE(log.Write("Quit: done \xC3\xA9").Ok());
  ASSERT_TRUE(log.Write("two\nlines").Ok());
  EXPECT_EQ(ReadText(log.Path()),
            "2026-06-09 10:13:20.123Z Quit: done \xC3\xA9\r\n"
            "2026-06-09 10:13:20.123Z two\nlines\r\n");
  struct stat st {};
  ASSERT_EQ(stat(log.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RollingLogTest, RollsOverBeforeALineThatWouldPassTheLimit) {
  const std::string line = LogLine("0123456789");
  struct Case {
    const char* Name;
    std::string Existing;  // app.log before the write
    std::uint64_t Limit;
    std::string ExpectedLog;    // app.log after writing "0123456789"
    std::string ExpectedOlder;  // app.1.log after it (it held "old" before)
  };
  const std::vector<Case> cases = {
      {"below the limit appends", line, 3 * line.size(), line + line, "old"},
      {"exactly at the limit appends", line + line, 3 * line.size(), line + line + line, "old"},
      {"one byte more rolls over", line + line, 3 * line.size() - 1, line, line + line},
      {"an oversized line stands alone", line, line.size() - 1, line, line},
      {"an oversized first line is written", "", line.size() - 1, line, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RollingLog log = Log(c.Limit);
    fs::remove_all(root_ / "logs");
    WriteText(log.OlderPath(), "old");
    if (!c.Existing.empty()) WriteText(log.Path(), c.Existing);
    ASSERT_TRUE(log.Write("0123456789").Ok());
    EXPECT_EQ(ReadText(log.Path()), c.ExpectedLog);
    EXPECT_EQ(ReadText(log.OlderPath()), c.ExpectedOlder);
  }
}

TEST_F(RollingLogTest, LinesOfConcurrentWritersNeverInterleave) {
  RollingLog log = Log(1'048'576);
  constexpr int kThreads = 8, kLines = 1000;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) log.Write("writer " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& writer : writers) writer.join();

  std::istringstream text(ReadText(log.Path()));
  std::vector<int> next(kThreads, 0);
  std::string line;
  int count = 0;
  while (std::getline(text, line)) {
    ++count;
    int t = -1, i = -1;
    char rest[4] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "2026-06-09 10:13:20.123Z writer %d line %d%3c", &t, &i, rest), 3) << line;
    ASSERT_STREQ(rest, "\r") << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(i, next[t]++) << "each writer's lines in order";
  }
  EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(RollingLogTest, AFailureComesBackAsTextWithoutThrowing) {
  // A folder where the file should be fails for root too, which ignores permission bits.
  fs::create_directories(root_ / "logs" / "app.log");
  RollingLog log = Log(1'048'576);
  const Result<> written = log.Write("line");
  ASSERT_FALSE(written.Ok());
  EXPECT_EQ(*written.Error(), "Could not write the log " + log.Path().string() + ": Is a directory");
}

}  // namespace
}  // namespace pelmorant
