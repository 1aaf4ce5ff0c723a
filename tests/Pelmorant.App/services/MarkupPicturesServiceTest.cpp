/*
 * Shares windows and displays of a private X server through the markup picture service and checks
 * what reaches the connection. The service sends text messages and JPEG pictures to a recording
 * connection, which keeps them in order and wakes the waiting test. Pictures are decoded by the
 * separate ffmpeg program and compared by colour with a tolerance. The tests cover when a picture
 * is due, when its size is announced again, how large pictures are scaled, and that nothing is
 * sent once a feed has been disposed.
 */
#include "Pelmorant.App/services/MarkupPicturesService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "model/markup/MarkupWire.h"
#include "platform/screen/CaptureCandidates.h"
#include "support/BgraPixels.h"
#include "support/CommandOutput.h"
#include "support/DisplayCandidates.h"
#include "support/PrivateXServer.h"
#include "support/TempFolder.h"
#include "support/TestDesktop.h"

namespace pelmorant {
namespace {

constexpr std::uint32_t kShareWhite = 0xFFFFFF;
constexpr std::uint32_t kShareRed = 0xFF0000;
constexpr std::uint32_t kShareBlue = 0x0000FF;
constexpr std::uint32_t kShareGreen = 0x00FF00;
// An upper limit for a wait, not a delay: waits end as soon as the pictures are there.
constexpr std::chrono::seconds kShareWaitCap{30};

// A host connection that keeps what is sent, in order, and counts what came after it was told
// the sender was disposed.
class RecordingConnection final : public IMarkupConnection {
 public:
  struct Sent {
    bool Picture = false;
    std::string Text;
    std::vector<std::uint8_t> Bytes;
  };

  bool Send(std::string text) override { return Keep({false, std::move(text), {}}); }
  bool SendPicture(std::vector<std::uint8_t> bytes) override { return Keep({true, {}, std::move(bytes)}); }
  void Dispose() override {}

  // Waits until `count` pictures were sent; everything sent up to then.
  std::vector<Sent> WaitForPictures(std::size_t count) {
    // Returns a copy taken under the lock, so the caller can read it while more arrives. On a
    // timeout it records a failure and returns what there is.
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, kShareWaitCap, [&] { return pictures_ >= count; }))
        << "only " << pictures_ << " pictures came";
    return sent_;
  }

  std::vector<Sent> SentSoFar() {
    std::lock_guard lock(mutex_);
    return sent_;
  }

  // Call it after the feed's Dispose has returned; from then on, whatever is sent counts as late.
  void SenderDisposed() {
    std::lock_guard lock(mutex_);
    disposed_ = true;
  }

  int SentAfterDispose() {
    std::lock_guard lock(mutex_);
    return afterDispose_;
  }

 private:
  // Both kinds of message pass through here under one lock, which keeps their order and makes the
  // late count exact.
  bool Keep(Sent sent) {
    std::lock_guard lock(mutex_);
    if (disposed_) ++afterDispose_;
    if (sent.Picture) ++pictures_;
    sent_.push_back(std::move(sent));
    changed_.notify_all();
    return true;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Sent> sent_;
  std::size_t pictures_ = 0;
  bool disposed_ = false;
  int afterDispose_ = 0;
};

// A sent picture decoded by the ffmpeg program into straight BGRA.
struct DecodedPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Bgra;

  // The colour as 0xRRGGBB, the form of the constants above.
  std::uint32_t At(int x, int y) const { return testing::BgraColourAt(Bgra, Width, x, y); }
};

DecodedPicture DecodeWithFfmpeg(const std::vector<std::uint8_t>& jpeg) {
  testing::TempFolder folder;
  const auto path = folder.Path() / "picture.jpg";
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before ffprobe opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                              static_cast<std::streamsize>(jpeg.size()));
  const std::string size = testing::CommandOutput(
      "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x '" + path.string() + "'");
  DecodedPicture picture;
  // The size arrives as text such as "640x480". If nothing can be read, both stay 0.
  std::sscanf(size.c_str(), "%dx%d", &picture.Width, &picture.Height);
  const std::string raw =
      testing::CommandOutput("ffmpeg -v error -i '" + path.string() + "' -f rawvideo -pix_fmt bgra -");
  picture.Bgra.assign(raw.begin(), raw.end());
  // Four bytes a pixel: 640 x 480 needs 1,228,800. Less would mean that the picture was cut short.
  EXPECT_EQ(picture.Bgra.size(), static_cast<std::size_t>(picture.Width) * picture.Height * 4);
  return picture;
}

