/*
 * Checks that bytes put on QtClipboard under a MIME type read back unchanged and that text and
 * local files are worked out from the type present; the GUI application has to exist before the
 * clipboard is made.
 */
#include "Pelmorant.App/services/QtClipboard.h"

#include <gtest/gtest.h>

#include "support/QmlScene.h"

namespace pelmorant {
namespace {

TEST(QtClipboardTest, ACopyReadsBackWithItsTypeAndRaisesTheNumber) {
  EnsureGuiApplication();
  QtClipboard clipboard;
  const std::uint32_t before = clipboard.SequenceNumber();
  // The zero in the middle and the 255 would expose a step that handles the picture as a C string
  // or as text.
  const std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 1, 2, 255};
  clipboard.SetData("image/png", bytes);
  EXPECT_GT(clipboard.SequenceNumber(), before);
  const auto types = clipboard.Types();
  EXPECT_NE(std::find(types.begin(), types.end(), "image/png"), types.end());
  EXPECT_EQ(clipboard.Data("image/png"), bytes);
  EXPECT_EQ(clipboard.Data("image/jpeg"), std::nullopt);
  EXPECT_EQ(clipboard.Text(), std::nullopt);
  EXPECT_TRUE(clipboard.LocalFiles().empty());
}

TEST(QtClipboardTest, ReadsTextAsUtf8AndLocalFilesFromUrls) {
  EnsureGuiApplication();
  QtClipboard clipboard;
  clipboard.SetData("text/plain", {'G', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 'e'});
  EXPECT_EQ(clipboard.Text(), "Grüße");
  // %20 has to decode to a space and the https entry has to be dropped, so three lines give two
  // paths.
  const std::string list = "file:///tmp/a%20b.png\r\nhttps://example.invalid/c.png\r\nfile:///tmp/d.gif\r\n";
  clipboard.SetData("text/uri-list", std::vector<std::uint8_t>(list.begin(), list.end()));
  EXPECT_EQ(clipboard.LocalFiles(), (std::vector<std::filesystem::path>{"/tmp/a b.png", "/tmp/d.gif"}));
}

}  // namespace
}  // namespace pelmorant
