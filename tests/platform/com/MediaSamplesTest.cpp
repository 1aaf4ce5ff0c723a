#include "platform/com/MediaSamples.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/com/MediaDescriptors.h"

namespace pelmorant {
namespace {

ComPtr<IMediaType> Nv12Type(std::uint32_t width, std::uint32_t height) {
  auto type = CreateMediaType();
  type->SetGuid(ComIds::kSubtype, ComIds::kVideoFormatNv12);
  type->SetUInt64(ComIds::kFrameSize, std::uint64_t{width} << 32 | height);
  return type;
}

TEST(VideoSampleAllocatorTest, HandsOutItsSamplesUntilAllAreInUseAndTakesReleasedOnesBack) {
  const auto allocator = CreateVideoSampleAllocator();
  ComPtr<ISample> sample;
  EXPECT_EQ(allocator->AllocateSample(sample.Put()), MF_E_NOT_INITIALIZED);
  ASSERT_EQ(allocator->InitializeSampleAllocator(3, Nv12Type(1920, 1080).Get()), S_OK);
  std::vector<ComPtr<ISample>> out(3);
  for (auto& s : out) ASSERT_EQ(allocator->AllocateSample(s.Put()), S_OK);
  EXPECT_EQ(allocator->AllocateSample(sample.Put()), MF_E_SAMPLEALLOCATOR_EMPTY);

  // A released sample comes back with nothing of its last use.
  out[1]->SetSampleTime(5);
  out[1]->SetUInt32(Guid{1}, 1);
  ISample* const released = out[1].Get();
  out[1].Reset();
  ASSERT_EQ(allocator->AllocateSample(sample.Put()), S_OK);
  EXPECT_EQ(sample.Get(), released);
  std::int64_t time = 0;
  EXPECT_EQ(sample->GetSampleTime(&time), MF_E_NO_SAMPLE_TIMESTAMP);
  std::uint32_t count = 1;
  EXPECT_EQ(sample->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0u);

  // Samples still out outlive the pool's end.
  EXPECT_EQ(allocator->UninitializeSampleAllocator(), S_OK);
  EXPECT_EQ(sample->SetSampleDuration(333'333), S_OK);
}

TEST(VideoSampleAllocatorTest, EachSampleHoldsOnePictureBufferOfTheTypesSize) {
  const auto allocator = CreateVideoSampleAllocator();
  EXPECT_EQ(allocator->InitializeSampleAllocator(1, CreateMediaType().Get()), MF_E_INVALIDTYPE);
  ASSERT_EQ(allocator->InitializeSampleAllocator(1, Nv12Type(1920, 1080).Get()), S_OK);
  ComPtr<ISample> sample;
  ASSERT_EQ(allocator->AllocateSample(sample.Put()), S_OK);
  ComPtr<IMediaBuffer> buffer;
  ASSERT_EQ(sample->GetBufferByIndex(0, buffer.Put()), S_OK);
  const auto picture = buffer.As<IBuffer2D>();
  ASSERT_TRUE(picture);
  std::uint8_t *scanline0 = nullptr, *start = nullptr;
  std::int32_t pitch = 0;
  std::uint32_t length = 0, contiguous = 0;
  ASSERT_EQ(picture->Lock2DSize(&scanline0, &pitch, &start, &length), S_OK);
  EXPECT_EQ(pitch, 1920);
  EXPECT_EQ(length, 3'110'400u);
  EXPECT_EQ(scanline0, start);
  EXPECT_EQ(picture->Unlock2D(), S_OK);
  EXPECT_EQ(picture->GetContiguousLength(&contiguous), S_OK);
  EXPECT_EQ(contiguous, 3'110'400u);
  // Both interfaces are one object.
  EXPECT_EQ(picture.As<IMediaBuffer>().Get(), buffer.Get());
  EXPECT_EQ(buffer->SetCurrentLength(length + 1), E_INVALIDARG);
}

TEST(PresentationDescriptorTest, CopiesKeepTheirOwnSelectionAndShareTheStreams) {
  const auto type = Nv12Type(1920, 1080);
  const auto stream = CreateStreamDescriptor(0, {type});
  ComPtr<IMediaTypeHandler> handler;
  ASSERT_EQ(stream->GetMediaTypeHandler(handler.Put()), S_OK);
  ComPtr<IMediaType> current;
  EXPECT_EQ(handler->GetCurrentMediaType(current.Put()), MF_E_NOT_INITIALIZED);
  EXPECT_EQ(handler->SetCurrentMediaType(type.Get()), S_OK);
  EXPECT_EQ(handler->GetCurrentMediaType(current.Put()), S_OK);
  EXPECT_EQ(current.Get(), type.Get());

  const auto descriptor = CreatePresentationDescriptor({stream});
  ComPtr<IPresentationDescriptor> copy;
  ASSERT_EQ(descriptor->Clone(copy.Put()), S_OK);
  EXPECT_EQ(copy->SelectStream(0), S_OK);
  EXPECT_EQ(copy->SelectStream(1), E_INVALIDARG);
  bool selected = true;
  ComPtr<IStreamDescriptor> got;
  ASSERT_EQ(descriptor->GetStreamDescriptorByIndex(0, &selected, got.Put()), S_OK);
  EXPECT_FALSE(selected);
  ASSERT_EQ(copy->GetStreamDescriptorByIndex(0, &selected, got.Put()), S_OK);
  EXPECT_TRUE(selected);
  EXPECT_EQ(got.Get(), stream.Get());
}

}  // namespace
}  // namespace pelmorant
