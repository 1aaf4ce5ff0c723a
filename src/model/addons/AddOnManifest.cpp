#include "model/addons/AddOnManifest.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <string_view>

#include "model/data/NamePatterns.h"
#include "model/core/FormatError.h"
#include "model/json/JsonContext.h"
#include "model/json/JsonError.h"
#include "model/text/AsciiCase.h"
#include "model/text/TextChecks.h"

namespace pelmorant {
namespace {

// A path that could reach outside the add-on's folder: absent, absolute, with a backslash or a
// colon, or with a segment that is empty, "." or "..".
bool LeavesFolder(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find_first_of("\\:") != std::string_view::npos) return true;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

AddOnFile CheckedFile(const std::string& id, const AddOnFile& file) {
  if (LeavesFolder(file.Path)) {
    throw FormatError("Add-on '" + id + "' has a file path that leaves its folder: '" + file.Path + "'.");
  }
  if (file.Size < 0 || !Sha256Hex::IsMatch(file.Sha256)) {
    throw FormatError("Add-on '" + id + "' file '" + file.Path + "' needs a size and a SHA-256.");
  }
  AddOnFile checked = file;
  for (char& c : checked.Sha256) c = ToAsciiLower(c);
  return checked;
}

}  // namespace

const JsonRecord<AddOnManifest::ManifestFile>& DescribeJson(JsonTag<AddOnManifest::ManifestFile>) {
  static const auto record =
      JsonRecord<AddOnManifest::ManifestFile>().Member("addOns", &AddOnManifest::ManifestFile::AddOns);
  return record;
}

std::vector<AddOn> AddOnManifest::Parse(std::string text) {
  std::optional<ManifestFile> document;
  try {
    document = CoreJson.Describe<ManifestFile>().Read(std::move(text));
  } catch (const JsonError& error) {
    std::throw_with_nested(FormatError(std::string("The add-on manifest is not valid: ") + error.what()));
  }
  std::vector<AddOn> addOns;
  if (!document || !document->AddOns) return addOns;
  for (const AddOn& addOn : *document->AddOns) addOns.push_back(Checked(addOn));
  // Ids name folders, so two that differ only in case would share one on some file systems.
  for (auto first = addOns.begin(); first != addOns.end(); ++first) {
    for (auto other = std::next(first); other != addOns.end(); ++other) {
      if (EqualsIgnoringAsciiCase(first->Id, other->Id)) {
        throw FormatError("The add-on manifest lists '" + first->Id + "' twice.");
      }
    }
  }
  return addOns;
}

AddOn AddOnManifest::Checked(const AddOn& addOn) {
  if (!FolderName::IsMatch(addOn.Id) || !FolderName::IsMatch(addOn.Version)) {
    throw FormatError("Add-on '" + addOn.Id + "' version '" + addOn.Version + "' is not a plain folder name.");
  }
  auto files = std::make_shared<std::vector<AddOnFile>>();
  if (addOn.Files) {
    files->reserve(addOn.Files->size());
    for (const AddOnFile& file : *addOn.Files) files->push_back(CheckedFile(addOn.Id, file));
  }
  AddOn checked = addOn;
  if (IsBlank(checked.Name)) checked.Name = checked.Id;
  checked.Files = std::move(files);
  return checked;
}

}  // namespace pelmorant
