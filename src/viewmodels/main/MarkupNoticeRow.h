#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/markup/MarkupNotice.h"

namespace pelmorant {

class BindMemberList;

// One notice of the host that a guest left or was removed, with the view model's close and
// clear-markup actions to call with the guest's id. UI thread.
class MarkupNoticeRow {
 public:
  MarkupNoticeRow(MarkupNotice notice, std::function<void(std::int32_t)> close, std::function<void(std::int32_t)> clear)
      : notice_(std::move(notice)), close_(std::move(close)), clear_(std::move(clear)) {}

  static const BindMemberList& BindableMembers();

  const MarkupNotice& Notice() const { return notice_; }
  std::string Text() const { return notice_.Removed ? "You removed " + notice_.Name : notice_.Name + " left Markup"; }
  // The guest's markup is still shown, so the notice offers to clear it.
  bool HasMarkup() const { return notice_.HasMarkup; }

  void Close() const { close_(notice_.Guest); }
  void Clear() const { clear_(notice_.Guest); }

 private:
  const MarkupNotice notice_;
  const std::function<void(std::int32_t)> close_;
  const std::function<void(std::int32_t)> clear_;
};

}  // namespace pelmorant