// Each channel within `tolerance` of the colour: JPEG keeps flat areas close, not exact.
bool Near(std::uint32_t seen, std::uint32_t colour, int tolerance = 24) {
  // Goes through blue, green and red and ignores the top byte. A difference of exactly `tolerance`
  // still passes: 0xE7 is near 0xFF (24 apart), 0xE6 is not.
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((seen >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > tolerance) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> TextsOf(const std::vector<RecordingConnection::Sent>& sent) {
  std::vector<std::string> texts;
  // Pictures become a marker, so that a whole exchange can be compared by its order without their
  // bytes.
  for (const auto& one : sent) texts.push_back(one.Picture ? "<picture>" : one.Text);
  return texts;
}

// The reference points into `sent`, which must outlive it. Without a picture it is an empty list.
const std::vector<std::uint8_t>& LastPicture(const std::vector<RecordingConnection::Sent>& sent) {
  for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
    if (it->Picture) return it->Bytes;
  }
  static const std::vector<std::uint8_t> none;
  return none;
}

CaptureCandidate WindowCandidate(std::uint64_t window, std::string name) {
  CaptureCandidate candidate;
  candidate.Handle = window;
  candidate.Target.Name = std::move(name);
  candidate.Target.Program = "/usr/bin/notes";
  return candidate;
}

// A sharing session's parts: the service with its log and the connection it sends to.
struct Sharing {
  // For starts that must succeed; a failing start is tested on the service directly.
  std::shared_ptr<IMarkupPictureFeed> Start(std::optional<CaptureCandidate> target) {
    auto started = service.Start(connection, std::move(target));
    EXPECT_TRUE(started.Ok()) << started.Error().value_or("");
    return started.Value();
  }

  // Declared before the service, whose callback writes into it through `this`. For the same reason
  // a Sharing must stay where it was built.
  std::vector<std::string> log;
  MarkupPicturesService service{[this](const std::string& line) { log.push_back(line); }};
  std::shared_ptr<RecordingConnection> connection = std::make_shared<RecordingConnection>();
};

TEST(MarkupPicturesServiceTest, AStillDisplaySendsOnePictureWithAspectShowingItsWindowsAndTheCursor) {
  testing::PrivateXServer server(640, 480);
  testing::TestDesktop desktop;
  // A white window over the whole display gives the later checks a known background.
  desktop.Map(desktop.Make(640, 480, false, kShareWhite, 0, 0));
  const auto red = desktop.Make(200, 100, false, kShareRed, 100, 100);
  desktop.Map(red);
  desktop.MovePointer(400, 300);
  desktop.Sync();
  Sharing sharing;
  auto feed = sharing.Start(testing::FirstDisplayCandidate());
  EXPECT_EQ(sharing.log, (std::vector<std::string>{"Markup: sending pictures of the display 'Screen 1'."}));
  auto sent = sharing.connection->WaitForPictures(1);
  EXPECT_EQ(TextsOf(sent), (std::vector<std::string>{MarkupWire::Aspect(640, 480, 1), "<picture>"}));
  const auto picture = DecodeWithFfmpeg(LastPicture(sent));
  ASSERT_EQ(picture.Width, 640);
  ASSERT_EQ(picture.Height, 480);
  EXPECT_TRUE(Near(picture.At(200, 150), kShareRed));
  EXPECT_TRUE(Near(picture.At(50, 50), kShareWhite));
  EXPECT_TRUE(Near(picture.At(600, 450), kShareWhite));
  int cursorPixels = 0;
  // Counts the pixels that are not white in the 20 x 20 square around the pointer at (400, 300).
  // The red window ends at (300, 200), so they can only come from the pointer.
  for (int y = 295; y < 315; ++y) {
    for (int x = 395; x < 415; ++x) cursorPixels += Near(picture.At(x, y), kShareWhite) ? 0 : 1;
  }
  EXPECT_GT(cursorPixels, 10) << "the pointer is drawn where it is";
  // The same pixels drawn again send nothing; the next change is the next picture, without "aspect".
  desktop.Fill(red, kShareRed);
  desktop.Sync();
  desktop.Fill(red, kShareBlue);
  desktop.Sync();
  sent = sharing.connection->WaitForPictures(2);
  EXPECT_EQ(TextsOf(sent), (std::vector<std::string>{MarkupWire::Aspect(640, 480, 1), "<picture>", "<picture>"}));
  EXPECT_TRUE(Near(DecodeWithFfmpeg(LastPicture(sent)).At(200, 150), kShareBlue));
  // A guest let in on a still screen gets the same picture again, after "aspect".
  feed->Admitted();
  sent = sharing.connection->WaitForPictures(3);
  // In order: aspect, picture, picture, then aspect and picture for the guest. The last picture
  // has the same bytes as the one before it.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[3].Text, MarkupWire::Aspect(640, 480, 1));
  EXPECT_EQ(sent[4].Bytes, sent[2].Bytes);
  feed->Dispose();
}

TEST(MarkupPicturesServiceTest, AResizedWindowSendsAspectWithItsNewSize) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  const auto window = desktop.Make(800, 600, false, kShareGreen, 0, 0);
  desktop.Map(window);
  desktop.Sync();
  Sharing sharing;
  auto feed = sharing.Start(WindowCandidate(window, "Notes"));
  EXPECT_EQ(sharing.log, (std::vector<std::string>{"Markup: sending pictures of the window 'Notes'."}));
  sharing.connection->WaitForPictures(1);
  // The first picture is awaited before this, so that the old size has already been announced.
  desktop.Resize(window, 1000, 600);
  desktop.Sync();
  const auto sent = sharing.connection->WaitForPictures(2);
  EXPECT_EQ(TextsOf(sent), (std::vector<std::string>{MarkupWire::Aspect(800, 600, 1), "<picture>",
                                                     MarkupWire::Aspect(1000, 600, 1), "<picture>"}));
  const auto picture = DecodeWithFfmpeg(LastPicture(sent));
  EXPECT_EQ(picture.Width, 1000);
  EXPECT_EQ(picture.Height, 600);
  // x 900 lies beyond the old width of 800, so this part exists only in the resized window.
  EXPECT_TRUE(Near(picture.At(900, 300), kShareGreen));
}

