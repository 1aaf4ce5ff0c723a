#include "model/core/ObservableList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace pelmorant
