#include "Pelmorant.Camera/OutputFeedSource.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <vector>

#include "Pelmorant.Camera/OutputFeedSectionCheck.h"
#include "engine/feed/OutputFeedSection.h"
#include "model/feed/OutputFeedName.h"
#include "model/frames/Nv12Frame.h"
#include "model/time/Clocks.h"
#include "platform/core/RuntimeFolder.h"
#include "support/ForkedFeedWriter.h"
#include "support/PatternFrames.h"
#include "support/ResizeSharedObject.h"

namespace pelmorant {
namespace {

using testing::ForkedWriter;
using testing::PatternFrames;
using testing::ResizeSharedObject;

constexpr std::int64_t kSecond = 10'000'000;

// A clock the test moves by hand (monotonic ticks).
struct ManualClock {
  std::int64_t Now = 1'000 * kSecond;
  OutputFeedSource::Clock Function() {
    return [this] { return Now; };
  }
};

// A shared-memory object of the feed's name made by hand, with a chosen size, owner and mode;
// removed again at the end.
class HandMadeSection {
 public:
  HandMadeSection(const std::string& name, off_t size, mode_t mode) : path_("/" + name) {
    fd_ = shm_open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd_ < 0 || fchmod(fd_, mode) != 0 || ftruncate(fd_, size) != 0) throw std::runtime_error("shm set-up failed");
  }
  ~HandMadeSection() {
    close(fd_);
    shm_unlink(path_.c_str());
  }
  bool GiveTo(uid_t uid) { return fchown(fd_, uid, static_cast<gid_t>(-1)) == 0; }

 private:
  std::string path_;
  int fd_ = -1;
};

class OutputFeedSourceTest : public ::testing::Test {
 protected:
  FrameReadStatus Read(OutputFeedSource& source, std::int64_t utcNow = UtcNowTicks()) {
    return source.Read(destination_, kNv12Pitch, utcNow);
  }

  std::string name_ = OutputFeedName::New();
  std::uint32_t session_ = Session::CurrentId();
  ManualClock clock_;
  std::vector<std::uint8_t> destination_ = std::vector<std::uint8_t>(kNv12FrameBytes);
};

TEST_F(OutputFeedSourceTest, FreshFramesFromAWriterInAnotherProcessThenStaleOnceItStopped) {
  const auto section = OutputFeedSection::Create(name_);
  PatternFrames frames;
  ForkedWriter writer(*section, frames, ForkedWriter::Pace::ThirtyPerSecond);
  ASSERT_TRUE(writer.Started());
  OutputFeedSource source(session_, name_);
  std::set<std::uint8_t> seeds;
  WaitableTimer timer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (seeds.size() < 5 && std::chrono::steady_clock::now() < deadline) {
    // A writer starved by a busy machine may leave a frame older than half a second: Stale.
    const auto status = Read(source);
    ASSERT_NE(status, FrameReadStatus::NoBuffer);
    if (status == FrameReadStatus::Fresh) {
      const auto seed = PatternFrames::SeedOf(destination_);
      ASSERT_TRUE(seed.has_value()) << "a Fresh frame mixed two frames";
      seeds.insert(*seed);
    }
    EXPECT_TRUE(source.IsOpen());
    EXPECT_FALSE(source.LastOpenError().has_value());
    timer.Wait(100'000);
  }
  EXPECT_GE(seeds.size(), 5u);

  writer.Stop();
  EXPECT_EQ(source.Read(destination_, kNv12Pitch, UtcNowTicks() + 5'000'001), FrameReadStatus::Stale);
  EXPECT_TRUE(PatternFrames::SeedOf(destination_).has_value());
}

TEST_F(OutputFeedSourceTest, AMissingSectionGivesNoBufferAndItsErrorNeverNamesThePath) {
  OutputFeedSource source(session_, name_, clock_.Function());
  EXPECT_EQ(Read(source), FrameReadStatus::NoBuffer);
  EXPECT_FALSE(source.IsOpen());
  ASSERT_TRUE(source.LastOpenError().has_value());
  const std::string error = *source.LastOpenError();
  EXPECT_EQ(error.rfind("Output Feed section: PlatformError ", 0), 0u) << error;
  EXPECT_NE(error.find("<name>"), std::string::npos) << error;
  EXPECT_EQ(error.find(name_), std::string::npos) << error;
  EXPECT_EQ(error.find("Pelmorant.OutputFeed"), std::string::npos) << error;
}

TEST_F(OutputFeedSourceTest, WithoutValidAttributesEveryReadIsNoBuffer) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> session;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"no session", std::nullopt, OutputFeedName::New()},
      {"no name", 1000, std::nullopt},
      {"upper-case digit", 1000, "Pelmorant.OutputFeed.0123456789ABCDEF0123456789abcdef"},
  };
  for (const auto& c : cases) {
    OutputFeedSource source(c.session, c.name, clock_.Function());
    EXPECT_EQ(Read(source), FrameReadStatus::NoBuffer) << c.what;
    EXPECT_EQ(source.LastOpenError(), "the camera was not given a valid session id and Output Feed name") << c.what;
  }
}

TEST_F(OutputFeedSourceTest, SectionsTheApplicationWouldNotMakeAreRefused) {
  struct Case {
    const char* what;
    off_t size;
    mode_t mode;
    const char* problem;
  };
  const Case cases[] = {
      {"4096 bytes", 4096, 0600, "the section size 4096 is outside 3110464..3145728"},
      {"one byte too many", 3'145'729, 0600, "the section size 3145729 is outside 3110464..3145728"},
      {"writable by the group", 3'110'464, 0620, "the section is writable by group or others (mode 0620)"},
  };
  for (const auto& c : cases) {
    const std::string name = OutputFeedName::New();
    HandMadeSection section(name, c.size, c.mode);
    OutputFeedSource source(session_, name, clock_.Function());
    EXPECT_EQ(Read(source), FrameReadStatus::Invalid) << c.what;
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(source.LastOpenError(), std::string("Output Feed section refused: ") + c.problem) << c.what;
  }
}