TEST(MarkupPicturesServiceTest, AWideDisplayArrivesAt1280WideWithItsOwnSizeAndTheDesktopScaleInAspect) {
  testing::PrivateXServer server(2560, 1440);
  testing::TestDesktop desktop;
  // 144 dpi against the usual 96 is a scale of 1.5, which the aspect message must carry.
  desktop.SetText(desktop.Root(), "RESOURCE_MANAGER", "Xft.antialias:\t1\nXft.dpi:\t144\n");
  desktop.Map(desktop.Make(2560, 1440, false, kShareWhite, 0, 0));
  desktop.Map(desktop.Make(1280, 1440, false, kShareBlue, 1280, 0));
  // Keeps the pointer away from the points sampled below.
  desktop.MovePointer(0, 0);
  desktop.Sync();
  Sharing sharing;
  auto feed = sharing.Start(testing::FirstDisplayCandidate());
  const auto sent = sharing.connection->WaitForPictures(1);
  EXPECT_EQ(TextsOf(sent), (std::vector<std::string>{MarkupWire::Aspect(2560, 1440, 1.5f), "<picture>"}));
  const auto picture = DecodeWithFfmpeg(LastPicture(sent));
  EXPECT_EQ(picture.Width, 1280);
  EXPECT_EQ(picture.Height, 720);
  // The picture is half the display's size: (320, 360) shows display point (640, 720) in the white
  // half, and (960, 360) shows (1920, 720) in the blue half.
  EXPECT_TRUE(Near(picture.At(320, 360), kShareWhite));
  EXPECT_TRUE(Near(picture.At(960, 360), kShareBlue));
}

