/*
 * Passes pictures between PhotoImagingService and xclip over a real X11 clipboard, in both
 * directions: xclip reads a picture the service copied, and the service reads a picture and a file
 * list that xclip offers. Service tasks are run through the manual dispatcher, and waits on the
 * other program run Qt's events. The clipboard's sequence number tells a new offer from what was
 * there before.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>

#include "Pelmorant.App/services/QtClipboard.h"
#include "engine/photo/PhotoCodec.h"
#include "engine/photo/PhotoImagingService.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/ThreadPool.h"
#include "support/Files.h"
#include "support/RunEventsUntil.h"
#include "support/RunTask.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProgram.h"
#include "support/TempFolder.h"
#include "support/X11GuiApplication.h"

namespace pelmorant {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One X server and one Qt application on it for the suite; `xclip` is the other program.
class QtClipboardX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = new testing::X11GuiApplication("pelmorant-clipboard-tests"); }
  static void TearDownTestSuite() { delete display_; }

  template <typename T>
  T Run(Task<T> task) {
    return testing::RunOnDispatcher(ui_, std::move(task));
  }

  // Starts xclip owning the clipboard with `file` as `type`, and waits until Qt has seen it.
  std::unique_ptr<testing::SpawnedProgram> OfferWithXclip(const std::string& type, const std::filesystem::path& file) {
    // Taken before xclip starts, since a change that came before this reading would not be noticed
    // by the wait below.
    const std::uint32_t before = clipboard_.SequenceNumber();
    // With -quiet xclip stays in the foreground, so the returned object stands for the clipboard's
    // owner. The caller must keep it while reading, as the data is served on request.
    auto owner = std::make_unique<testing::SpawnedProgram>(
        "/usr/bin/xclip",
        std::vector<std::string>{"-quiet", "-selection", "clipboard", "-t", type, "-i", file.string()});
    // An earlier owner's end raises the number too: wait until the clipboard offers the type.
    EXPECT_TRUE(testing::RunEventsUntil([&] {
      // The number goes first: an earlier owner may have offered the same type, and its old list
      // must not end the wait.
      if (clipboard_.SequenceNumber() == before) return false;
      const auto types = clipboard_.Types();
      return std::find(types.begin(), types.end(), type) != types.end();
    }));
    return owner;
  }

  static inline testing::X11GuiApplication* display_ = nullptr;

  testing::TempFolder folder_;
  ThreadPool pool_{1, "clipboard test pool"};
  ManualDispatcher ui_;
  QtClipboard clipboard_;
  PhotoImagingService service_{pool_, ui_, clipboard_};
};

TEST_F(QtClipboardX11Test, AnotherProgramReadsOurCopyAsPng) {
  // The second pixel has alpha 128, so the exact comparison at the end covers partial transparency
  // as well as colour.
  const PhotoPixels pixels(Bytes{1, 2, 3, 255, 4, 5, 6, 128}, 2, 1);
  Run(service_.CopyToClipboardAsync(pixels));
  const auto out = folder_ / "out.png";
  // A shell is used for the redirection, because xclip writes the picture to its standard output.
  testing::SpawnedProgram reader("/bin/sh",
                                 {"-c", "xclip -selection clipboard -t image/png -o > '" + out.string() + "'"});
  // This process owns the clipboard and answers xclip's request from its event loop. Blocking in
  // Wait before the reader has ended would leave that request unanswered, so events run first.
  ASSERT_TRUE(testing::RunEventsUntil([&] { return !reader.Running(); }));
  reader.Wait();
  EXPECT_EQ(*PhotoCodec::Decode(out).Bgra(), *pixels.Bgra());
}

TEST_F(QtClipboardX11Test, AnotherProgramsPictureOrFileListIsRead) {
  const PhotoPixels red(Bytes{0, 0, 255, 255}, 1, 1);
  const Bytes png = PhotoCodec::Encode(red, PhotoFormat::Png, 100);
  // The upper-case extension matters for the file list below, where the picture has to be found by
  // its path.
  testing::WriteText(folder_ / "X.PNG", std::string(png.begin(), png.end()));
  testing::WriteText(folder_ / "notes.txt", "text");
  // The text file is listed first, so the read has to pass over it to reach the picture. Entries
  // in a URI list end with a carriage return and a line feed.
  testing::WriteText(folder_ / "list", "file://" + (folder_ / "notes.txt").string() + "\r\nfile://" +
                                           (folder_ / "X.PNG").string() + "\r\n");
  // Our own copy differs from the red pixel, so a read that still returned it would fail the
  // comparisons below.
  const std::uint32_t mine = Run(service_.CopyToClipboardAsync(PhotoPixels(Bytes{9, 9, 9, 255}, 1, 1)));
  {
    // This owner is destroyed at the end of the block, before the second xclip starts, so the two
    // offers do not overlap.
    const auto owner = OfferWithXclip("image/png", folder_ / "X.PNG");
    EXPECT_GT(service_.GetClipboardSequenceNumber(), mine);
    const auto picture = Run(service_.ReadClipboardAsync());
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(*picture->Bgra(), *red.Bgra());
  }
  const auto owner = OfferWithXclip("text/uri-list", folder_ / "list");
  const auto picture = Run(service_.ReadClipboardAsync());
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(*picture->Bgra(), *red.Bgra());
}

}  // namespace
}  // namespace pelmorant
