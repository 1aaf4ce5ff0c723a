#include "model/feed/MappedOutputFeed.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "model/feed/OutputFeedLayout.h"
#include "model/feed/OutputFeedReader.h"
#include "model/feed/OutputFeedWriter.h"
#include "model/frames/Nv12Frame.h"
#include "model/frames/Nv12View.h"
#include "platform/core/PlatformError.h"
#include "support/ResizeSharedObject.h"
#include "support/UniqueSharedName.h"

namespace pelmorant {
namespace {

using testing::ResizeSharedObject;
using testing::UniqueSharedName;

TEST(MappedOutputFeedTest, MapsExactlyOneSectionAndRefusesUseAfterDispose) {
  auto section = SharedSection::CreateNew(UniqueSharedName(), OutputFeedLayout::kSectionBytes + 5000);
  ASSERT_TRUE(section.has_value());
  MappedOutputFeed feed(section->Duplicate(), SharedAccess::ReadWrite);
  EXPECT_EQ(feed.Span().size(), 3'110'464u);
  feed.Span()[3'110'463] = 1;
  feed.Dispose();
  feed.Dispose();
  EXPECT_THROW(feed.Span(), std::logic_error);
}

TEST(MappedOutputFeedTest, ASectionShorterThanTheFeedIsAPlatformError) {
  auto section = SharedSection::CreateNew(UniqueSharedName(), OutputFeedLayout::kSectionBytes - 1);
  ASSERT_TRUE(section.has_value());
  EXPECT_THROW(MappedOutputFeed(section->Duplicate(), SharedAccess::ReadOnly), PlatformError);
}

TEST(MappedOutputFeedTest, ItsSpanFollowsASectionShrunkAndGrownByAnotherHandle) {
  const std::string name = UniqueSharedName();
  auto section = SharedSection::CreateNew(name, OutputFeedLayout::kSectionBytes);
  ASSERT_TRUE(section.has_value());
  MappedOutputFeed feed(section->Duplicate(), SharedAccess::ReadWrite);
  ASSERT_TRUE(ResizeSharedObject(name, 4000));
  EXPECT_EQ(feed.Status().Size, 4000u);
  ASSERT_EQ(feed.Span().size(), 4000u);
  feed.Span()[3999] = 1;  // the part the section still holds stays usable
  // A feed reader and writer given the cut span refuse it instead of touching the lost pages.
  std::vector<std::uint8_t> frame(kNv12FrameBytes);
  EXPECT_EQ(OutputFeedReader::Read(feed.Span(), frame, kNv12Pitch, 0), FrameReadStatus::Invalid);
  EXPECT_THROW(OutputFeedWriter::WriteFrame(feed.Span(), Nv12View::FromFrame(frame)), std::invalid_argument);
  ASSERT_TRUE(ResizeSharedObject(name, OutputFeedLayout::kSectionBytes + 100));
  EXPECT_EQ(feed.Span().size(), OutputFeedLayout::kSectionBytes);
  feed.Dispose();
  EXPECT_THROW(feed.Status(), std::logic_error);
}

}  // namespace
}  // namespace pelmorant
