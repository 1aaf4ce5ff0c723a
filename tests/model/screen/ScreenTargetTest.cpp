/*
 * Checks what a stored recording target may hold and how it is compared, printed and written as
 * JSON. Display and Window build the two valid kinds, and the cases change one field at a time
 * through Edited, so a failure points at that field. A third value, ChoosePart, is deliberately
 * not valid as a target and is told apart by equality alone.
 */
#include "model/screen/ScreenTarget.h"

#include <gtest/gtest.h>

#include "model/json/JsonContext.h"
#include "support/CrlfText.h"
#include "support/Edited.h"

namespace pelmorant {
namespace {

using testing::Crlf;

// Y and Part keep their defaults, and Program stays unset: a display is named by its monitor and
// must not have a program too.
ScreenTarget Display() {
  ScreenTarget target;
  target.Name = "Display 1";
  target.Monitor = "HDMI-1";
  target.X = 1920;
  target.Width = 2560;
  target.Height = 1440;
  return target;
}

// The size stays 0 x 0, which is valid for a window though not for a display.
ScreenTarget Window() {
  ScreenTarget target;
  target.Name = "Notes";
  target.Program = "/usr/bin/notes";
  return target;
}

using testing::Edited;

// Exactly one of monitor and program must hold more than blanks, and Unicode blanks count as blank
// too. The name is judged differently: one space is enough, only a missing or empty name fails. A
// part needs a display and a size above zero.
TEST(ScreenTargetTest, ValidIsTheTargetItselfOnlyWhenItIsConsistent) {
  const struct {
    const char* Case;
    ScreenTarget Target;
    bool Valid;
  } cases[] = {
      {"display", Display(), true},
      {"window", Window(), true},
      {"window of width 0", Edited(Window(), [](auto& t) { t.Width = 0; }), true},
      {"window with a blank monitor", Edited(Window(), [](auto& t) { t.Monitor = " \t"; }), true},
      {"name of one space", Edited(Window(), [](auto& t) { t.Name = " "; }), true},
      {"no name", Edited(Window(), [](auto& t) { t.Name.reset(); }), false},
      {"empty name", Edited(Window(), [](auto& t) { t.Name = ""; }), false},
      {"monitor and program", Edited(Display(), [](auto& t) { t.Program = "/usr/bin/x"; }), false},
      {"neither", Edited(Display(), [](auto& t) { t.Monitor = "\xE3\x80\x80"; }), false},  // ideographic space
      {"display of width 0", Edited(Display(), [](auto& t) { t.Width = 0; }), false},
      {"display of height -1", Edited(Display(), [](auto& t) { t.Height = -1; }), false},
      {"display with a part", Edited(Display(), [](auto& t) { t.Part = PixelRect{10, 20, 200, 100}; }), true},
      {"part of height 0", Edited(Display(), [](auto& t) { t.Part = PixelRect{10, 20, 200, 0}; }), false},
      {"window with a part", Edited(Window(), [](auto& t) { t.Part = PixelRect{0, 0, 200, 100}; }), false},
      {"choose part", ScreenTarget::ChoosePart(), false},
  };
  for (const auto& c : cases) {
    const auto valid = c.Target.Valid();
    EXPECT_EQ(valid.has_value(), c.Valid) << c.Case;
    // Guards the dereference; for the invalid cases the check above is the whole test.
    if (valid) {
      EXPECT_EQ(*valid, c.Target) << c.Case;
    }
  }
}

// There is no flag for this choice, so any changed field, such as a monitor, makes the target an
// ordinary one.
TEST(ScreenTargetTest, ChoosePartIsRecognisedByValueEquality) {
  const ScreenTarget& choose = ScreenTarget::ChoosePart();
  EXPECT_EQ(choose.Name, "Part of a screen\xE2\x80\xA6");
  EXPECT_EQ(choose, Edited(ScreenTarget(), [](auto& t) { t.Name = "Part of a screen\xE2\x80\xA6"; }));
  EXPECT_NE(choose, Edited(choose, [](auto& t) { t.Monitor = "HDMI-1"; }));
  EXPECT_FALSE(choose.IsDisplay());
}

TEST(ScreenTargetTest, EqualityHashAndTextForm) {
  const ScreenTarget part = Edited(Display(), [](auto& t) { t.Part = PixelRect{1, 2, 3, 4}; });
  EXPECT_EQ(part, Edited(Display(), [](auto& t) { t.Part = PixelRect{1, 2, 3, 4}; }));
  // The edit changes nothing and yields an equal separate object, so the hash has to come from the
  // values, with the part included.
  EXPECT_EQ(std::hash<ScreenTarget>{}(part), std::hash<ScreenTarget>{}(Edited(part, [](auto&) {})));
  EXPECT_NE(part, Display());
  EXPECT_NE(Display(), Edited(Display(), [](auto& t) { t.Monitor = "hdmi-1"; }));  // texts compare ordinally
  EXPECT_EQ(part.ToString(),
            "ScreenTarget { Name = Display 1, Monitor = HDMI-1, Program = , X = 1920, Y = 0, Width = 2560, "
            "Height = 1440, Part = PixelRect { X = 1, Y = 2, Width = 3, Height = 4 }, IsDisplay = True }");
  EXPECT_EQ(Window().ToString(),
            "ScreenTarget { Name = Notes, Monitor = , Program = /usr/bin/notes, X = 0, Y = 0, Width = 0, Height = 0, "
            "Part = , IsDisplay = False }");
}

// Absent fields are not treated alike: a missing monitor or program is written as null, while a
// missing part leaves no trace in the text.
TEST(ScreenTargetTest, StoredFormLeavesOutAnAbsentPart) {
  const auto description = AppJson.Describe<ScreenTarget>();
  const std::string window = Crlf(R"({
  "name": "Notes",
  "monitor": null,
  "program": "/usr/bin/notes",
  "x": 0,
  "y": 0,
  "width": 0,
  "height": 0
})");
  EXPECT_EQ(description.Write(Window()), window);
  EXPECT_EQ(description.Read(window), Window());
  const std::string part = Crlf(R"({
  "name": "Display 1",
  "monitor": "HDMI-1",
  "program": null,
  "x": 1920,
  "y": 0,
  "width": 2560,
  "height": 1440,
  "part": {
    "x": 10,
    "y": 20,
    "width": 200,
    "height": 100
  }
})");
  const ScreenTarget withPart = Edited(Display(), [](auto& t) { t.Part = PixelRect{10, 20, 200, 100}; });
  EXPECT_EQ(description.Write(withPart), part);
  EXPECT_EQ(description.Read(part), withPart);
  // Reading is more lenient than writing: members left out take their defaults, and a null part
  // counts as absent.
  EXPECT_EQ(description.Read(R"({"name": "Notes", "program": "/usr/bin/notes", "part": null})"), Window());
  // An empty object is a part that is present, with all its numbers at their defaults, and so
  // differs from null.
  EXPECT_EQ(description.Read(R"({"part": {}})")->Part, PixelRect{});
}

}  // namespace
}  // namespace pelmorant
