#include "model/pets/PetClimb.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "model/faces/FaceFollow.h"
#include "model/frames/Nv12Frame.h"
#include "model/text/AsciiCase.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr double kMaxStepMs = 100;
constexpr std::int64_t kRequestLife = 3 * kTicksPerSecond;
constexpr std::int64_t kRestTicks = 3 * kTicksPerSecond;
constexpr std::int64_t kSleep = 4 * kTicksPerSecond;
constexpr std::int64_t kKnockPause = 36 * kTicksPerSecond / 10;
// A jump crouches until 0.2 s and lands at 0.6 s; a fall starts at 0.1 s and lands at 0.6 s.
constexpr std::int64_t kCrouch = 2 * kTicksPerSecond / 10;
constexpr std::int64_t kLanding = 6 * kTicksPerSecond / 10;
constexpr std::int64_t kFallStart = kTicksPerSecond / 10;
constexpr double kWalkSpeed = 1.2;  // face widths a second

bool Is(std::string_view a, std::string_view b) { return EqualsIgnoringAsciiCase(a, b); }

double Length(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

}  // namespace

void PetClimb::Request(std::string_view name) {
  if (Is(name, "jump")) request_ = "jump";
  if (Is(name, "ball")) request_ = "ball";
}

void PetClimb::Reset() {
  phase_ = ClimbPhase::Arriving;
  started_ = false;
  clip_.reset();
  DropRequest();
  walking_ = false;
}

std::optional<std::string> PetClimb::Missing(const std::vector<std::string>& loopNames,
                                             const std::vector<std::string>& actionNames, bool hasFeet) {
  std::string missing;
  const auto need = [&](const std::vector<std::string>& have, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (std::none_of(have.begin(), have.end(), [&](const std::string& n) { return Is(n, name); })) {
        missing += (missing.empty() ? "" : ", ") + std::string(name);
      }
    }
  };
  need(loopNames, {"idle", "walk", "walkLeft", "sleep"});
  need(actionNames, {"fallAsleep", "wakeUp", "jump", "ball", "fall", "lick"});
  if (!hasFeet) missing += missing.empty() ? "feet" : ", feet";
  if (missing.empty()) return std::nullopt;
  return "This pet cannot live on you: it has no " + missing + ".";
}

std::optional<PointI> PetClimb::Step(std::int64_t now, const std::optional<FaceBox>& face, bool shaken,
                                     const PixelRect& rect, PointF feet, IPetBody& body) {
  if (rect.Width > kNv12Width || rect.Height > kNv12Height) return std::nullopt;
  const double dt =
      started_ ? std::clamp(static_cast<double>(now - lastStep_) / kTicksPerMillisecond, 0.0, kMaxStepMs) : 0;
  lastStep_ = now;
  if (!started_ || rect != rect_) {
    position_ = target_ = PointD{static_cast<double>(rect.X), static_cast<double>(rect.Y)};
    started_ = true;
    rect_ = rect;
  }

  sight_ = Sight{now, std::nullopt, 0, shaken, rect, feet, body.Activity(now), &body};
  if (face && face->X2 - face->X1 > 1) {
    sight_.Face = face;
    sight_.W = static_cast<double>(face->X2) - face->X1;
  }
  const PetActivity& activity = sight_.Activity;
  if (clip_ && activity.Action && Is(*activity.Action, *clip_)) {
    clipStart_ = activity.Start;
    clipEnd_ = activity.End;
  }

  if (request_) {
    if (!requestWasPresent_) requestSince_ = now;
    requestWasPresent_ = true;
    if (phase_ == ClimbPhase::Falling || phase_ == ClimbPhase::Licking || now - requestSince_ > kRequestLife) {
      DropRequest();
    }
  } else {
    requestWasPresent_ = false;
  }

  const std::string wanted = RunPhase(dt);

  const PetActivity shown = body.Activity(now);
  if (!shown.Action && !Is(shown.Loop, wanted)) {
    if (body.Command(wanted, now) && Is(shown.Pose, "asleep") && !Is(wanted, "sleep")) body.Command("wakeUp", now);
  }

  const double maxX = kNv12Width - rect.Width, maxY = kNv12Height - rect.Height;
  position_.X = std::clamp(position_.X, 0.0, maxX);
  position_.Y = std::clamp(position_.Y, 0.0, maxY);
  const std::int32_t x = FaceFollow::Snap(rect.X, position_.X, rect.Width, kNv12Width);
  const std::int32_t y = FaceFollow::Snap(rect.Y, position_.Y, rect.Height, kNv12Height);
  sight_.Body = nullptr;
  if (x == rect.X && y == rect.Y) return std::nullopt;
  rect_ = PixelRect{x, y, rect.Width, rect.Height};
  return PointI{x, y};
}

