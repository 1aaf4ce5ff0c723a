/*
 * Makes numbered file names one at a time and returns the first that the caller's test reports as
 * free.
 */
#include "model/photo/PhotoSaveName.h"

#include <ranges>
#include <utility>

namespace pelmorant {

static_assert(std::ranges::input_range<PhotoSaveName::Candidates>);

std::filesystem::path PhotoSaveName::Candidates::Iterator::operator*() const {
  // The first candidate has no number: cat-edited.png is followed by cat-edited-2.png.
  const std::string number = number_ == 1 ? "" : "-" + std::to_string(number_);
  return parts_.Folder / (parts_.Stem + number + parts_.Extension);
}

PhotoSaveName::Candidates PhotoSaveName::Numbered(std::filesystem::path folder, std::string stem,
                                                  std::string extension) {
  return Candidates({std::move(folder), std::move(stem), std::move(extension)});
}

std::filesystem::path PhotoSaveName::Next(const std::filesystem::path& opened, PhotoFormat format,
                                          const std::function<bool(const std::filesystem::path&)>& taken) {
  // The loop has no limit of its own: it ends only when taken returns false for a candidate other
  // than the opened path, which is never passed to taken.
  for (auto name = Numbered(opened.parent_path(), opened.stem().string() + "-edited",
                            std::string(PhotoOutput::ExtensionOf(format)))
                       .begin();
       ; ++name) {
    std::filesystem::path candidate = *name;
    if (candidate != opened && !taken(candidate)) return candidate;
  }
}

}  // namespace pelmorant
