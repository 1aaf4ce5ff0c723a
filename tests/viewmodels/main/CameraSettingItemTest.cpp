/*
 * Checks how a camera setting row turns a raw range, step and value into whole slider positions, a
 * label and calls to its apply function. CameraSettingRow supplies an apply function that logs its
 * arguments and answers with the changed setting, so a test sees both what was asked for and what
 * the row then holds. The two table tests build a fresh row per case, so no held value leaks into
 * the next case. The last test drives one row through several changes, so its steps depend on
 * their order.
 */
#include "viewmodels/main/CameraSettingItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelmorant {
namespace {

// A row whose apply function records each (value, automatic) and answers them as the camera's.
struct CameraSettingRow {
  // The apply function captures this, so a row has to stay where it was built: a copy or a move
  // would leave the item logging into the old object.
  explicit CameraSettingRow(CameraSetting setting)
      : item(std::move(setting), [this](const CameraSetting& current, double value, bool automatic) {
          applied.emplace_back(value, automatic);
          CameraSetting now = current;
          now.Value = value;
          now.Auto = automatic;
          return now;
        }) {}

  std::vector<std::pair<double, bool>> applied;
  CameraSettingItem item;
};

constexpr double kCameraSettingNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CameraSettingItemTest, SnapsToStepsCountsPositionsAndLabelsValues) {
  struct Case {
    CameraSetting Setting;
    std::int32_t Positions, Position;
    std::string Label;
  };
  // Positions is the range divided by the step, and Position is the rounded distance from the
  // minimum in steps. For 37.5 on 0 to 100 by 5 that is 7.5, rounded to 8, while the label keeps
  // the raw 37.5. Zoom 510 gives 41 and is held at the last position, 40.
  const std::vector<Case> cases = {
      {{"Brightness", 0, 100, 5, 37.5}, 20, 8, "Brightness: 37.5"},
      {{"Power line frequency", 0, 2, 1, 1}, 2, 1, "Power line frequency: 50 Hz"},
      {{"Power line frequency", 0, 2, 1, 2}, 2, 2, "Power line frequency: 60 Hz"},
      {{"Power line frequency", 0, 2, 1, 0}, 2, 0, "Power line frequency: Off"},
      {{"Backlight compensation", 0, 1, 1, 1}, 1, 1, "Backlight compensation: On"},
      {{"Backlight compensation", 0, 1, 1, 0}, 1, 0, "Backlight compensation: Off"},
      // A step the camera reports as 0, negative or not a number counts as 1.
      {{"Focus", 0, 250, 0, 30}, 250, 30, "Focus: 30"},
      {{"Focus", 0, 250, -5, 30}, 250, 30, "Focus: 30"},
      {{"Focus", 0, 250, kCameraSettingNaN, 30}, 250, 30, "Focus: 30"},
      // A division a hair above a whole number does not add a step.
      {{"Gain", 0, 1.1, 0.1, 0.55}, 11, 6, "Gain: 0.55"},
      {{"Exposure", -13, -1, 1, -1.25}, 12, 12, "Exposure: -1.25"},
      // Values outside the range stay on the slider.
      {{"Zoom", 100, 500, 10, 90}, 40, 0, "Zoom: 90"},
      {{"Zoom", 100, 500, 10, 510}, 40, 40, "Zoom: 510"},
  };
  for (const Case& c : cases) {
    const CameraSettingRow row(c.Setting);
    EXPECT_EQ(row.item.Positions(), c.Positions) << c.Setting.ToString();
    EXPECT_EQ(row.item.Position(), c.Position) << c.Setting.ToString();
    EXPECT_EQ(row.item.Label(), c.Label) << c.Setting.ToString();
  }
}

TEST(CameraSettingItemTest, ValuesSnapHalvesAwayFromZeroAndApplyOnlyAChange) {
  struct Case {
    double Written;
    std::vector<std::pair<double, bool>> Applied;
  };
  // 37.2 is 7.44 steps and snaps to 35, while 37.5 is 7.5 steps and goes up to 40. 51 snaps to the
  // 50 already held, so nothing is applied, and NaN is dropped.
  const std::vector<Case> cases = {
      {37.2, {{35, false}}},   {37.5, {{40, false}}}, {-3, {{0, false}}}, {104, {{100, false}}}, {50, {}}, {51, {}},
      {kCameraSettingNaN, {}},
  };
  for (const Case& c : cases) {
    CameraSettingRow row({"Brightness", 0, 100, 5, 50});
    row.item.SetValue(c.Written);
    EXPECT_EQ(row.applied, c.Applied) << c.Written;
  }
}

TEST(CameraSettingItemTest, PositionsAndTheAutomaticSwitchGoThroughTheApplyFunction) {
  CameraSettingRow row({"Exposure", -10, 10, 2, 0, true, false});
  std::vector<std::string> raised;
  row.item.SubscribePropertyChanged(
      [&](Observable&, const PropertyChangedEventArgs& args) { raised.emplace_back(args.PropertyName); });
  row.item.SetPosition(5);
  EXPECT_TRUE(row.applied.empty()) << "position 5 is the value already held";
  // Position 8 is -10 + 8 * 2 = 6, the first value applied.
  row.item.SetPosition(8);
  row.item.SetAuto(true);
  row.item.SetAuto(true);
  EXPECT_EQ(row.applied, (std::vector<std::pair<double, bool>>{{6, false}, {6, true}}));
  EXPECT_FALSE(row.item.CanSlide());
  // Two changes got through, the move to 6 and the first switch to automatic, and each raises the
  // same five names in the same order.
  EXPECT_EQ(raised, (std::vector<std::string>{"Value", "Position", "Label", "Auto", "CanSlide", "Value", "Position",
                                              "Label", "Auto", "CanSlide"}));

  CameraSettingRow fixed({"Focus", 0, 10, 1, 3, false, false});
  fixed.item.SetAuto(true);
  EXPECT_TRUE(fixed.applied.empty()) << "a control without automatic keeps its manual value";
}

}  // namespace
}  // namespace pelmorant