std::string PetClimb::RunPhase(double dt) {
  switch (phase_) {
    case ClimbPhase::Arriving:
      if (walking_ && Knocked()) return "idle";
      return Arrive(dt);
    case ClimbPhase::Flying:
      return Fly();
    case ClimbPhase::OnShoulder:
    case ClimbPhase::OnHead:
      return Ride(dt);
    case ClimbPhase::Falling:
      return Drop();
    case ClimbPhase::Licking:
      return Lick();
  }
  return "idle";
}

// Geometry.

PointD PetClimb::ShoulderPoint(std::int32_t side) const {
  const FaceBox& f = *sight_.Face;
  return {(static_cast<double>(f.X1) + f.X2) / 2 + side * 1.25 * sight_.W, f.Y2 + 0.6 * sight_.W};
}

PointD PetClimb::HeadPoint() const {
  const FaceBox& f = *sight_.Face;
  return {(static_cast<double>(f.X1) + f.X2) / 2, f.Y1 - 0.2 * sight_.W};
}

PointD PetClimb::Fitted(PointD point) const {
  PointD corner{point.X - sight_.Feet.X, point.Y - sight_.Feet.Y};
  const double maxX = kNv12Width - sight_.Rect.Width, maxY = kNv12Height - sight_.Rect.Height;
  if (maxX >= 0) corner.X = std::clamp(corner.X, 0.0, maxX);
  if (maxY >= 0) corner.Y = std::clamp(corner.Y, 0.0, maxY);
  return corner;
}

std::optional<PointD> PetClimb::Available(PointD point, double tolerance) const {
  const PointD fitted = Fitted(point);
  const double moved = Length(fitted.X - (point.X - sight_.Feet.X), fitted.Y - (point.Y - sight_.Feet.Y));
  if (moved > tolerance * sight_.W) return std::nullopt;
  return fitted;
}

std::optional<PointD> PetClimb::Shoulder() {
  for (const std::int32_t side : {side_, -side_}) {
    if (const auto spot = Available(ShoulderPoint(side), 0.5)) {
      side_ = side;
      return spot;
    }
  }
  return std::nullopt;
}

// Clips and state.

bool PetClimb::Begin(std::string_view clip, std::int64_t fallbackMs) {
  if (sight_.Body->Command(clip, sight_.Now)) return false;
  const PetActivity activity = sight_.Body->Activity(sight_.Now);
  if (activity.Action && Is(*activity.Action, clip)) {
    clipStart_ = activity.Start;
    clipEnd_ = activity.End;
  } else {
    clipStart_ = sight_.Now;
    clipEnd_ = sight_.Now + fallbackMs * kTicksPerMillisecond;
  }
  clip_ = std::string(clip);
  return true;
}

bool PetClimb::Acting() const {
  const PetActivity& a = sight_.Activity;
  return a.Action && a.Start <= sight_.Now && sight_.Now < a.End;
}

bool PetClimb::Showing(std::string_view loop) const { return Is(sight_.Activity.Loop, loop); }

