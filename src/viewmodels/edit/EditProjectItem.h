/*
 * Holds what one project row shows, with value equality and text built from its member lists. The
 * names and the tuples beside them are matched by position.
 */
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// A forward declaration is enough here because the list is only returned by reference.
class BindMemberList;

// A project in the video editor's project list.
struct EditProjectItem {
  std::string Id;
  std::string Name;
  bool IsOpen = false;

  // Name, followed by ", open" for the open project.
  std::string AccessibleName() const { return IsOpen ? Name + ", open" : Name; }

  static const BindMemberList& BindableMembers();

  static constexpr std::string_view kRecordName = "EditProjectItem";
  static constexpr std::string_view kMemberNames[] = {"Id", "Name", "IsOpen"};
  // Keep this order the same as kMemberNames. std::tie holds references, so the tuple must not
  // outlive the row.
  auto Members() const { return std::tie(Id, Name, IsOpen); }
  static constexpr std::string_view kComputedNames[] = {"AccessibleName"};
  auto Computed() const { return std::make_tuple(AccessibleName()); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const EditProjectItem& a, const EditProjectItem& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
