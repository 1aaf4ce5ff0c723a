#include "model/core/BindableMembers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/core/ObservableList.h"

namespace pelmorant {

enum class Shade { Light, Dark };
template <>
struct EnumMembers<Shade> {
  static constexpr std::pair<Shade, std::string_view> All[] = {{Shade::Light, "Light"}, {Shade::Dark, "Dark"}};
};

namespace {

class Part : public Observable {
 public:
  static const BindMemberList& BindableMembers() {
    static const BindMemberList members(BindMembers<Part>().OneWay("Title", &Part::Title).Build());
    return members;
  }
  std::string Title() const { return "part"; }
};

// A record that never changes: bindable, but nothing to listen to.
struct Sticker {
  static const BindMemberList& BindableMembers() {
    static const BindMemberList members(BindMembers<Sticker>().OneTime("Size", &Sticker::Size).Build());
    return members;
  }
  std::int32_t Size() const { return 3; }
};

class BoundSample : public Observable {
 public:
  static const BindMemberList& BindableMembers() {
    static const BindMemberList members(BindMembers<BoundSample>()
                                            .OneTime("Caption", [](const BoundSample&) { return std::string("Hello"); })
                                            .OneWay("Count", &BoundSample::Count)
                                            .TwoWay("Zoom", &BoundSample::Zoom, &BoundSample::SetZoom)
                                            .TwoWay("Name", &BoundSample::Name, &BoundSample::SetName)
                                            .Build());
    return members;
  }
  std::int32_t Count() const { return 4; }
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom) { zoom_ = std::min(zoom, 4.0); }
  const std::optional<std::string>& Name() const { return name_; }
  void SetName(const std::optional<std::string>& name) { name_ = name; }

 private:
  double zoom_ = 1.0;
  std::optional<std::string> name_;
};

BindValue Get(const BindMember& member, const void* object) { return member.Get(object); }

TEST(BindableMembersTest, ListsEachMemberOnceWithItsModeInOrder) {
  const auto& members = BoundSample::BindableMembers().Members();
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].Name, "Caption");
  EXPECT_EQ(members[0].Mode, BindMode::OneTime);
  EXPECT_EQ(members[1].Mode, BindMode::OneWay);
  EXPECT_EQ(members[2].Mode, BindMode::TwoWay);
  EXPECT_FALSE(members[1].Set);
  EXPECT_TRUE(members[2].Set);
  EXPECT_EQ(BoundSample::BindableMembers().Find("Zoom"), 2u);
  EXPECT_EQ(BoundSample::BindableMembers().Find("zoom"), std::nullopt);
  EXPECT_EQ(BoundSample::BindableMembers().Find(""), std::nullopt);
}

TEST(BindableMembersTest, ANameListedTwiceIsRefused) {
  EXPECT_THROW(
      BindMemberList(
          BindMembers<BoundSample>().OneWay("Count", &BoundSample::Count).OneWay("Count", &BoundSample::Count).Build()),
      std::invalid_argument);
}

TEST(BindableMembersTest, GettersAndSettersReachTheObject) {
  BoundSample sample;
  const auto& members = BoundSample::BindableMembers().Members();
  EXPECT_EQ(Get(members[0], &sample), BindValue(std::string("Hello")));
  EXPECT_EQ(Get(members[1], &sample), BindValue(std::int32_t{4}));
  EXPECT_TRUE(members[2].Set(&sample, BindValue(9.0)));
  EXPECT_EQ(Get(members[2], &sample), BindValue(4.0));  // the setter clamps
  EXPECT_TRUE(members[2].Set(&sample, BindValue(std::int32_t{2})));
  EXPECT_EQ(Get(members[2], &sample), BindValue(2.0));
  EXPECT_FALSE(members[2].Set(&sample, BindValue(std::string("3"))));
  EXPECT_EQ(Get(members[2], &sample), BindValue(2.0));
  EXPECT_EQ(Get(members[3], &sample), BindValue());
  EXPECT_TRUE(members[3].Set(&sample, BindValue(std::string("Ann"))));
  EXPECT_EQ(Get(members[3], &sample), BindValue(std::string("Ann")));
  EXPECT_TRUE(members[3].Set(&sample, BindValue()));
  EXPECT_EQ(sample.Name(), std::nullopt);
}