void PetClimb::Settle(ClimbPhase phase) {
  phase_ = phase;
  walking_ = false;
  doze_ = DozeStage::Awake;
  settled_ = sight_.Now;
  ballGames_ = 0;
  clip_.reset();
}

void PetClimb::DropRequest() {
  request_.reset();
  requestWasPresent_ = false;
}

// Phases.

std::string PetClimb::Arrive(double dt) {
  if (!sight_.Face) return "idle";
  const auto spot = Shoulder();
  if (!spot) return "idle";
  const double w = sight_.W;
  const double dx = spot->X - position_.X, dy = spot->Y - position_.Y;
  const bool level = std::abs(dy) <= 0.25 * w;
  if (level && Length(dx, dy) <= 2) {
    target_ = position_;
    Settle(ClimbPhase::OnShoulder);
    return "idle";
  }
  if (!level && std::abs(dx) <= 1.5 * w) {
    Jump(ClimbPhase::OnShoulder, *spot);
    return "idle";
  }
  const std::string loop = dx >= 0 ? "walk" : "walkLeft";
  if (Showing(loop) && !Acting()) {
    const double moveY = level ? dy : 0;
    const double distance = Length(dx, moveY);
    const double step = std::min(distance, kWalkSpeed * w * dt / 1000);
    if (distance > 0) {
      position_.X += dx / distance * step;
      position_.Y += moveY / distance * step;
    }
  }
  return loop;
}

bool PetClimb::Jump(ClimbPhase towards, PointD spot) {
  if (!Showing("idle") || !Begin("jump", 800)) return false;
  phase_ = ClimbPhase::Flying;
  flyTo_ = towards;
  start_ = position_;
  end_ = spot;
  arc_ = 0.5 * sight_.W;
  return true;
}

std::string PetClimb::Fly() {
  if (sight_.Face) end_ = Fitted(flyTo_ == ClimbPhase::OnHead ? HeadPoint() : ShoulderPoint(side_));
  const std::int64_t t0 = clipStart_;
  const std::int64_t now = sight_.Now;
  if (now < t0 + kLanding) {
    if (now >= t0 + kCrouch) {
      const double h = static_cast<double>(now - t0 - kCrouch) / (kLanding - kCrouch);
      position_.X = start_.X + (end_.X - start_.X) * h;
      position_.Y = start_.Y + (end_.Y - start_.Y) * h - 4 * arc_ * h * (1 - h);
    }
    return "idle";
  }
  position_ = target_ = end_;
  Settle(flyTo_);
  return "idle";
}

std::string PetClimb::Ride(double dt) {
  if (Knocked()) return "idle";
  if (sight_.Face) {
    const PointD spot = Fitted(phase_ == ClimbPhase::OnHead ? HeadPoint() : ShoulderPoint(side_));
    if (Length(spot.X - target_.X, spot.Y - target_.Y) > 0.03 * sight_.W) target_ = spot;
    const double a = dt > 0 ? 1 - std::exp(-dt / 250) : 0;
    position_.X += (target_.X - position_.X) * a;
    position_.Y += (target_.Y - position_.Y) * a;
  }
  return phase_ == ClimbPhase::OnHead ? PlayBall() : Doze(sight_.Activity.Action && sight_.Now < sight_.Activity.End);
}

bool PetClimb::Knocked() {
  if (!sight_.Shaken || sight_.Now < knockLimit_ || !Begin("fall", 1000)) return false;
  phase_ = ClimbPhase::Falling;
  start_ = position_;
  DropRequest();
  side_ = -1;
  walking_ = false;
  return true;
}

std::string PetClimb::Drop() {
  const std::int64_t t0 = clipStart_;
  const std::int64_t now = sight_.Now;
  const double floor = kNv12Height - sight_.Rect.Height;
  knockLimit_ = t0 + kKnockPause;
  if (now >= t0 + kLanding) {
    position_.Y = floor;
  } else if (now >= t0 + kFallStart) {
    const double e = static_cast<double>(now - t0 - kFallStart) / (kLanding - kFallStart);
    position_.Y = start_.Y + (floor - start_.Y) * e * e;
  }
  if (now >= clipEnd_) {
    phase_ = ClimbPhase::Licking;
    clip_.reset();
  }
  return "idle";
}

