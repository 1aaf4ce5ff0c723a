/*
 * Exercises an undo history of plain strings as tables of operations, then once with real photo
 * states. A script row names an operation and the complete visible state expected after it;
 * RunScript feeds the rows in order to one history, and Run turns the text into the method call.
 * Rows depend on those before them, so adding, removing or reordering a row changes what the later
 * ones must expect. The last test pushes photo states to show which edits count as a change.
 */
#include "model/photo/EditHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/photo/BlankPictures.h"
#include "model/photo/PhotoHistory.h"

namespace pelmorant {
namespace {

// One operation on a history of named states and everything the history shows after it.
struct Step {
  std::string Operation;  // "push X", "undo", "redo", "retract" or "save"
  bool Result;
  std::vector<std::string> States;
  std::ptrdiff_t Index;
  // Position in States of the state marked saved, or -1 when none of the states held is the saved
  // one.
  std::ptrdiff_t SavedIndex;
  bool IsSaved;
  bool CanUndo;
  bool CanRedo;
};

// Returns what the called method reports, so a script can also expect refusals, such as a push of
// the current state or an undo at the first state. The prefix "push " is five characters long, so
// "push A" pushes "A".
bool Run(EditHistory<std::string>& history, const std::string& operation) {
  if (operation.starts_with("push ")) return history.Push(operation.substr(5));
  if (operation == "undo") return history.Undo();
  if (operation == "redo") return history.Redo();
  if (operation == "retract") return history.Retract();
  if (operation == "save") {
    history.MarkSaved();
    // MarkSaved gives no result to compare, so rows with "save" must expect true.
    return true;
  }
  // A misspelt operation fails the test here without stopping it, even where the row expects
  // false; the remaining steps still run.
  ADD_FAILURE() << "unknown operation " << operation;
  return false;
}

// Starts from the single state "I" at index 0. A savedIndex of 0 means that state is the saved
// one, and -1 means nothing is saved yet.
void RunScript(std::ptrdiff_t savedIndex, const std::vector<Step>& script) {
  EditHistory<std::string> history("I", savedIndex);
  for (std::size_t i = 0; i < script.size(); ++i) {
    const Step& step = script[i];
    // Names the step, counted from 1, in the failure messages below, which would otherwise all
    // point at the same few lines.
    SCOPED_TRACE(::testing::Message() << "step " << i + 1 << ": " << step.Operation);
    EXPECT_EQ(Run(history, step.Operation), step.Result);
    EXPECT_EQ(history.States(), step.States);
    EXPECT_EQ(history.Index(), step.Index);
    // The expected index is used as a subscript into the row's own list, so a row must give an
    // Index from 0 to States.size() - 1.
    EXPECT_EQ(history.Current(), step.States[static_cast<std::size_t>(step.Index)]);
    EXPECT_EQ(history.SavedIndex(), step.SavedIndex);
    EXPECT_EQ(history.IsSaved(), step.IsSaved);
    EXPECT_EQ(history.CanUndo(), step.CanUndo);
    EXPECT_EQ(history.CanRedo(), step.CanRedo);
  }
}

TEST(EditHistoryTest, ANewHistoryHoldsOnlyTheInitialState) {
  // No saved index is given, and the last expectation shows that the default counts the initial
  // state as saved.
  const EditHistory<std::string> opened("I");
  EXPECT_EQ(opened.States(), std::vector<std::string>{"I"});
  EXPECT_EQ(opened.Current(), "I");
  EXPECT_FALSE(opened.CanUndo());
  EXPECT_FALSE(opened.CanRedo());
  EXPECT_TRUE(opened.IsSaved());
}

TEST(EditHistoryTest, APastedPictureIsUnsavedUntilMarkedSaved) {
  // With -1, going back to "I" does not make the history saved. Saving at index 1 ties the mark to
  // "A", so the undo after it leaves the history unsaved again.
  RunScript(-1, {
                    {"push A", true, {"I", "A"}, 1, -1, false, true, false},
                    {"undo", true, {"I", "A"}, 0, -1, false, false, true},
                    {"redo", true, {"I", "A"}, 1, -1, false, true, false},
                    {"save", true, {"I", "A"}, 1, 1, true, true, false},
                    {"undo", true, {"I", "A"}, 0, 1, false, false, true},
                });
}

TEST(EditHistoryTest, PushingTheCurrentStateChangesNothingAndKeepsTheRedoStates) {
  // Only the current state is compared: at index 0 "I" is refused and "A" can still be redone. The
  // refused redo at the end shows that nothing lies beyond "A".
  RunScript(0, {
                   {"push A", true, {"I", "A"}, 1, 0, false, true, false},
                   {"undo", true, {"I", "A"}, 0, 0, true, false, true},
                   {"push I", false, {"I", "A"}, 0, 0, true, false, true},
                   {"redo", true, {"I", "A"}, 1, 0, false, true, false},
                   {"push A", false, {"I", "A"}, 1, 0, false, true, false},
                   {"redo", false, {"I", "A"}, 1, 0, false, true, false},
               });
}

TEST(EditHistoryTest, APushAfterUndoDropsTheRedoStates) {
  // At index 1 of I, A, B the push of C cuts off B before appending, so the list stays three long
  // and C takes index 2.
  RunScript(0, {
                   {"push A", true, {"I", "A"}, 1, 0, false, true, false},
                   {"push B", true, {"I", "A", "B"}, 2, 0, false, true, false},
                   {"undo", true, {"I", "A", "B"}, 1, 0, false, true, true},
                   {"push C", true, {"I", "A", "C"}, 2, 0, false, true, false},
                   {"undo", true, {"I", "A", "C"}, 1, 0, false, true, true},
                   {"undo", true, {"I", "A", "C"}, 0, 0, true, false, true},
                   {"undo", false, {"I", "A", "C"}, 0, 0, true, false, true},
               });
}

TEST(EditHistoryTest, TheSavedStateIsDroppedOnlyWhenItWasARedoState) {
  // The mark at index 0 survives the push of B, which drops only "A" at index 1. Later the mark
  // sits at index 2 while the history stands at 1, so pushing C removes the saved state and the
  // mark becomes -1. Undoing to "I" does not bring it back; only a new save does.
  RunScript(0, {
                   {"push A", true, {"I", "A"}, 1, 0, false, true, false},
                   {"undo", true, {"I", "A"}, 0, 0, true, false, true},
                   {"push B", true, {"I", "B"}, 1, 0, false, true, false},
                   {"undo", true, {"I", "B"}, 0, 0, true, false, true},
                   {"redo", true, {"I", "B"}, 1, 0, false, true, false},
                   {"push A", true, {"I", "B", "A"}, 2, 0, false, true, false},
                   {"save", true, {"I", "B", "A"}, 2, 2, true, true, false},
                   {"undo", true, {"I", "B", "A"}, 1, 2, false, true, true},
                   {"push C", true, {"I", "B", "C"}, 2, -1, false, true, false},
                   {"undo", true, {"I", "B", "C"}, 1, -1, false, true, true},
                   {"undo", true, {"I", "B", "C"}, 0, -1, false, false, true},
                   {"save", true, {"I", "B", "C"}, 0, 0, true, false, true},
               });
}

TEST(EditHistoryTest, RetractTakesBackTheLastPushWithItsRedoTailAndSavedMark) {
  // The push of B drops the saved "A" and sets the mark to -1. Retract restores both, the list I,
  // A and the mark at 1, so the redo lands on a saved state. Only one push can be taken back,
  // hence the second retract is refused.
  RunScript(0, {
                   {"push A", true, {"I", "A"}, 1, 0, false, true, false},
                   {"save", true, {"I", "A"}, 1, 1, true, true, false},
                   {"undo", true, {"I", "A"}, 0, 1, false, false, true},
                   {"push B", true, {"I", "B"}, 1, -1, false, true, false},
                   {"retract", true, {"I", "A"}, 0, 1, false, false, true},
                   {"retract", false, {"I", "A"}, 0, 1, false, false, true},
                   {"redo", true, {"I", "A"}, 1, 1, true, true, false},
               });
}

TEST(EditHistoryTest, RetractAfterAPushWithoutRedoStates) {
  // The refused second push of B does not replace what can be taken back: retract still removes
  // the first B and returns to index 1.
  RunScript(0, {
                   {"push A", true, {"I", "A"}, 1, 0, false, true, false},
                   {"push B", true, {"I", "A", "B"}, 2, 0, false, true, false},
                   {"push B", false, {"I", "A", "B"}, 2, 0, false, true, false},
                   {"retract", true, {"I", "A"}, 1, 0, false, true, false},
                   {"retract", false, {"I", "A"}, 1, 0, false, true, false},
               });
}

TEST(EditHistoryTest, UndoAndSaveEndTheTakeBackButARefusedRedoDoesNot) {
  // Undoing A ends its take-back, and redoing A does not renew it. Saving at B ends B's take-back
  // too. After the push of C the redo has nothing to do and is refused, so C can still be
  // retracted, back to the saved B at index 2.
  RunScript(0, {
                   {"push A", true, {"I", "A"}, 1, 0, false, true, false},
                   {"undo", true, {"I", "A"}, 0, 0, true, false, true},
                   {"retract", false, {"I", "A"}, 0, 0, true, false, true},
                   {"redo", true, {"I", "A"}, 1, 0, false, true, false},
                   {"retract", false, {"I", "A"}, 1, 0, false, true, false},
                   {"push B", true, {"I", "A", "B"}, 2, 0, false, true, false},
                   {"save", true, {"I", "A", "B"}, 2, 2, true, true, false},
                   {"retract", false, {"I", "A", "B"}, 2, 2, true, true, false},
                   {"push C", true, {"I", "A", "B", "C"}, 3, 2, false, true, false},
                   {"redo", false, {"I", "A", "B", "C"}, 3, 2, false, true, false},
                   {"retract", true, {"I", "A", "B"}, 2, 2, true, true, false},
               });
  // The initial state was not pushed, so there is nothing to take back.
  EditHistory<std::string> fresh("I");
  EXPECT_FALSE(fresh.Retract());
}

TEST(EditHistoryTest, PhotoStatesCompareByTheirOwnEquality) {
  const PhotoStatePtr start = PhotoState::Start(testing::Blank(40, 30));
  PhotoHistory history(start);
  const PhotoStatePtr pasted = start->Paste(testing::Blank(4, 4));
  EXPECT_TRUE(history.Push(pasted));
  const Guid id = pasted->Pasted->back()->Id;
  // The edit changed nothing and returned the same state.
  EXPECT_FALSE(history.Push(pasted->BringToFront(id)));
  // A copy of the current state is equal to it.
  EXPECT_FALSE(history.Push(std::make_shared<const PhotoState>(*pasted)));
  // A rebuilt list of the same layers is a change.
  EXPECT_TRUE(history.Push(pasted->Change(id, [](PastedImage layer) { return layer; })));
  // The states are the start, the paste and the rebuilt list; the two refused pushes added
  // nothing.
  EXPECT_EQ(history.States().size(), 3u);
  EXPECT_TRUE(history.Retract());
  EXPECT_EQ(history.Current(), pasted);
}

}  // namespace
}  // namespace pelmorant