TEST_F(OutputFeedSourceTest, TheLargestAndSmallestSizesAreAcceptedAsIsAZeroedHeaderAsInvalid) {
  for (const off_t size : {off_t{3'110'464}, off_t{3'145'728}}) {
    const std::string name = OutputFeedName::New();
    HandMadeSection section(name, size, 0600);
    OutputFeedSource source(session_, name, clock_.Function());
    EXPECT_EQ(Read(source), FrameReadStatus::Invalid) << size;  // no header written yet
    EXPECT_TRUE(source.IsOpen()) << size;
  }
}

TEST_F(OutputFeedSourceTest, ASectionOwnedByAnotherUidIsRefused) {
  HandMadeSection section(name_, 3'110'464, 0600);
  if (!section.GiveTo(session_ + 1)) GTEST_SKIP() << "changing a section's owner needs root";
  OutputFeedSource source(session_, name_, clock_.Function());
  EXPECT_EQ(Read(source), FrameReadStatus::Invalid);
  EXPECT_EQ(source.LastOpenError(), "Output Feed section refused: the section is owned by uid " +
                                        std::to_string(session_ + 1) + ", not by the session's uid " +
                                        std::to_string(session_));
}

TEST_F(OutputFeedSourceTest, OpeningIsTriedAtMostOnceASecondUntilTheSectionAppears) {
  OutputFeedSource source(session_, name_, clock_.Function());
  EXPECT_EQ(Read(source), FrameReadStatus::NoBuffer);
  // The frames are read at the time they were written, so a slow machine cannot make them stale.
  const std::int64_t written = UtcNowTicks();
  const auto section = OutputFeedSection::Create(name_);
  section->Write(PatternFrames().Frame(7), written);
  // Within the second the section is not looked for again.
  clock_.Now += kSecond - 1;
  EXPECT_EQ(Read(source, written), FrameReadStatus::NoBuffer);
  clock_.Now += 1;
  EXPECT_EQ(Read(source, written), FrameReadStatus::Fresh);
  EXPECT_EQ(PatternFrames::SeedOf(destination_), 7);

  // The application quits: the mapping still shows the last frame, stale, and the section is
  // reopened (and found missing) once its second has passed without a fresh frame.
  section->Dispose();
  clock_.Now += kSecond / 2;
  EXPECT_EQ(Read(source, written + 6 * kSecond), FrameReadStatus::Stale);
  clock_.Now += kSecond / 2 + 1;
  EXPECT_EQ(Read(source), FrameReadStatus::NoBuffer);
  EXPECT_FALSE(source.IsOpen());

  // After a release the next read opens at once.
  const auto again = OutputFeedSection::Create(name_);
  again->Write(PatternFrames().Frame(9), written);
  source.Dispose();
  EXPECT_EQ(Read(source, written), FrameReadStatus::Fresh);
  EXPECT_EQ(PatternFrames::SeedOf(destination_), 9);
}

TEST_F(OutputFeedSourceTest, ASectionShrunkAfterItWasMappedIsRefusedInsteadOfRead) {
  const std::int64_t written = UtcNowTicks();
  const auto section = OutputFeedSection::Create(name_);
  section->Write(PatternFrames().Frame(3), written);
  OutputFeedSource source(session_, name_, clock_.Function());
  ASSERT_EQ(Read(source, written), FrameReadStatus::Fresh);

  ASSERT_TRUE(ResizeSharedObject(name_, 4096));
  EXPECT_EQ(Read(source, written), FrameReadStatus::Invalid);
  EXPECT_FALSE(source.IsOpen());
  EXPECT_EQ(source.LastOpenError(), "Output Feed section refused: the section size 4096 is outside 3110464..3145728");
  // Until the next opening is due the refusal stands without another look at the section.
  clock_.Now += kSecond - 1;
  EXPECT_EQ(Read(source, written), FrameReadStatus::Invalid);

  // Grown back, the section is mapped again once a second has passed: the header kept in its
  // first page still holds the last frame's counter and time, while the frame's bytes are zero.
  ASSERT_TRUE(ResizeSharedObject(name_, 3'110'464));
  clock_.Now += 1;
  EXPECT_EQ(Read(source, written), FrameReadStatus::Fresh);
  EXPECT_EQ(destination_.back(), 0);
  EXPECT_TRUE(source.IsOpen());
  EXPECT_FALSE(source.LastOpenError().has_value());
}

TEST(OutputFeedSectionCheckTest, TheFirstProblemOfASection) {
  const std::uint32_t owner = 1000;
  EXPECT_EQ(OutputFeedSectionCheck::Problem({3'110'464, owner, 0600, false}, owner),
            "the section is not a shared-memory object");
  EXPECT_EQ(OutputFeedSectionCheck::Problem({3'110'464, owner, 0602, true}, owner),
            "the section is writable by group or others (mode 0602)");
  EXPECT_EQ(OutputFeedSectionCheck::Problem({3'110'463, owner, 0644, true}, owner),
            "the section size 3110463 is outside 3110464..3145728");
  EXPECT_EQ(OutputFeedSectionCheck::Problem({3'110'464, owner, 0644, true}, owner), std::nullopt);
  EXPECT_EQ(OutputFeedSectionCheck::Problem({3'145'728, owner, 0400, true}, owner), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
