#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/camera/CameraSetting.h"
#include "model/core/Observable.h"

namespace pelmorant {

class BindMemberList;

// One row of the camera's own controls: a slider over the control's steps and, where the camera
// has one, its automatic switch. A change goes through the apply function (the main view
// model's ChangeCameraSetting), whose answer is what the row shows next. UI thread.
class CameraSettingItem final : public Observable {
 public:
  // Applies (value, automatic) to the control and returns the control as it is now.
  using ApplyFunction = std::function<CameraSetting(const CameraSetting& setting, double value, bool automatic)>;

  CameraSettingItem(CameraSetting setting, ApplyFunction apply);

  static const BindMemberList& BindableMembers();

  const CameraSetting& Setting() const { return setting_; }
  const std::string& Name() const { return setting_.Name; }
  bool AutoSupported() const { return setting_.AutoSupported; }

  // The step the slider moves by: the control's, or 1 where the camera reports none usable.
  double Step() const;
  // The slider's number of steps.
  std::int32_t Positions() const;
  // The value's step, halves away from zero, within 0..Positions.
  std::int32_t Position() const;
  // The value snapped to the nearest step; applied when it differs from the current value.
  void SetPosition(std::int32_t position);

  double Value() const { return setting_.Value; }
  void SetValue(double value);
  bool Auto() const { return setting_.Auto; }
  void SetAuto(bool automatic);
  bool CanSlide() const { return !setting_.Auto; }

  // "<Name>: <ValueText>".
  std::string Label() const;
  // "Off"/"50 Hz"/"60 Hz" for the power line frequency, "Off"/"On" for a control from 0 to 1,
  // else the value with up to two decimals ('.' in every locale).
  std::string ValueText() const;

  void Apply(double value, bool automatic);

 private:
  CameraSetting setting_;
  const ApplyFunction apply_;
};

}  // namespace pelmorant
