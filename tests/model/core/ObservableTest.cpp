#include "model/core/Observable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmorant {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Point {
  int X = 0;
  int Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

enum class Mode { A, B };

class ObservedSample : public Observable {
 public:
  int Int = 0;
  bool Flag = false;
  Mode Kind = Mode::A;
  double Number = 0.0;
  std::optional<double> Maybe;
  std::optional<std::string> Text;
  Point Record;
  std::shared_ptr<std::vector<int>> List;

  using Observable::Notify;
  using Observable::Set;
};

// Records the names of raised events.
struct Recorder {
  std::vector<std::string> Names;
  SubscriptionToken Attach(Observable& o) {
    return o.SubscribePropertyChanged(
        [this](Observable&, const PropertyChangedEventArgs& e) { Names.emplace_back(e.PropertyName); });
  }
};

TEST(ObservableTest, SetWithEqualValueReturnsFalseAndRaisesNothingForEveryKind) {
  ObservedSample s;
  s.Number = kNaN;
  s.Text = "abc";
  s.Record = {1, 2};
  s.List = std::make_shared<std::vector<int>>(1, 7);
  Recorder rec;
  rec.Attach(s);

  EXPECT_FALSE(s.Set(s.Int, 0, "Int"));
  EXPECT_FALSE(s.Set(s.Flag, false, "Flag"));
  EXPECT_FALSE(s.Set(s.Kind, Mode::A, "Kind"));
  EXPECT_FALSE(s.Set(s.Number, kNaN, "Number"));
  EXPECT_FALSE(s.Set(s.Maybe, std::nullopt, "Maybe"));
  EXPECT_FALSE(s.Set(s.Text, std::optional<std::string>("abc"), "Text"));
  EXPECT_FALSE(s.Set(s.Record, Point{1, 2}, "Record"));
  EXPECT_FALSE(s.Set(s.List, s.List, "List"));
  EXPECT_TRUE(rec.Names.empty());
}

TEST(ObservableTest, SetChangesStoresThenNotifiesOnce) {
  struct Case {
    const char* Name;
    std::function<bool(ObservedSample&)> Change;
  };
  const std::vector<Case> cases = {
      {"Int", [](ObservedSample& s) { return s.Set(s.Int, 1, "Int"); }},
      {"Flag", [](ObservedSample& s) { return s.Set(s.Flag, true, "Flag"); }},
      {"Kind", [](ObservedSample& s) { return s.Set(s.Kind, Mode::B, "Kind"); }},
      {"Number", [](ObservedSample& s) { return s.Set(s.Number, 2.5, "Number"); }},
      {"Maybe", [](ObservedSample& s) { return s.Set(s.Maybe, std::optional<double>(0.0), "Maybe"); }},
      {"Text", [](ObservedSample& s) { return s.Set(s.Text, std::optional<std::string>("ABC"), "Text"); }},
      {"Record",
       [](ObservedSample& s) {
         return s.Set(s.Record, Point{1, 3}, "Record");
       }},
      // An equal list that is another object counts as a change.
      {"List", [](ObservedSample& s) { return s.Set(s.List, std::make_shared<std::vector<int>>(1, 7), "List"); }},
  };
  for (const auto& c : cases) {
    ObservedSample s;
    s.Text = "abc";
    s.List = std::make_shared<std::vector<int>>(1, 7);
    Recorder rec;
    rec.Attach(s);
    EXPECT_TRUE(c.Change(s)) << c.Name;
    EXPECT_EQ(rec.Names, std::vector<std::string>{c.Name});
  }
}

TEST(ObservableTest, DoubleEqualityTreatsNaNAndSignedZeroAsEqual) {
  ObservedSample s;
  Recorder rec;
  rec.Attach(s);
  s.Number = 0.0;
  EXPECT_FALSE(s.Set(s.Number, -0.0, "Number"));
  EXPECT_FALSE(std::signbit(s.Number));  // keeps the old value
  s.Number = kNaN;
  EXPECT_TRUE(s.Set(s.Number, 1.0, "Number"));
  EXPECT_EQ(s.Number, 1.0);
  EXPECT_TRUE(s.Set(s.Maybe, std::optional<double>(kNaN), "Maybe"));
  EXPECT_FALSE(s.Set(s.Maybe, std::optional<double>(kNaN), "Maybe"));
  EXPECT_TRUE(s.Set(s.Maybe, std::nullopt, "Maybe"));
  EXPECT_EQ(rec.Names, (std::vector<std::string>{"Number", "Maybe", "Maybe"}));
}

TEST(ObservableTest, SetWithoutSubscribersStillStores) {
  ObservedSample s;
  EXPECT_TRUE(s.Set(s.Int, 9, "Int"));
  EXPECT_EQ(s.Int, 9);
}

