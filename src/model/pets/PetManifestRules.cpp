// The rules a pet manifest must keep, checked in a fixed order so the first broken one is named.
#include <fmt/format.h>

#include "model/core/NumberText.h"
#include "model/pets/PetManifest.h"
#include "model/text/AsciiCase.h"
#include "model/text/TextChecks.h"
#include "model/text/Utf8.h"

namespace pelmorant {
namespace {

constexpr std::int32_t kMaxSide = 4096;

// A clip's name, file and duration, whichever kind of clip it is.
struct ClipFacts {
  const std::optional<std::string>& Name;
  const std::optional<std::string>& File;
  double DurationMs;
};

bool IsControl(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool HasControl(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (IsControl(DecodeUtf8(text, pos))) return true;
  }
  return false;
}

std::string ControlsShown(std::string_view text) {
  std::string shown;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = DecodeUtf8(text, pos);
    AppendUtf8(shown, IsControl(c) ? U'?' : c);
  }
  return shown;
}

bool IsPlainFileName(const std::optional<std::string>& file) {
  if (!file || file->empty() || *file == "." || *file == "..") return false;
  if (file->find('\0') != std::string::npos) return false;
  return std::filesystem::path(*file).filename().string() == *file;
}

bool IsBlankOrAbsent(const std::optional<std::string>& text) { return !text || IsBlank(*text); }

bool IsRest(const std::optional<std::string>& pose) { return pose && EqualsIgnoringAsciiCase(*pose, kRestPose); }

std::optional<std::string> ClipProblem(const ClipFacts& clip) {
  if (IsBlankOrAbsent(clip.Name)) return "an action needs a name";
  const std::string& name = *clip.Name;
  if (HasControl(name)) {
    return "clip \"" + ControlsShown(name) + "\" has a control character (a newline, tab...) in its name";
  }
  if (TrimWhiteSpace(name).size() != name.size()) {
    return "clip \"" + name + "\" has a space at its start or end, so it could never be asked for";
  }
  if (!IsPlainFileName(clip.File)) {
    return "clip " + name + " must name a file beside the manifest (a plain file name), not \"" +
           clip.File.value_or("") + "\"";
  }
  if (!(clip.DurationMs > 0)) return "clip " + name + " needs a duration above 0 ms";
  return std::nullopt;
}

std::optional<std::string> PoseProblem(const PetClipFile& action, const std::optional<std::string>& pose,
                                       const char* words, const std::vector<std::optional<PetLoopFile>>& loops) {
  const std::string name = action.Name.value_or("");
  if (IsBlankOrAbsent(pose)) {
    return fmt::format("action {} needs a pose to {} (or none, for {})", name, words, kRestPose);
  }
  if (IsRest(pose)) return std::nullopt;
  for (const auto& loop : loops) {
    if (loop->Pose && EqualsIgnoringAsciiCase(*loop->Pose, *pose)) return std::nullopt;
  }
  return fmt::format("action {} would {} pose \"{}\", but no loop plays it", name, words, *pose);
}

std::optional<std::string> ReactionProblem(const std::string& cue, const std::string& action,
                                           const std::vector<std::optional<PetClipFile>>& actions) {
  const std::string smile = PetManifest::CueName(FaceCue::Smile), openMouth = PetManifest::CueName(FaceCue::OpenMouth);
  if (cue != smile && cue != openMouth) {
    return "reaction \"" + cue + "\" is not something the app can see; use " + smile + " or " + openMouth;
  }
  for (const auto& clip : actions) {
    if (clip->Name == action) return std::nullopt;
  }
  return "reaction " + cue + " names \"" + action + "\", which is not one of the pet's actions";
}

}  // namespace

std::optional<std::string> PetManifest::ExitsProblem(const std::string& what, const std::vector<double>* exits,
                                                     double durationMs) {
  if (!exits || exits->empty() || !((*exits)[0] == 0)) {
    return what +
           "'s first exit point must be 0 ms: it resumes from there after every switch or action, so it must be "
           "ready to hand over there";
  }
  for (std::size_t i = 0; i < exits->size(); ++i) {
    const double exit = (*exits)[i];
    if (!(exit >= 0 && exit < durationMs) || (i > 0 && !(exit > (*exits)[i - 1]))) {
      return what + "'s exit points must rise from 0 and stay inside its " + ShortestText(durationMs) + " ms";
    }
  }
  return std::nullopt;
}

std::optional<std::string> PetManifest::Problem(const PetManifest& m, bool loopsNull) {
  if (!m.Idle || !m.IdleExitsMs || !m.Actions) return "it needs an idle, its exit points and a list of actions";
  if (loopsNull) return "its loops must be a list (or left out)";
  if (m.Width < 1 || m.Width > kMaxSide || m.Height < 1 || m.Height > kMaxSide) {
    return fmt::format("size {}x{} must be 1 to {} pixels each way", m.Width, m.Height, kMaxSide);
  }
  const std::vector<std::optional<PetClipFile>>& actions = *m.Actions;
  static const std::vector<std::optional<PetLoopFile>> kNoLoops;
  const std::vector<std::optional<PetLoopFile>>& loops = m.Loops ? *m.Loops : kNoLoops;
  for (const auto& action : actions) {
    if (!action) return "a clip is missing";
  }
  for (const auto& loop : loops) {
    if (!loop) return "a loop is missing";
  }

  std::vector<ClipFacts> clips{{m.Idle->Name, m.Idle->File, m.Idle->DurationMs}};
  for (const auto& action : actions) clips.push_back({action->Name, action->File, action->DurationMs});
  for (const auto& loop : loops) clips.push_back({loop->Name, loop->File, loop->DurationMs});
  for (const ClipFacts& clip : clips) {
    if (auto problem = ClipProblem(clip)) return problem;
  }
  for (std::size_t i = 1; i < clips.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (EqualsIgnoringAsciiCase(*clips[i].Name, *clips[j].Name)) {
        return *clips[j].Name + " is listed twice (the idle, loops and actions need different names)";
      }
    }
  }

  if (!IsRest(m.Idle->From) || !IsRest(m.Idle->To) || m.Idle->Interrupts) {
    return fmt::format("the idle {} is a loop at {}: it takes no from, to or interrupts", *m.Idle->Name, kRestPose);
  }
  if (auto problem = ExitsProblem("the idle", m.IdleExitsMs.get(), m.Idle->DurationMs)) return problem;
  for (const auto& loop : loops) {
    if (auto problem = ExitsProblem("loop " + *loop->Name, loop->ExitsMs.get(), loop->DurationMs)) return problem;
    if (IsBlankOrAbsent(loop->Pose))
      return fmt::format("loop {} needs a pose name (or none, for {})", *loop->Name, kRestPose);
  }
  for (const auto& action : actions) {
    if (auto problem = PoseProblem(*action, action->From, "start from", loops)) return problem;
    if (auto problem = PoseProblem(*action, action->To, "end in", loops)) return problem;
  }
  if (m.Feet && !(m.Feet->X >= 0 && m.Feet->X <= m.Width && m.Feet->Y >= 0 && m.Feet->Y <= m.Height)) {
    return "feet (" + ShortestText(m.Feet->X) + ", " + ShortestText(m.Feet->Y) + ") must be inside the " +
           std::to_string(m.Width) + "x" + std::to_string(m.Height) + " canvas";
  }
  if (m.Reactions) {
    for (const auto& [cue, action] : *m.Reactions) {
      if (auto problem = ReactionProblem(cue, action, actions)) return problem;
    }
  }
  return std::nullopt;
}

}  // namespace pelmorant
