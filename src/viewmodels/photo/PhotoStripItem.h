#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/photo/PhotoPixels.h"

namespace pelmorant {

class BindMemberList;

// One picture of the photo editor's strip. A new item is made whenever anything shown about the
// picture changes, so the strip replaces only the items that changed.
struct PhotoStripItem {
  std::string Key;
  std::optional<std::string> Path;
  std::string Name;
  // The picture has a history whose current state is not the saved one.
  bool HasUnsavedEdits = false;
  // The picture is the one shown now.
  bool IsOpen = false;
  // For a picture without a file that has a history: the base picture of its current state, for
  // the thumbnail (a picture with a file is drawn from the file).
  std::optional<PhotoPixels> Pixels;

  // The name, then ", unsaved edits" and ", open" when they hold.
  std::string AccessibleName() const;

  static const BindMemberList& BindableMembers();

  static constexpr std::string_view kRecordName = "PhotoStripItem";
  static constexpr std::string_view kMemberNames[] = {"Key", "Path", "Name", "HasUnsavedEdits", "IsOpen", "Pixels"};
  auto Members() const { return std::tie(Key, Path, Name, HasUnsavedEdits, IsOpen, Pixels); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoStripItem& a, const PhotoStripItem& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
