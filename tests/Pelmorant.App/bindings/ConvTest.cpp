/*
 * Checks the conversion functions that QML bindings call to turn view model values into texts,
 * flags, numbers, colours and picture addresses. The plain conversions run from tables whose rows
 * hold a computed and an expected value, compared in one loop. The picture tests go further: they
 * load an Image in a real scene, wait for its asynchronous load to end and check its size and the
 * logged lines. The last test looks at the address book behind those pictures, where the address
 * depends on which byte buffer is meant and how it is to be read.
 */
#include "Pelmorant.App/bindings/Conv.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QQmlPropertyMap>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Pelmorant.App/bindings/BoundValues.h"
#include "Pelmorant.App/bindings/PictureProvider.h"
#include "support/QmlScene.h"

namespace pelmorant {
namespace {

// A null as QML passes it. It differs from a default QVariant, which stands for undefined;
// VisibleIfSet is tested with both.
const QVariant kNull = QVariant::fromValue(nullptr);
// The text, flag and number functions use no picture addresses.
const Conv kConv(nullptr);

// Enums reach QML as a number with a name. VisibleFor is given a name to match, and the match is
// case-sensitive: "live" does not match "Live".
QVariant Kind(int number, const char* name) { return QVariant::fromValue(BoundEnum{number, QString::fromLatin1(name)}); }

// A footage row as the list model shows it.
std::unique_ptr<QQmlPropertyMap> Footage(const char* kind, bool missing) {
  auto row = std::make_unique<QQmlPropertyMap>();
  // Video is numbered 0 and every other name 1.
  row->insert("Kind", Kind(std::string(kind) == "Video" ? 0 : 1, kind));
  row->insert("IsMissing", missing);
  row->insert("LengthText", QStringLiteral("1:05"));
  return row;
}

// Actual is computed while the table is built, so the loop only compares. Name tells which row
// failed.
struct TextCase {
  const char* Name;
  QString Actual;
  QString Expected;
};

TEST(ConvTest, TextFunctions) {
  // A null title reads as empty text, which leaves the trailing space in "Show ". For footage,
  // being missing outweighs the kind: video and sound then give the same line, without the length.
  const TextCase cases[] = {
      {"full screen", kConv.FullScreenText(true), "Exit full screen"},
      {"not full screen", kConv.FullScreenText(false), "Full screen"},
      {"playing", kConv.PlayGlyph(true), QString(QChar(0xE769))},
      {"paused", kConv.PlayGlyph(false), QString(QChar(0xE768))},
      {"hotkey button", kConv.HotkeyButtonName("Draw", "Ctrl+Shift+D"), "Draw: Ctrl+Shift+D"},
      {"reset hotkey", kConv.ResetHotkeyName("Draw"), "Reset Draw"},
      {"remove add-on", kConv.RemoveAddOnName("Faces"), "Remove Faces"},
      {"locate", kConv.LocateName("clip.mp4"), "Locate clip.mp4"},
      {"show", kConv.ShowName("Bubble"), "Show Bubble"},
      {"action", kConv.ActionName("Show in folder", "clip.mp4"), "Show in folder clip.mp4"},
      {"guest action", kConv.GuestAction("Can draw:", "Ann"), "Can draw: Ann"},
      {"saved text", kConv.SavedTextName("Greeting", "Ctrl+1", false), "Greeting, hotkey Ctrl+1"},
      {"saved text next", kConv.SavedTextName("Greeting", "Ctrl+1", true), "Greeting, hotkey Ctrl+1, next"},
      {"null title", kConv.ShowName(kNull), "Show "},
      {"command key", kConv.CommandKeyText("Ctrl+K"), "Ctrl+K"},
      {"video", kConv.FootageDetail(Footage("Video", false).get()), "Video, 1:05"},
      {"sound", kConv.FootageDetail(Footage("Sound", false).get()), "Sound, 1:05"},
      {"missing", kConv.FootageDetail(Footage("Video", true).get()), "Missing: the file has moved or been deleted"},
      {"missing sound", kConv.FootageDetail(Footage("Sound", true).get()),
       "Missing: the file has moved or been deleted"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Actual, c.Expected) << c.Name;
}

struct FlagCase {
  const char* Name;
  bool Actual;
  bool Expected;
};

TEST(ConvTest, VisibilityAndFlagFunctions) {
  QObject object;
  // VisibleIfSet asks whether there is a value, not whether it is truthy: 0.0 counts as set, while
  // null, a null object pointer and undefined do not. A missing sound gets no sound icon.
  const FlagCase cases[] = {
      {"text", kConv.VisibleIf("a"), true},
      {"empty text", kConv.VisibleIf(""), false},
      {"null text", kConv.VisibleIf(kNull), false},
      {"true", kConv.VisibleIfTrue(true), true},
      {"false", kConv.VisibleIfTrue(false), false},
      {"collapsed if true", kConv.CollapsedIfTrue(true), false},
      {"collapsed if false", kConv.CollapsedIfTrue(false), true},
      {"set object", kConv.VisibleIfSet(QVariant::fromValue<QObject*>(&object)), true},
      {"null object", kConv.VisibleIfSet(QVariant::fromValue<QObject*>(nullptr)), false},
      {"set number", kConv.VisibleIfSet(0.0), true},
      {"null number", kConv.VisibleIfSet(kNull), false},
      {"undefined", kConv.VisibleIfSet(QVariant()), false},
      {"collapsed if set", kConv.CollapsedIfSet(QVariant::fromValue<QObject*>(&object)), false},
      {"collapsed if null", kConv.CollapsedIfSet(kNull), true},
      {"is set", kConv.IsSet(QVariant::fromValue<QObject*>(&object)), true},
      {"is not set", kConv.IsSet(kNull), false},
      {"visible for its kind", kConv.VisibleFor(Kind(1, "StandIn"), "StandIn"), true},
      {"visible for another kind", kConv.VisibleFor(Kind(0, "Live"), "StandIn"), false},
      {"names compare exactly", kConv.VisibleFor(Kind(0, "Live"), "live"), false},
      {"visible for null", kConv.VisibleFor(kNull, "Live"), false},
      {"sound icon", kConv.SoundIconFor(Footage("Sound", false).get()), true},
      {"sound icon missing", kConv.SoundIconFor(Footage("Sound", true).get()), false},
      {"sound icon video", kConv.SoundIconFor(Footage("Video", false).get()), false},
      {"sound icon null", kConv.SoundIconFor(nullptr), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Actual, c.Expected) << c.Name;
}

struct NumberCase {
  const char* Name;
  double Actual;
  double Expected;
};

TEST(ConvTest, NumberFunctions) {
  // A null volume falls back to 100. TakenOpacity gives full opacity when either flag is true and
  // 0.2 only when both are false. The borders are cast because brace initialisation refuses an
  // implicit conversion from a non-constant integer to double.
  const NumberCase cases[] = {
      {"greyed", kConv.Greyed(true), 0.35},
      {"not greyed", kConv.Greyed(false), 1.0},
      {"volume", kConv.VolumeValue(40.0), 40.0},
      {"no volume", kConv.VolumeValue(kNull), 100.0},
      {"mine border", static_cast<double>(kConv.MineBorder(true)), 3.0},
      {"other border", static_cast<double>(kConv.MineBorder(false)), 1.0},
      {"can choose", kConv.TakenOpacity(true, false), 1.0},
      {"mine", kConv.TakenOpacity(false, true), 1.0},
      {"taken", kConv.TakenOpacity(false, false), 0.2},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.Actual, c.Expected) << c.Name;
}

TEST(ConvTest, RgbBrushIsOpaqueFromTheDigitsAfterTheFirstCharacter) {
  // The digits are read in pairs: FF is 255, 80 is 128 and 00 is 0. Alpha is 255 although the text
  // names none.
  EXPECT_EQ(kConv.RgbBrush("#FF8000"), QColor(255, 128, 0, 255));
  // Lower-case digits count too: 0a is 10.
  EXPECT_EQ(kConv.RgbBrush("#00000a"), QColor(0, 0, 10, 255));
  // G is no hex digit, so the result is an invalid colour and not black.
  EXPECT_FALSE(kConv.RgbBrush("#GG0000").isValid());
}

// Text is a QVariant so that a null can be passed as well as a string.
struct InfoTipCase {
  const char* Name;
  QVariant Text;
  QString Line;
  QString More;
};

TEST(ConvTest, InfoTipSplitsAtTheFirstSentenceEnd) {
  // A sentence ends at a period followed by spaces and then something other than a lower-case
  // letter. So "1.5" has no space to split at, "e.g. the" goes on in lower case, and "Wait. 3"
  // splits before the digit. Lower case is not limited to ASCII, as "Un. école" shows. The spaces
  // at the split belong to neither part, and a period at the very end leaves the rest empty.
  const InfoTipCase cases[] = {
      {"two sentences", "Records the screen. Sound comes too.", "Records the screen.", "Sound comes too."},
      {"several spaces", "First.   Second.", "First.", "Second."},
      {"periods in numbers and at the end", "Version 1.5 is 2.0 times faster.", "Version 1.5 is 2.0 times faster.",
       ""},
      {"lower-case after the space", "See e.g. the guide. Then go.", "See e.g. the guide.", "Then go."},
      {"a digit starts the rest", "Wait. 3 seconds left.", "Wait.", "3 seconds left."},
      {"non-ASCII lower-case", "Un. école", "Un. école", ""},
      {"no sentence end", "Just one", "Just one", ""},
      {"empty", "", "", ""},
      {"null", kNull, "", ""},
  };
  // Both halves are checked on the same text, so the two functions have to agree on where it
  // splits.
  for (const auto& c : cases) {
    EXPECT_EQ(kConv.InfoTipLine(c.Text), c.Line) << c.Name;
    EXPECT_EQ(kConv.InfoTipMore(c.Text), c.More) << c.Name;
  }
}

// Loads an Image with the picture's address and waits until it has loaded or failed.
constexpr char kPictureScene[] = R"(
import QtQuick
import Pelmorant.Bindings

Item {
    required property var bytes
    // A screen picture (Width, Height, Bgra) in place of the bytes when set.
    required property QtObject screen
    Image {
        objectName: "Image"
        asynchronous: true
        source: (screen ? Conv.ScreenPictureSource(screen) : Conv.Picture(bytes)) ?? ""
    }
}
)";

// Width and height differ so that swapped sides would show. Every call returns a new buffer with
// the same contents, which the address test relies on.
BindBytes Png() {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(QColor(10, 20, 30));
  QByteArray png;
  QBuffer buffer(&png);
  image.save(&buffer, "PNG");
  return std::make_shared<const std::vector<std::uint8_t>>(png.begin(), png.end());
}

class PictureTest : public ::testing::Test {
 protected:
  // The Image's size once it has stopped loading.
  QSize Shown(const BindBytes& bytes, QObject* screen = nullptr) {
    // Builds a fresh scene per call. The screen picture, when given, takes the place of the bytes.
    scene_ = std::make_unique<QmlScene>(kPictureScene,
                                        QVariantMap{{"bytes", QVariant::fromValue(bytes)},
                                                    {"screen", QVariant::fromValue(screen)}},
                                        [this](const std::string& line) {
                                          // The image loads asynchronously, so a line may arrive
                                          // from a loading thread while the test's thread reads
                                          // the list.
                                          std::lock_guard lock(mutex_);
                                          lines_.push_back(line);
                                        });
    QObject* image = scene_->Find("Image");
    while (image->property("status").toInt() == 2 /* Image.Loading */) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The picture's own size, which is 0x0 when nothing could be loaded.
    return image->property("sourceSize").toSize();
  }
  std::vector<std::string> Lines() {
    // Returns a copy made under the lock, so the caller can compare it while further lines come
    // in.
    std::lock_guard lock(mutex_);
    return lines_;
  }

  std::mutex mutex_;
  std::vector<std::string> lines_;
  // Declared last and so destroyed first: the scene's log callback uses the mutex and the lines
  // above.
  std::unique_ptr<QmlScene> scene_;
};

TEST_F(PictureTest, APngShowsAtItsSize) {
  EXPECT_EQ(Shown(Png()), QSize(4, 3));
  EXPECT_TRUE(Lines().empty());
}

TEST_F(PictureTest, GarbageGivesAnEmptyImageAndALogLine) {
  const auto garbage = std::make_shared<const std::vector<std::uint8_t>>(100, std::uint8_t{0x5A});
  EXPECT_EQ(Shown(garbage), QSize(0, 0));
  EXPECT_EQ(Lines(), std::vector<std::string>{"Picture not shown: its bytes could not be decoded as a picture."});
}

TEST_F(PictureTest, NoBytesHaveNoAddress) {
  EXPECT_EQ(Shown(nullptr), QSize(0, 0));
  // A failed load would also give 0x0, so the source itself is checked: without bytes the Image is
  // given no address to load.
  EXPECT_EQ(scene_->Read("Image", "source").toUrl(), QUrl());
}

// A 3x2 screen picture as its bound object shows it, with `bytes` bytes of BGRA pixels.
std::unique_ptr<QQmlPropertyMap> ScreenPicture(std::size_t bytes) {
  auto screen = std::make_unique<QQmlPropertyMap>();
  screen->insert("Width", 3);
  screen->insert("Height", 2);
  screen->insert("Bgra", QVariant::fromValue(BindBytes(std::make_shared<const std::vector<std::uint8_t>>(bytes, 0xFF))));
  return screen;
}

TEST_F(PictureTest, AScreenPictureShowsItsPixelsAtItsSize) {
  // 3 by 2 pixels at four bytes each make 24 bytes, exactly enough.
  const auto screen = ScreenPicture(3 * 2 * 4);
  EXPECT_EQ(Shown(nullptr, screen.get()), QSize(3, 2));
}

TEST_F(PictureTest, AScreenPictureWithTooFewPixelsIsAnEmptyImage) {
  // With 23 bytes the last pixel is incomplete. The picture is refused as a whole instead of being
  // shown in part.
  const auto screen = ScreenPicture(3 * 2 * 4 - 1);
  EXPECT_EQ(Shown(nullptr, screen.get()), QSize(0, 0));
}

TEST(PictureAddressesTest, TheSameBytesKeepTheirAddressAndOtherBytesGetAnother) {
  PictureAddresses addresses;
  // Two buffers with equal contents. Their addresses must differ all the same, because an address
  // belongs to the buffer and not to what is in it.
  const auto a = Png();
  const auto b = Png();
  EXPECT_EQ(addresses.AddressOfEncoded(a), addresses.AddressOfEncoded(a));
  EXPECT_NE(addresses.AddressOfEncoded(a), addresses.AddressOfEncoded(b));
  EXPECT_TRUE(addresses.AddressOfEncoded(a).startsWith("image://pelmorant/"));
  // The same buffer read as raw pixels is another picture than the one decoded from it, so it
  // needs an address of its own.
  EXPECT_NE(addresses.AddressOfPixels(a, 1, 1), addresses.AddressOfEncoded(a));
}

}  // namespace
}  // namespace pelmorant