TEST(BindableMembersTest, EachKindOfValueBecomesItsBindableForm) {
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(3, std::uint8_t{7});
  const auto list = std::make_shared<ObservableList<std::int32_t>>();
  const auto part = std::make_shared<Part>();
  const auto sticker = std::make_shared<Sticker>();
  EXPECT_EQ(ToBindValue(true), BindValue(true));
  EXPECT_EQ(ToBindValue(std::int32_t{-5}), BindValue(std::int32_t{-5}));
  EXPECT_EQ(ToBindValue(0.5), BindValue(0.5));
  EXPECT_EQ(ToBindValue(std::string("a")), BindValue(std::string("a")));
  EXPECT_EQ(ToBindValue(std::string_view("b")), BindValue(std::string("b")));
  EXPECT_EQ(ToBindValue(Shade::Dark), BindValue(BindEnum{1, "Dark"}));
  EXPECT_EQ(ToBindValue(static_cast<Shade>(7)), BindValue(BindEnum{7, ""}));
  EXPECT_EQ(ToBindValue(std::optional<double>()), BindValue());
  EXPECT_EQ(ToBindValue(std::optional<double>(2.0)), BindValue(2.0));
  EXPECT_EQ(ToBindValue(bytes), BindValue(bytes));
  EXPECT_EQ(ToBindValue(list), BindValue(BindList(list)));
  EXPECT_EQ(ToBindValue(std::shared_ptr<Part>()), BindValue());

  const auto object = std::get<BindObject>(ToBindValue(part));
  EXPECT_EQ(object.Object.get(), part.get());
  EXPECT_EQ(object.Members, &Part::BindableMembers());
  EXPECT_EQ(object.Notifier, part.get());
  const auto record = std::get<BindObject>(ToBindValue(sticker));
  EXPECT_EQ(record.Members, &Sticker::BindableMembers());
  EXPECT_EQ(record.Notifier, nullptr);
}

struct WrittenCase {
  const char* Name;
  BindValue Written;
  std::optional<double> AsDouble;
  std::optional<std::int32_t> AsInt;
  std::optional<bool> AsBool;
};

TEST(BindableMembersTest, AWrittenValueConvertsOnlyToTheKindsThatHoldIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const WrittenCase cases[] = {
      {"whole number", BindValue(std::int32_t{3}), 3.0, 3, std::nullopt},
      {"whole double", BindValue(4.0), 4.0, 4, std::nullopt},
      {"fraction", BindValue(4.5), 4.5, std::nullopt, std::nullopt},
      {"too large", BindValue(3e9), 3e9, std::nullopt, std::nullopt},
      {"not a number", BindValue(nan), std::nullopt, std::nullopt, std::nullopt},
      {"bool", BindValue(true), std::nullopt, std::nullopt, true},
      {"text", BindValue(std::string("1")), std::nullopt, std::nullopt, std::nullopt},
      {"null", BindValue(), std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto asDouble = FromBindValue<double>(c.Written);
    if (c.Name == std::string("not a number")) {
      ASSERT_TRUE(asDouble);
      EXPECT_TRUE(std::isnan(*asDouble));
    } else {
      EXPECT_EQ(asDouble, c.AsDouble);
    }
    EXPECT_EQ(FromBindValue<std::int32_t>(c.Written), c.AsInt);
    EXPECT_EQ(FromBindValue<bool>(c.Written), c.AsBool);
  }
  EXPECT_EQ(FromBindValue<std::optional<std::string>>(BindValue()), std::optional<std::optional<std::string>>(
                                                                        std::optional<std::string>()));
  EXPECT_EQ(FromBindValue<std::optional<std::string>>(BindValue(1.0)), std::nullopt);
}

}  // namespace
}  // namespace pelmorant
