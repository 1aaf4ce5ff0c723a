#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/core/BindValue.h"

namespace pelmorant {

// How a window's binding follows a member: read in full updates only, read again on every
// change notice too, or also written back from the control.
enum class BindMode { OneTime, OneWay, TwoWay };

// One bindable member: its name, its mode, a getter and, for two-way members, a setter that
// takes the written value and returns false when the value has a kind the member does not take.
struct BindMember {
  std::string_view Name;
  BindMode Mode = BindMode::OneWay;
  std::function<BindValue(const void* object)> Get;
  std::function<bool(void* object, const BindValue& value)> Set;
};

// The bindable members of one type, listed once (a function-local static of the type's
// BindableMembers()), with their names looked up through a table made with the list.
class BindMemberList {
 public:
  explicit BindMemberList(std::vector<BindMember> members);
  BindMemberList(const BindMemberList&) = delete;
  BindMemberList& operator=(const BindMemberList&) = delete;

  std::span<const BindMember> Members() const { return members_; }
  // The member's index, or none for a name the type does not list.
  std::optional<std::size_t> Find(std::string_view name) const;

 private:
  std::vector<BindMember> members_;
  std::unordered_map<std::string_view, std::size_t> indexByName_;
};

// Lists the bindable members of T, in the order a window reads them:
//   const BindMemberList& CameraSetup::BindableMembers() {
//     static const BindMemberList members = BindMembers<CameraSetup>()
//         .OneWay("NoticeTitle", &CameraSetup::NoticeTitle)
//         .TwoWay("Mirror", &CameraSetup::Mirror, &CameraSetup::SetMirror)
//         .Build();
//     return members;
//   }
// A getter is a const member function or a callable taking const T&; a setter is a member
// function taking the value.
template <typename T>
class BindMembers {
 public:
  template <typename Getter>
  BindMembers& OneTime(std::string_view name, Getter getter) {
    return Add(name, BindMode::OneTime, std::move(getter));
  }
  template <typename Getter>
  BindMembers& OneWay(std::string_view name, Getter getter) {
    return Add(name, BindMode::OneWay, std::move(getter));
  }
  template <typename Getter, typename R, typename V>
  BindMembers& TwoWay(std::string_view name, Getter getter, R (T::*setter)(V)) {
    Add(name, BindMode::TwoWay, std::move(getter));
    members_.back().Set = [setter](void* object, const BindValue& value) {
      auto written = FromBindValue<std::remove_cvref_t<V>>(value);
      if (!written) return false;
      (static_cast<T*>(object)->*setter)(std::move(*written));
      return true;
    };
    return *this;
  }

  std::vector<BindMember> Build() { return std::move(members_); }

 private:
  template <typename Getter>
  BindMembers& Add(std::string_view name, BindMode mode, Getter getter) {
    members_.push_back(BindMember{name, mode, [getter = std::move(getter)](const void* object) {
                                    return ToBindValue(std::invoke(getter, *static_cast<const T*>(object)));
                                  }, nullptr});
    return *this;
  }

  std::vector<BindMember> members_;
};

}  // namespace pelmorant