TEST(ObservableTest, NotifyRaisesOneEventPerNameInOrder) {
  ObservedSample s;
  Recorder rec;
  rec.Attach(s);
  s.Notify({});
  EXPECT_TRUE(rec.Names.empty());
  s.Notify({"First", "Second"});
  EXPECT_EQ(rec.Names, (std::vector<std::string>{"First", "Second"}));
}

TEST(ObservableTest, CallbacksRunInSubscriptionOrderWithTheSender) {
  ObservedSample s;
  std::vector<int> order;
  Observable* sender = nullptr;
  s.SubscribePropertyChanged([&](Observable& o, const PropertyChangedEventArgs&) {
    sender = &o;
    order.push_back(1);
  });
  s.SubscribePropertyChanged([&](Observable&, const PropertyChangedEventArgs&) { order.push_back(2); });
  s.Notify("X");
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(sender, &s);
}

TEST(ObservableTest, CallbackUnsubscribingItselfMissesTheFollowingNames) {
  ObservedSample s;
  std::vector<std::string> seen;
  SubscriptionToken self = 0;
  self = s.SubscribePropertyChanged([&](Observable& o, const PropertyChangedEventArgs& e) {
    seen.emplace_back(e.PropertyName);
    o.UnsubscribePropertyChanged(self);
  });
  Recorder other;
  other.Attach(s);
  s.Notify({"A", "B", "C"});
  EXPECT_EQ(seen, std::vector<std::string>{"A"});
  EXPECT_EQ(other.Names, (std::vector<std::string>{"A", "B", "C"}));
  s.UnsubscribePropertyChanged(self);  // not subscribed any more: nothing happens
  s.UnsubscribePropertyChanged(12345);
}

TEST(ObservableTest, FailingCallbackStopsTheEventButTheValueIsStored) {
  ObservedSample s;
  int laterCalls = 0;
  s.SubscribePropertyChanged([](Observable&, const PropertyChangedEventArgs&) { throw std::runtime_error("boom"); });
  s.SubscribePropertyChanged([&](Observable&, const PropertyChangedEventArgs&) { ++laterCalls; });
  EXPECT_THROW(s.Set(s.Int, 4, "Int"), std::runtime_error);
  EXPECT_EQ(s.Int, 4);
  EXPECT_EQ(laterCalls, 0);
}

TEST(ObservableTest, ConcurrentSubscribersAreNeitherLostNorDuplicated) {
  ObservedSample s;
  constexpr int kThreads = 4, kEach = 200;
  std::atomic<int> calls = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      std::vector<SubscriptionToken> mine;
      for (int i = 0; i < kEach; ++i) {
        mine.push_back(s.SubscribePropertyChanged([&](Observable&, const PropertyChangedEventArgs&) { ++calls; }));
      }
      for (int i = 0; i < kEach; i += 2) s.UnsubscribePropertyChanged(mine[static_cast<std::size_t>(i)]);
    });
  }
  for (auto& t : threads) t.join();
  s.Notify("X");
  EXPECT_EQ(calls, kThreads * kEach / 2);
}

// What `use` throws on a thread of its own: the message of a std::logic_error, or none.
template <typename Use>
std::optional<std::string> RefusalOnAnotherThread(Use use) {
  std::optional<std::string> refusal;
  std::thread([&] {
    try {
      use();
    } catch (const std::logic_error& error) {
      refusal = error.what();
    }
  }).join();
  return refusal;
}

TEST(ObservableTest, PropertiesChangeOnlyOnTheThreadTheObjectBelongsTo) {
  ObservedSample s;
  Recorder recorder;
  recorder.Attach(s);
  EXPECT_EQ(RefusalOnAnotherThread([&] { s.Set(s.Int, 1, "Int"); }),
            "Int was used on a thread the object does not belong to.");
  EXPECT_EQ(s.Int, 0);
  EXPECT_EQ(RefusalOnAnotherThread([&] { s.Notify("Flag"); }),
            "Flag was used on a thread the object does not belong to.");
  EXPECT_TRUE(recorder.Names.empty());

  // Handed over to another thread, it belongs there and no longer here.
  EXPECT_EQ(RefusalOnAnotherThread([&] {
              s.BindToCurrentThread();
              s.Set(s.Int, 2, "Int");
            }),
            std::nullopt);
  EXPECT_EQ(s.Int, 2);
  EXPECT_THROW(s.Notify("Int"), std::logic_error);
  EXPECT_EQ(recorder.Names, (std::vector<std::string>{"Int"}));
}

}  // namespace
}  // namespace pelmorant
