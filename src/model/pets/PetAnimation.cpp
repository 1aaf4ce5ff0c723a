#include "model/pets/PetAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/core/ArgumentError.h"
#include "model/pets/PetManifest.h"
#include "model/text/AsciiCase.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

std::int64_t Modulo(std::int64_t value, std::int64_t length) { return ((value % length) + length) % length; }

// Milliseconds to ticks: NaN gives 0, values beyond 64 bits the nearest limit.
std::int64_t ToTicks(double ms) {
  const double ticks = ms * kTicksPerMillisecond;
  if (std::isnan(ticks)) return 0;
  if (ticks >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (ticks <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ticks);
}

// The index of the entry whose Name matches in any case, or -1.
template <typename T>
std::int32_t IndexOf(const std::vector<T>& list, std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (EqualsIgnoringAsciiCase(list[i].Name, name)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void AppendName(std::string& list, const std::string& name) {
  if (!list.empty()) list += ", ";
  list += name;
}

}  // namespace

PetAnimation::PetAnimation(std::vector<PetLoop> loops, std::vector<PetAction> actions, std::shared_ptr<PetState> state)
    : loops_(std::move(loops)), actions_(std::move(actions)), state_(std::move(state)) {
  if (loops_.empty() || !EqualsIgnoringAsciiCase(loops_[0].Pose, kRestPose)) {
    throw ArgumentError("A pet's first loop must be its idle, at rest.", "loops");
  }
  for (const PetLoop& loop : loops_) {
    if (!loop.ExitsMs || loop.ExitsMs->empty()) {
      throw ArgumentError("Loop " + loop.Name + " needs at least one exit to hand over from.", "loops");
    }
    const std::int64_t length = loop.Clip->Length();
    std::vector<std::int64_t> exits;
    for (const double ms : *loop.ExitsMs) exits.push_back(Modulo(ToTicks(ms), length));
    std::sort(exits.begin(), exits.end());
    exits_.push_back(std::move(exits));
  }
  for (const PetAction& action : actions_) {
    const auto end = std::find_if(loops_.begin(), loops_.end(),
                                  [&](const PetLoop& loop) { return EqualsIgnoringAsciiCase(loop.Pose, action.To); });
    if (end == loops_.end()) {
      throw ArgumentError("Action " + action.Name + " ends in pose \"" + action.To + "\", which no loop plays.",
                          "actions");
    }
    endLoops_.push_back(static_cast<std::int32_t>(end - loops_.begin()));
  }
}

PetAnimation::Schedule PetAnimation::Valid(const Schedule& s) const {
  const auto loops = static_cast<std::int32_t>(loops_.size());
  const auto actions = static_cast<std::int32_t>(actions_.size());
  if (s.Loop >= loops || s.Next >= loops || s.Action >= actions) return Schedule{};
  return s;
}

std::int64_t PetAnimation::NextExit(std::int32_t loop, std::int64_t epoch, std::int64_t now) const {
  const std::int64_t length = loops_[loop].Clip->Length();
  const std::int64_t p = Modulo(now - epoch, length);
  const auto& exits = exits_[loop];
  const auto exit = std::lower_bound(exits.begin(), exits.end(), p);
  if (exit != exits.end()) return now + *exit - p;
  return now + length + exits.front() - p;
}

std::string PetAnimation::PoseMessage(std::int32_t loop) const {
  const std::string& pose = loops_[loop].Pose;
  std::string can;
  for (const PetAction& action : actions_) {
    if (action.Interrupts || EqualsIgnoringAsciiCase(action.From, pose)) AppendName(can, action.Name);
  }
  for (std::size_t i = 0; i < loops_.size(); ++i) {
    if (static_cast<std::int32_t>(i) != loop && EqualsIgnoringAsciiCase(loops_[i].Pose, pose)) {
      AppendName(can, loops_[i].Name);
    }
  }
  return "The pet is " + (EqualsIgnoringAsciiCase(pose, kRestPose) ? std::string("at rest") : pose) +
         "; it can do: " + (can.empty() ? std::string("nothing else") : can) + ".";
}

PetState::Outcome PetAnimation::Plan(const Schedule& s, bool isAction, std::int32_t index, std::int64_t now) const {
  // Never plan before the latest change: another thread may have read the clock a little later.
  const std::int64_t t = std::max(now, s.At);
  const bool beforeEnd = t < s.End;
  const std::int32_t row = beforeEnd ? s.Loop : s.Next;
  const std::int64_t epoch = beforeEnd ? s.Epoch : s.End;

  if (isAction && actions_[index].Interrupts && !(s.Action == index && beforeEnd)) {
    return Schedule{row, epoch, index, t, t + actions_[index].Clip->Length(), endLoops_[index], t};
  }
  if (s.Action >= 0 && beforeEnd) {
    return "The pet is busy with \"" + actions_[s.Action].Name + "\"; try again when it finishes.";
  }
  const std::string& needed = isAction ? actions_[index].From : loops_[index].Pose;
  if (!EqualsIgnoringAsciiCase(needed, loops_[row].Pose)) return PoseMessage(row);

  if (!isAction && index == row) {
    return Schedule{row, epoch, -1, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(),
                    row, t};
  }
  const std::int64_t exit = NextExit(row, epoch, t);
  if (!isAction) return Schedule{row, epoch, -1, exit, exit, index, t};
  return Schedule{row, epoch, index, exit, exit + actions_[index].Clip->Length(), endLoops_[index], t};
}

std::optional<std::string> PetAnimation::Command(std::string_view name, std::int64_t now) {
  std::int32_t index = IndexOf(actions_, name);
  const bool isAction = index >= 0;
  if (!isAction) index = IndexOf(loops_, name);
  if (index < 0) {
    std::string known;
    for (const PetAction& action : actions_) AppendName(known, action.Name);
    for (const PetLoop& loop : loops_) AppendName(known, loop.Name);
    return "This pet cannot \"" + std::string(name) + "\"; it knows: " + known + ".";
  }
  return state_->Change([&](const Schedule& current) { return Plan(Valid(current), isAction, index, now); });
}

PetActivity PetAnimation::Activity(std::int64_t now) const {
  const Schedule s = Current();
  if (s.Action >= 0 && now < s.End) {
    return {loops_[s.Loop].Name, loops_[s.Loop].Pose, actions_[s.Action].Name, s.Start, s.End};
  }
  const PetLoop& loop = loops_[now < s.End ? s.Loop : s.Next];
  return {loop.Name, loop.Pose, std::nullopt, 0, 0};
}

const OverlayPlanes* PetAnimation::FrameAt(std::int64_t now) const {
  const Schedule s = Current();
  if (now >= s.End) return loops_[s.Next].Clip->FrameAt(now - s.End);
  if (s.Action >= 0 && now >= s.Start) return actions_[s.Action].Clip->FrameAt(now - s.Start);
  return loops_[s.Loop].Clip->FrameAt(now - s.Epoch);
}

std::shared_ptr<IOverlayFrames> PetAnimation::MovedBy(std::int32_t dx, std::int32_t dy) const {
  // OverlayAnimation moves into another OverlayAnimation, or into nothing.
  const auto moved = [&](const std::shared_ptr<const OverlayAnimation>& clip) {
    return std::static_pointer_cast<const OverlayAnimation>(clip->MovedBy(dx, dy));
  };
  std::vector<PetLoop> loops = loops_;
  for (PetLoop& loop : loops) {
    if (!(loop.Clip = moved(loop.Clip))) return nullptr;
  }
  std::vector<PetAction> actions = actions_;
  for (PetAction& action : actions) {
    if (!(action.Clip = moved(action.Clip))) return nullptr;
  }
  return std::make_shared<PetAnimation>(std::move(loops), std::move(actions), state_);
}

}  // namespace pelmorant
