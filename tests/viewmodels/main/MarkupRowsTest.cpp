// The rows the host's and the guest's Markup lists show: what each state of a guest reads as,
// which answers its buttons give, the notices' texts, and the guest's palette swatches.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/core/BindableMembers.h"
#include "viewmodels/main/GuestColourChoice.h"
#include "viewmodels/main/MarkupGuestRow.h"
#include "viewmodels/main/MarkupNoticeRow.h"

namespace pelmorant {
namespace {

// The answers a row gave, as "Allow 7", "SetCanDraw 7 false" and so on.
struct Answers {
  std::vector<std::string> Given;

  // The callbacks hold a pointer to this object, so it must outlive every button press on a row
  // that uses them.
  MarkupGuestRow::Actions Actions() {
    const auto named = [this](std::string name) {
      // The name is captured by copy, because the outer lambda's parameter is gone by the time a
      // button is pressed.
      return [this, name](std::int32_t id) { Given.push_back(name + " " + std::to_string(id)); };
    };
    // Designated initialisers must follow the order in which the fields are declared.
    return {.Allow = named("Allow"),
            .Deny = named("Deny"),
            .Remove = named("Remove"),
            .SetCanDraw =
                [this](std::int32_t id, bool on) {
                  Given.push_back("SetCanDraw " + std::to_string(id) + (on ? " true" : " false"));
                },
            .Clear = named("Clear")};
  }
};

TEST(MarkupRowsTest, AGuestRowReadsAsItsState) {
  // Admitted stands for two answers, CanRemove and ShowsCanDraw, which go together. CanClear is
  // separate: it also holds for a guest who left, but not for one still waiting.
  struct Case {
    GuestState State;
    bool CanDraw;
    std::string StateText;
    bool Waiting, Left, Admitted, CanClear;
  };
  for (const Case& c : {Case{GuestState::Waiting, true, "asks to join", true, false, false, false},
                        Case{GuestState::Admitted, true, "can draw", false, false, true, true},
                        Case{GuestState::Admitted, false, "watching only: can't draw", false, false, true, true},
                        Case{GuestState::Left, true, "left", false, true, false, true}}) {
    Answers answers;
    const MarkupGuestRow row({.Id = 7, .Name = "Ada", .State = c.State, .Color = InkColor::Orange, .CanDraw = c.CanDraw},
                             answers.Actions());
    EXPECT_EQ(row.StateText(), c.StateText) << c.StateText;
    EXPECT_EQ(row.IsWaiting(), c.Waiting) << c.StateText;
    EXPECT_EQ(row.IsLeft(), c.Left) << c.StateText;
    EXPECT_EQ(row.CanRemove(), c.Admitted) << c.StateText;
    EXPECT_EQ(row.ShowsCanDraw(), c.Admitted) << c.StateText;
    EXPECT_EQ(row.CanClear(), c.CanClear) << c.StateText;
    EXPECT_TRUE(row.IsUnverified());
    EXPECT_EQ(row.ColorName(), "Orange");
    EXPECT_EQ(row.RequestText(), "Ada (unverified) wants to mark up your screen");
  }
  // No colour is given, so the name is empty. The temporary Answers ends with this statement, so
  // this row's buttons must not be pressed.
  const MarkupGuestRow colourless({.Id = 1, .Name = "Bo"}, Answers().Actions());
  EXPECT_EQ(colourless.ColorName(), "");
}

TEST(MarkupRowsTest, AGuestRowsButtonsAnswerWithTheGuestsIdAndTheSameDrawingAsksNothing) {
  Answers answers;
  MarkupGuestRow row({.Id = 7, .Name = "Ada", .State = GuestState::Admitted, .CanDraw = true}, answers.Actions());
  row.Allow();
  row.Deny();
  row.Remove();
  row.Clear();
  // The guest can already draw, so this asks for nothing; only a value that differs from the row's
  // state is passed on.
  row.SetCanDraw(true);
  row.SetCanDraw(false);
  // Through the binding, as the window's check box writes it.
  const BindMemberList& members = MarkupGuestRow::BindableMembers();
  const BindMember& canDraw = members.Members()[*members.Find("CanDraw")];
  EXPECT_EQ(canDraw.Mode, BindMode::TwoWay);
  // Set reports success even when the value is the same and no answer is given.
  EXPECT_TRUE(canDraw.Set(&row, BindValue(true)));
  EXPECT_TRUE(canDraw.Set(&row, BindValue(false)));
  // Eight calls give six answers, as both requests for true are dropped. The second false still
  // counts because asking does not change the row: it goes on reading as "can draw".
  EXPECT_EQ(answers.Given, (std::vector<std::string>{"Allow 7", "Deny 7", "Remove 7", "Clear 7", "SetCanDraw 7 false",
                                                     "SetCanDraw 7 false"}));
  EXPECT_EQ(members.Members()[*members.Find("RequestText")].Get(&row),
            BindValue(std::string("Ada (unverified) wants to mark up your screen")));
}

TEST(MarkupRowsTest, ANoticeSaysWhoLeftOrWasRemovedAndClosesOrClearsThatGuest) {
  std::vector<std::string> given;
  const auto record = [&](std::string name) {
    return [&given, name](std::int32_t id) { given.push_back(name + " " + std::to_string(id)); };
  };
  // Removed picks the wording, and HasMarkup is passed through as given. Each button answers with
  // the Guest number, so Clear here gives "Clear 3".
  const MarkupNoticeRow removed({.Guest = 3, .Name = "Ada", .Removed = true, .HasMarkup = true}, record("Close"),
                                record("Clear"));
  const MarkupNoticeRow left({.Guest = 4, .Name = "Bo", .Removed = false, .HasMarkup = false}, record("Close"),
                             record("Clear"));
  EXPECT_EQ(removed.Text(), "You removed Ada");
  EXPECT_TRUE(removed.HasMarkup());
  EXPECT_EQ(left.Text(), "Bo left Markup");
  EXPECT_FALSE(left.HasMarkup());
  removed.Clear();
  left.Close();
  EXPECT_EQ(given, (std::vector<std::string>{"Clear 3", "Close 4"}));
}

TEST(MarkupRowsTest, AGuestColourSwatchNamesItsColourAndWhoseItIs) {
  struct Case {
    bool Taken, Mine;
    std::string Label;
    bool CanChoose;
  };
  // Mine wins over Taken: with both set, the label reads "your colour" and not "taken". Only a
  // swatch that is neither can be chosen.
  for (const Case& c : {Case{false, false, "Sky", true}, Case{true, false, "Sky, taken", false},
                        Case{false, true, "Sky, your colour", false}, Case{true, true, "Sky, your colour", false}}) {
    // A new list for each case, so the check below sees this swatch's answer alone.
    std::vector<std::int32_t> chosen;
    const GuestColourChoice swatch({.Index = 9, .Name = "Sky", .Argb = 0xFF0A1BC2, .Taken = c.Taken, .Mine = c.Mine},
                                   [&](std::int32_t index) { chosen.push_back(index); });
    // The alpha byte FF is dropped and the leading zero is kept: 0xFF0A1BC2 reads "#0A1BC2".
    EXPECT_EQ(swatch.Rgb(), "#0A1BC2");
    EXPECT_EQ(swatch.Label(), c.Label);
    EXPECT_EQ(swatch.CanChoose(), c.CanChoose) << c.Label;
    EXPECT_EQ(swatch.IsMine(), c.Mine) << c.Label;
    // Choose passes on index 9 in all four cases. CanChoose only tells the reader whether to offer
    // the swatch; it does not hold the call back.
    swatch.Choose();
    EXPECT_EQ(chosen, std::vector<std::int32_t>{9});
  }
}

}  // namespace
}  // namespace pelmorant
