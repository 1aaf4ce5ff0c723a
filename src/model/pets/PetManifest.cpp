#include "model/pets/PetManifest.h"

#include "model/core/NumberText.h"
#include "model/json/JsonContext.h"
#include "model/json/JsonDocument.h"
#include "model/json/JsonError.h"
#include "model/text/AsciiCase.h"
#include "model/text/DocumentText.h"
#include "platform/core/PlatformError.h"
#include "platform/files/Files.h"

namespace pelmorant {

bool operator==(const PetClipFile& a, const PetClipFile& b) {
  return a.Name == b.Name && a.File == b.File && SameNumber(a.DurationMs, b.DurationMs) && a.From == b.From &&
         a.To == b.To && a.Interrupts == b.Interrupts;
}

bool operator==(const PetLoopFile& a, const PetLoopFile& b) {
  return a.Name == b.Name && a.File == b.File && SameNumber(a.DurationMs, b.DurationMs) && a.ExitsMs == b.ExitsMs &&
         a.Pose == b.Pose;
}

bool operator==(const PetFeet& a, const PetFeet& b) { return SameNumber(a.X, b.X) && SameNumber(a.Y, b.Y); }

bool operator==(const PetManifest& a, const PetManifest& b) {
  return a.Name == b.Name && a.Width == b.Width && a.Height == b.Height && a.Idle == b.Idle &&
         a.IdleExitsMs == b.IdleExitsMs && a.Actions == b.Actions && a.Reactions == b.Reactions &&
         a.Loops == b.Loops && a.Feet == b.Feet && a.Folder == b.Folder;
}

namespace {

template <typename List>
std::string SizeText(const std::shared_ptr<const List>& list) {
  return list ? std::to_string(list->size()) + " entries" : std::string();
}

}  // namespace

std::string PetClipFile::ToString() const {
  using detail::TextForm;
  return "PetClipFile { Name = " + TextForm(Name) + ", File = " + TextForm(File) +
         ", DurationMs = " + ShortestText(DurationMs) + ", From = " + TextForm(From) + ", To = " + TextForm(To) +
         ", Interrupts = " + TextForm(Interrupts) + " }";
}

std::string PetLoopFile::ToString() const {
  using detail::TextForm;
  return "PetLoopFile { Name = " + TextForm(Name) + ", File = " + TextForm(File) +
         ", DurationMs = " + ShortestText(DurationMs) + ", ExitsMs = " + SizeText(ExitsMs) +
         ", Pose = " + TextForm(Pose) + " }";
}

std::string PetFeet::ToString() const { return "PetFeet { X = " + ShortestText(X) + ", Y = " + ShortestText(Y) + " }"; }

std::string PetManifest::ToString() const {
  using detail::TextForm;
  return "PetManifest { Name = " + TextForm(Name) + ", Width = " + TextForm(Width) + ", Height = " +
         TextForm(Height) + ", Idle = " + TextForm(Idle) + ", IdleExitsMs = " + SizeText(IdleExitsMs) +
         ", Actions = " + SizeText(Actions) + ", Reactions = " + SizeText(Reactions) + ", Loops = " + SizeText(Loops) +
         ", Feet = " + TextForm(Feet) + ", Folder = " + Folder + " }";
}

const JsonRecord<PetClipFile>& DescribeJson(JsonTag<PetClipFile>) {
  static const auto record = JsonRecord<PetClipFile>()
                                 .Member("name", &PetClipFile::Name)
                                 .Member("file", &PetClipFile::File)
                                 .Member("durationMs", &PetClipFile::DurationMs)
                                 .Member("from", &PetClipFile::From)
                                 .Member("to", &PetClipFile::To)
                                 .Member("interrupts", &PetClipFile::Interrupts);
  return record;
}

const JsonRecord<PetLoopFile>& DescribeJson(JsonTag<PetLoopFile>) {
  static const auto record = JsonRecord<PetLoopFile>()
                                 .Member("name", &PetLoopFile::Name)
                                 .Member("file", &PetLoopFile::File)
                                 .Member("durationMs", &PetLoopFile::DurationMs)
                                 .Member("exitsMs", &PetLoopFile::ExitsMs)
                                 .Member("pose", &PetLoopFile::Pose);
  return record;
}

const JsonRecord<PetFeet>& DescribeJson(JsonTag<PetFeet>) {
  static const auto record = JsonRecord<PetFeet>().Member("x", &PetFeet::X).Member("y", &PetFeet::Y);
  return record;
}

const JsonRecord<PetManifest>& DescribeJson(JsonTag<PetManifest>) {
  static const auto record = JsonRecord<PetManifest>()
                                 .Member("name", &PetManifest::Name)
                                 .Member("width", &PetManifest::Width)
                                 .Member("height", &PetManifest::Height)
                                 .Member("idle", &PetManifest::Idle)
                                 .Member("idleExitsMs", &PetManifest::IdleExitsMs)
                                 .Member("actions", &PetManifest::Actions)
                                 .Member("reactions", &PetManifest::Reactions)
                                 .Member("loops", &PetManifest::Loops)
                                 .Member("feet", &PetManifest::Feet);
  return record;
}

Result<PetManifest> PetManifest::Load(const std::filesystem::path& path) {
  const auto fail = [&](const std::string& text) { return Result<PetManifest>::Fail("Pet " + path.string() + text); };
  std::optional<PetManifest> manifest;
  bool loopsNull = false;
  try {
    const auto bytes = ReadFileIfExists(path);
    if (!bytes) return fail(" could not be read: " + SystemMessage(ENOENT));
    const std::string text = DecodeDocumentText(*bytes);
    manifest = CoreJson.Describe<PetManifest>().Read(text);
    loopsNull = HasNull(text, "loops");
  } catch (const PlatformError& error) {
    return fail(" could not be read: " + SystemMessage(error.Code()));
  } catch (const JsonError& error) {
    return fail(" could not be read: " + std::string(error.what()));
  }
  if (!manifest) return fail(" is empty.");
  if (const auto problem = Problem(*manifest, loopsNull)) return fail(": " + *problem + ".");
  manifest->Folder = std::filesystem::absolute(path).lexically_normal().parent_path().string();
  return Result<PetManifest>::Success(*std::move(manifest));
}

bool PetManifest::IsPet(const std::filesystem::path& path) {
  // The extension as the text after the file name's last dot, so ".json" alone counts too.
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  return dot != std::string::npos && EqualsIgnoringAsciiCase(std::string_view(name).substr(dot), ".json");
}

std::filesystem::path PetManifest::PathOf(const PetClipFile& clip) const {
  return std::filesystem::path(Folder) / clip.File.value_or("");
}

std::filesystem::path PetManifest::PathOf(const PetLoopFile& loop) const {
  return std::filesystem::path(Folder) / loop.File.value_or("");
}

std::string PetManifest::CueName(FaceCue cue) {
  std::string name(EnumName(cue).value_or(""));
  if (!name.empty()) name[0] = ToAsciiLower(name[0]);
  return name;
}

bool PetManifest::HasNull(std::string_view json, std::string_view name) {
  const JsonDocument document = JsonDocument::Parse(std::string(json));
  if (document.Root().Kind != JsonNode::Type::Object) return false;
  for (const auto& [member, value] : document.Root().Members) {
    if (EqualsIgnoringAsciiCase(member, name) && value.Kind == JsonNode::Type::Null) return true;
  }
  return false;
}

}  // namespace pelmorant
