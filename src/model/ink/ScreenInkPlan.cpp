/*
 * Decides which windows get which command and what state follows, without posting anything itself.
 * For chains calls on a PlanSends: To and ToAll append in call order, and With closes the chain by
 * pairing the list with the next state. The order of the calls is therefore the order of the
 * messages.
 */
#include "model/ink/ScreenInkPlan.h"

#include <utility>

namespace pelmorant {
namespace {

// Collects the sends of one plan.
class PlanSends {
 public:
  explicit PlanSends(std::int32_t screens) : screens_(screens) {}

  // Doesn't check the index, so For must pass a screen in range.
  PlanSends& To(std::int32_t screen, ScreenInkCommand command) {
    sends_.push_back({screen, command});
    return *this;
  }
  PlanSends& ToAll(ScreenInkCommand command) {
    for (std::int32_t screen = 0; screen < screens_; ++screen) To(screen, command);
    return *this;
  }
  // Moves the list out, so it must be the last call on the collector.
  ScreenInkPlan With(ScreenInkState next) {
    return {std::make_shared<const std::vector<ScreenInkSend>>(std::move(sends_)), next};
  }

 private:
  std::int32_t screens_;
  std::vector<ScreenInkSend> sends_;
};

}  // namespace

ScreenInkPlan ScreenInkPlan::For(ScreenInkState state, ScreenInkCommand command, std::int32_t screens,
                                 std::int32_t pointer, std::int32_t typing) {
  using enum ScreenInkCommand;
  PlanSends sends(screens);
  if (screens <= 0 || !IsEnumMember(command)) return sends.With(state);
  // A pointer on no known screen falls back to screen 0.
  const std::int32_t p = pointer < 0 || pointer >= screens ? 0 : pointer;
  const bool selecting = state.Selecting;
  switch (command) {
    case Draw:
      // Repeating the command for the running mode switches it off.
      if (state.Mode == ScreenInkMode::Draw) return sends.ToAll(Stop).With({ScreenInkMode::Off, -1, selecting});
      if (state.Mode == ScreenInkMode::Off) return sends.ToAll(Draw).With({ScreenInkMode::Draw, -1, selecting});
      // Every window is stopped before one starts: with two screens the order is Stop 0, Stop 1,
      // Draw 0, Draw 1.
      return sends.ToAll(Stop).ToAll(Draw).With({ScreenInkMode::Draw, -1, selecting});
    case Whiteboard:
      if (state.Mode == ScreenInkMode::Whiteboard) return sends.ToAll(Stop).With({ScreenInkMode::Off, -1, selecting});
      if (state.Mode == ScreenInkMode::Off) {
        return sends.To(p, Whiteboard).With({ScreenInkMode::Whiteboard, p, selecting});
      }
      return sends.ToAll(Stop).To(p, Whiteboard).With({ScreenInkMode::Whiteboard, p, selecting});
    case ClickWave:
      return sends.To(p, ClickWave).With(state);
    case Stop:
      sends.ToAll(Stop);
      // Ends a running choice too, which is why the next state has Selecting false.
      if (selecting) sends.ToAll(CancelCapture);
      return sends.With({ScreenInkMode::Off, -1, false});
    case WriteText:
      // The screen already taking text comes first, then the whiteboard's, then the pointer's.
      if (typing >= 0 && typing < screens) return sends.To(typing, WriteText).With(state);
      if (state.Mode == ScreenInkMode::Whiteboard && state.Whiteboard >= 0 && state.Whiteboard < screens) {
        return sends.To(state.Whiteboard, WriteText).With(state);
      }
      if (state.Mode == ScreenInkMode::Off) {
        // BeginText refuses while the mode is Off, so Draw has to arrive before WriteText.
        return sends.ToAll(Draw).To(p, WriteText).With({ScreenInkMode::Draw, state.Whiteboard, selecting});
      }
      return sends.To(p, WriteText).With(state);
    case CaptureText:
    case Snapshot:
    case ChoosePart:
      // While a part is being chosen, each of these three commands cancels the choice, even if
      // another one started it.
      if (selecting) return sends.ToAll(CancelCapture).With({state.Mode, state.Whiteboard, false});
      return sends.ToAll(command).With({state.Mode, state.Whiteboard, true});
    case CancelCapture:
      return sends.ToAll(CancelCapture).With({state.Mode, state.Whiteboard, false});
  }
  return sends.With(state);
}

}  // namespace pelmorant
