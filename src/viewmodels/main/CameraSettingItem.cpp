/*
 * Translates a camera control's range into slider steps and back, and passes on only changes that
 * alter something. SetPosition turns a step into a value and hands it to SetValue, which snaps it
 * to the step grid; SetValue and SetAuto both end in Apply. Apply replaces the held setting with
 * the apply function's answer, so the row shows what the camera reports and not what was asked
 * for.
 */
#include "viewmodels/main/CameraSettingItem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "model/core/BindableMembers.h"
#include "model/core/Rounding.h"

namespace pelmorant {
namespace {

// Keeps a ceiling of a step count clear of the representation error of its division.
constexpr double kCameraSettingStepSlack = 1e-9;

// Up to two decimals, halves away from zero, without trailing zeros.
std::string CameraSettingNumber(double value) {
  const double hundredths = RoundHalfAway(value * 100);
  // This also catches negative zero: -0.001 rounds to -0, which would otherwise be printed with
  // its sign.
  if (hundredths == 0) return "0";
  std::string text = fmt::format("{:.2f}", hundredths / 100);
  // The two decimals are always present, so the erasing stops at the point at the latest: "2.50"
  // becomes "2.5", and "100.00" becomes "100." and then "100".
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

CameraSettingItem::CameraSettingItem(CameraSetting setting, ApplyFunction apply)
    : setting_(std::move(setting)), apply_(std::move(apply)) {}

// The other methods divide by this, so a step that is zero, negative or not finite must not get
// through.
double CameraSettingItem::Step() const {
  return std::isfinite(setting_.Step) && setting_.Step > 0 ? setting_.Step : 1.0;
}

std::int32_t CameraSettingItem::Positions() const {
  return std::max(
      0, SaturatingCast<std::int32_t>(std::ceil((setting_.Max - setting_.Min) / Step() - kCameraSettingStepSlack)));
}

std::int32_t CameraSettingItem::Position() const {
  const auto position = SaturatingCast<std::int32_t>(RoundHalfAway((setting_.Value - setting_.Min) / Step()));
  return std::clamp(position, 0, Positions());
}

// Setting the position already shown does nothing, so a value lying between two steps is not
// snapped by it.
void CameraSettingItem::SetPosition(std::int32_t position) {
  CheckThread("Position");
  if (position != Position()) SetValue(position * Step() + setting_.Min);
}

// With a minimum of 0 and a step of 3, the value 5 is 1.67 steps, which rounds to 2 and gives 6.
// The upper bound is never below the lower one, as std::clamp requires.
void CameraSettingItem::SetValue(double value) {
  CheckThread("Value");
  if (std::isnan(value)) return;
  const double snapped = std::clamp(RoundHalfAway((value - setting_.Min) / Step()) * Step() + setting_.Min,
                                    setting_.Min, std::max(setting_.Min, setting_.Max));
  if (snapped != setting_.Value) {
    Apply(snapped, setting_.Auto);
  } else {
    // Nothing is applied, but the bound control may still show the unsnapped input and has to read
    // the value again.
    Notify("Value");
  }
}

void CameraSettingItem::SetAuto(bool automatic) {
  CheckThread("Auto");
  if (automatic != setting_.Auto && setting_.AutoSupported) Apply(setting_.Value, automatic);
}

std::string CameraSettingItem::Label() const { return setting_.Name + ": " + ValueText(); }

std::string CameraSettingItem::ValueText() const {
  const double value = setting_.Value;
  // The value is compared exactly, so it is a valid index into the names; other values are shown
  // as numbers.
  if (setting_.Name == "Power line frequency" && (value == 0 || value == 1 || value == 2)) {
    static const char* const kNames[] = {"Off", "50 Hz", "60 Hz"};
    return kNames[static_cast<int>(value)];
  }
  if (setting_.Min == 0 && setting_.Max == 1) return value == 0 ? "Off" : "On";
  return CameraSettingNumber(value);
}

// All five names are announced even if the answer equals the old setting, so a refused change puts
// the slider and the switch back.
void CameraSettingItem::Apply(double value, bool automatic) {
  CheckThread("Apply");
  setting_ = apply_(setting_, value, automatic);
  Notify({"Value", "Position", "Label", "Auto", "CanSlide"});
}

const BindMemberList& CameraSettingItem::BindableMembers() {
  using M = CameraSettingItem;
  // The members bound as OneTime are left out of the notification in Apply, so their values are
  // expected to stay the same for the life of the row.
  static const BindMemberList members(BindMembers<M>()
                                          .OneTime("Name", &M::Name)
                                          .OneTime("AutoSupported", &M::AutoSupported)
                                          .OneTime("Positions", &M::Positions)
                                          .TwoWay("Position", &M::Position, &M::SetPosition)
                                          .TwoWay("Value", &M::Value, &M::SetValue)
                                          .TwoWay("Auto", &M::Auto, &M::SetAuto)
                                          .OneWay("CanSlide", &M::CanSlide)
                                          .OneWay("Label", &M::Label)
                                          .Build());
  return members;
}

}  // namespace pelmorant
