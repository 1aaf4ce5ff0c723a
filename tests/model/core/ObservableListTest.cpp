#include "model/core/ObservableList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/core/BindableMembers.h"

namespace pelmorant {
namespace {

struct Recorded {
  std::vector<ListChange> Changes;
  SubscriptionToken Attach(ObservableListBase& list) {
    return list.SubscribeListChanged([this](const ListChange& change) { Changes.push_back(change); });
  }
};

bool Same(const ListChange& a, const ListChange& b) {
  return a.Kind == b.Kind && a.Index == b.Index && a.ToIndex == b.ToIndex;
}

std::vector<std::int32_t> Values(const ObservableList<std::int32_t>& list) { return list.Items(); }

TEST(ObservableListTest, EachChangeNotifiesWhatItDid) {
  ObservableList<std::int32_t> list;
  Recorded recorded;
  recorded.Attach(list);
  list.Add(1);
  list.Add(2);
  list.Insert(0, 0);
  list.Move(0, 2);
  list.RemoveAt(1);
  list.Replace(1, 5);
  list.Reset({7, 8, 9});
  list.Clear();
  const std::vector<ListChange> expected = {{ListChangeKind::Insert, 0, 0}, {ListChangeKind::Insert, 1, 1},
                                            {ListChangeKind::Insert, 0, 0}, {ListChangeKind::Move, 0, 2},
                                            {ListChangeKind::Remove, 1, 1}, {ListChangeKind::Replace, 1, 1},
                                            {ListChangeKind::Reset, 0, 0},  {ListChangeKind::Reset, 0, 0}};
  ASSERT_EQ(recorded.Changes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(Same(recorded.Changes[i], expected[i])) << i;
}

TEST(ObservableListTest, ItemsFollowTheChanges) {
  ObservableList<std::int32_t> list;
  list.Reset({1, 2, 3, 4});
  list.Move(3, 0);
  EXPECT_EQ(Values(list), (std::vector<std::int32_t>{4, 1, 2, 3}));
  list.Move(0, 3);
  EXPECT_EQ(Values(list), (std::vector<std::int32_t>{1, 2, 3, 4}));
  list.RemoveAt(3);
  list.Insert(1, 9);
  EXPECT_EQ(Values(list), (std::vector<std::int32_t>{1, 9, 2, 3}));
  list.Replace(2, 6);
  EXPECT_EQ(Values(list), (std::vector<std::int32_t>{1, 9, 6, 3}));
  EXPECT_THROW(list.Replace(4, 0), std::out_of_range);
  list.Replace(2, 2);
  EXPECT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.ItemAt(1), BindValue(std::int32_t{9}));
  EXPECT_THROW(list.ItemAt(4), std::out_of_range);
}

TEST(ObservableListTest, AMoveToTheSamePlaceChangesAndNotifiesNothing) {
  ObservableList<std::int32_t> list;
  list.Reset({1, 2});
  Recorded recorded;
  recorded.Attach(list);
  list.Move(1, 1);
  EXPECT_TRUE(recorded.Changes.empty());
}

TEST(ObservableListTest, IndexesOutsideTheListAreRefusedWithoutANotice) {
  ObservableList<std::int32_t> list;
  list.Reset({1});
  Recorded recorded;
  recorded.Attach(list);
  EXPECT_THROW(list.Insert(2, 0), std::out_of_range);
  EXPECT_THROW(list.RemoveAt(1), std::out_of_range);
  EXPECT_THROW(list.Move(1, 0), std::out_of_range);
  EXPECT_THROW(list.Move(0, 1), std::out_of_range);
  EXPECT_TRUE(recorded.Changes.empty());
  EXPECT_EQ(Values(list), std::vector<std::int32_t>{1});
}

TEST(ObservableListTest, AnUnsubscribedHandlerHearsNothingMore) {
  ObservableList<std::int32_t> list;
  Recorded recorded;
  const SubscriptionToken token = recorded.Attach(list);
  list.Add(1);
  list.UnsubscribeListChanged(token);
  list.Add(2);
  EXPECT_EQ(recorded.Changes.size(), 1u);
}

TEST(ObservableListTest, AChangeOnAnotherThreadIsRefused) {
  ObservableList<std::string> list;
  std::string message;
  std::thread([&] {
    try {
      list.Add("x");
    } catch (const std::logic_error& error) {
      message = error.what();
    }
  }).join();
  EXPECT_EQ(message, "Insert was used on a thread the object does not belong to.");
  EXPECT_EQ(list.Count(), 0u);
}

// A keyed row; rows with the same key and text are equal.
struct KeyedRow {
  std::string Key;
  std::string Text;
  friend bool operator==(const KeyedRow&, const KeyedRow&) = default;
  static const BindMemberList& BindableMembers() {
    static const BindMemberList members(BindMembers<KeyedRow>().OneTime("Key", &KeyedRow::Key).Build());
    return members;
  }
};
using KeyedRows = ObservableList<std::shared_ptr<KeyedRow>>;

// "a1 b1" -> rows a/1 and b/1.
std::vector<std::shared_ptr<KeyedRow>> RowsOf(const std::string& spec) {
  std::vector<std::shared_ptr<KeyedRow>> rows;
  std::size_t start = 0;
  while (start < spec.size()) {
    const std::size_t end = std::min(spec.find(' ', start), spec.size());
    rows.push_back(std::make_shared<KeyedRow>(
        KeyedRow{spec.substr(start, 1), spec.substr(start + 1, end - start - 1)}));
    start = end + 1;
  }
  return rows;
}

std::string SpecOf(const std::vector<std::shared_ptr<KeyedRow>>& rows) {
  std::string spec;
  for (const auto& row : rows) spec += (spec.empty() ? "" : " ") + row->Key + row->Text;
  return spec;
}

// A view's copy of the list, kept by the notices alone.
void Replay(std::vector<std::shared_ptr<KeyedRow>>& shown, const KeyedRows& list, const ListChange& change) {
  const auto at = [](std::size_t index) { return static_cast<std::ptrdiff_t>(index); };
  switch (change.Kind) {
    case ListChangeKind::Insert:
      shown.insert(shown.begin() + at(change.Index), list.Items()[change.Index]);
      break;
    case ListChangeKind::Remove:
      shown.erase(shown.begin() + at(change.Index));
      break;
    case ListChangeKind::Move: {
      auto item = shown[change.Index];
      shown.erase(shown.begin() + at(change.Index));
      shown.insert(shown.begin() + at(change.ToIndex), item);
      break;
    }
    case ListChangeKind::Replace:
      shown[change.Index] = list.Items()[change.Index];
      break;
    case ListChangeKind::Reset:
      shown = list.Items();
      break;
  }
}

TEST(ObservableListTest, AssignByKeyNotifiesOnlyWhatChanged) {
  struct Case {
    const char* Before;
    const char* After;
    // The notices as kind letters (Insert, Remove, Move, Replace) with their index.
    const char* Notices;
  };
  const Case cases[] = {
      {"a1 b1 c1", "a1 b1 c1", ""},
      {"a1 b1 c1", "a1 b2 c1", "R1"},
      {"a1 b1", "a1 x1 b1", "I1"},
      {"a1 b1 c1", "a1 c1", "D1"},
      {"a1 b1 c1", "c1 a1 b1", "M2"},
      {"a1 b1 c1", "b1 c1 a2", "M1 M2 R2"},
      {"", "a1 b1", "I0 I1"},
      {"a1 b1", "", "D1 D0"},
      {"a1 b1 c1", "c2 b1 x1", "D0 M1 R0 I2"},
  };
  for (const Case& test : cases) {
    KeyedRows list;
    list.Reset(RowsOf(test.Before));
    std::vector<std::shared_ptr<KeyedRow>> shown = list.Items();
    const std::vector<std::shared_ptr<KeyedRow>> before = list.Items();
    std::string notices;
    list.SubscribeListChanged([&](const ListChange& change) {
      Replay(shown, list, change);
      const char* kinds = "IDMXR";
      notices += (notices.empty() ? "" : " ") + std::string(1, kinds[static_cast<int>(change.Kind)]) +
                 std::to_string(change.Index);
    });
    list.Assign(RowsOf(test.After), &KeyedRow::Key);
    EXPECT_EQ(notices, test.Notices) << test.Before << " -> " << test.After;
    EXPECT_EQ(SpecOf(list.Items()), test.After);
    EXPECT_EQ(SpecOf(shown), test.After);
    // An equal row keeps the item the list held, so a view's row stays as it was.
    for (const auto& item : list.Items()) {
      const bool equalBefore = std::any_of(before.begin(), before.end(), [&](const auto& old) { return *old == *item; });
      const bool same = std::find(before.begin(), before.end(), item) != before.end();
      EXPECT_EQ(same, equalBefore) << item->Key;
    }
  }
}

}  // namespace
}  // namespace pelmorant