std::string PetClimb::Lick() {
  if (!clip_) {
    Begin("lick", 1600);
  } else if (sight_.Now >= clipEnd_) {
    phase_ = ClimbPhase::Arriving;
    clip_.reset();
  }
  return "idle";
}

std::string PetClimb::Doze(bool acting) {
  const PetActivity& activity = sight_.Activity;
  const std::int64_t now = sight_.Now;
  const bool woken = doze_ == DozeStage::Asleep && !acting && Is(activity.Pose, "rest");
  const bool disturbed = acting && doze_ == DozeStage::FallingAsleep && !Is(*activity.Action, "fallAsleep");
  if (woken || disturbed) {
    doze_ = DozeStage::Awake;
    settled_ = now;
    clip_.reset();
  }
  switch (doze_) {
    case DozeStage::Awake:
      if (request_ || now - settled_ >= kRestTicks) return Perform(request_ ? Trick::Head : nextTrick_);
      break;
    case DozeStage::FallingAsleep:
      if (now >= clipEnd_) {
        doze_ = DozeStage::Asleep;
        settled_ = clipEnd_;
        return "sleep";
      }
      break;
    case DozeStage::Asleep:
      if ((request_ || (now - settled_ >= kSleep && sight_.Face)) && Begin("wakeUp", 800)) {
        doze_ = DozeStage::WakingUp;
        return "idle";
      }
      break;
    case DozeStage::WakingUp:
      if (now >= clipEnd_) {
        doze_ = DozeStage::Awake;
        settled_ = now - kRestTicks;
        nextTrick_ = Trick::Head;
        return "idle";
      }
      break;
  }
  return doze_ == DozeStage::FallingAsleep || doze_ == DozeStage::Asleep ? "sleep" : "idle";
}

std::string PetClimb::Perform(Trick trick) {
  if (trick == Trick::Sleep) {
    if (!Begin("fallAsleep", 800)) return "idle";
    doze_ = DozeStage::FallingAsleep;
    nextTrick_ = Trick::Head;
    return "sleep";
  }
  if (sight_.Face) {
    if (trick == Trick::Head) {
      if (const auto head = Available(HeadPoint(), 0.75)) {
        if (Jump(ClimbPhase::OnHead, *head)) {
          nextTrick_ = Trick::OtherShoulder;
          DropRequest();
        }
        return "idle";
      }
    } else if (Available(ShoulderPoint(-side_), 0.5)) {
      side_ = -side_;
      nextTrick_ = Trick::Sleep;
      phase_ = ClimbPhase::Arriving;
      walking_ = true;
      return Arrive(0);
    }
  }
  if (request_) {
    DropRequest();
  } else {
    nextTrick_ = trick == Trick::Head ? Trick::OtherShoulder : Trick::Sleep;
    settled_ = sight_.Now;
  }
  return "idle";
}

std::string PetClimb::PlayBall() {
  const std::int64_t now = sight_.Now;
  const bool playing = clip_ && Is(*clip_, "ball");
  if (playing && now >= clipEnd_) {
    ++ballGames_;
    clip_.reset();
  }
  if (request_) {
    if (*request_ == "ball") --ballGames_;
    if (*request_ == "jump") ballGames_ = 2;
    DropRequest();
  }
  if (!(clip_ && Is(*clip_, "ball"))) {
    if (ballGames_ < 2) {
      Begin("ball", 1600);
    } else if (sight_.Face) {
      if (const auto spot = Shoulder()) Jump(ClimbPhase::OnShoulder, *spot);
    }
  }
  return "idle";
}

}  // namespace pelmorant