TEST(MarkupPicturesServiceTest, AMinimisedWindowSendsNothingUntilRestored) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  const auto window = desktop.Make(300, 200, false, kShareGreen, 0, 0);
  desktop.Map(window);
  desktop.Sync();
  Sharing sharing;
  auto feed = sharing.Start(WindowCandidate(window, "Notes"));
  sharing.connection->WaitForPictures(1);
  // Minimised as a window manager does it: iconic and unmapped, drawn meanwhile.
  desktop.SetCardinals(window, "WM_STATE", "WM_STATE", {3, 0});
  desktop.Unmap(window);
  // Red must not turn up in a picture, since it is drawn only while the window is unmapped.
  desktop.Fill(window, kShareRed);
  desktop.Sync();
  desktop.SetCardinals(window, "WM_STATE", "WM_STATE", {1, 0});
  desktop.Map(window);
  desktop.Fill(window, kShareBlue);
  desktop.Sync();
  const auto sent = sharing.connection->WaitForPictures(2);
  // One aspect and two pictures: the size is the same after restoring, so it is not announced
  // again.
  ASSERT_EQ(sent.size(), 3u) << "nothing while it was minimised";
  EXPECT_TRUE(Near(DecodeWithFfmpeg(LastPicture(sent)).At(150, 100), kShareBlue));
}

TEST(MarkupPicturesServiceTest, DisposeWhileAPictureIsEncodedSendsNothingAfterIt) {
  testing::PrivateXServer server(2560, 1440);
  testing::TestDesktop desktop;
  const auto screen = desktop.Make(2560, 1440, false, kShareWhite, 0, 0);
  desktop.Map(screen);
  desktop.Sync();
  // Each colour differs from the one before it, starting from the white window, so that each
  // round's fill is a real change.
  const std::uint32_t colours[] = {kShareRed, kShareBlue, kShareGreen, kShareWhite};
  for (int round = 0; round < 4; ++round) {
    Sharing sharing;
    auto feed = sharing.Start(testing::FirstDisplayCandidate());
    sharing.connection->WaitForPictures(1);
    // A changed screen starts the next encode at once (a second picture is due after 0.2 s at
    // the latest); the feed ends at a different point of it each round.
    desktop.Fill(screen, colours[round]);
    desktop.Sync();
    // Every other round also asks for a repeat, so the feed ends with that request pending as
    // well.
    if (round % 2 == 1) feed->Admitted();
    feed->Dispose();
    // Marked after the first Dispose has returned. The second Dispose and the feed's destruction
    // must add nothing.
    sharing.connection->SenderDisposed();
    feed->Dispose();
    feed.reset();
    EXPECT_EQ(sharing.connection->SentAfterDispose(), 0);
  }
}

TEST(MarkupPicturesServiceTest, StartFailsWithoutATargetAndForAGoneWindow) {
  testing::PrivateXServer server;
  testing::TestDesktop desktop;
  // Made and destroyed at once, which leaves an id that names no window any more.
  const auto gone = desktop.Make();
  desktop.Destroy(gone);
  desktop.Sync();
  Sharing sharing;
  auto none = sharing.service.Start(sharing.connection, std::nullopt);
  EXPECT_EQ(none.Error(), "Nothing was picked to share.");
  auto goneResult = sharing.service.Start(sharing.connection, WindowCandidate(gone, "Notes"));
  ASSERT_TRUE(goneResult.Error());
  EXPECT_EQ(goneResult.Error()->rfind("'Notes' cannot be shared now: ", 0), 0u) << *goneResult.Error();
  // A reason must follow the fixed beginning; its wording is left open.
  EXPECT_GT(goneResult.Error()->size(), std::string("'Notes' cannot be shared now: ").size());
  // A failed start neither logs that it is sending nor sends anything.
  EXPECT_TRUE(sharing.log.empty());
  EXPECT_TRUE(sharing.connection->SentSoFar().empty());
}

}  // namespace
}  // namespace pelmorant
