/*
 * Gives the binding layer the text and markup flag of a host notice, read once because the notice
 * is const.
 */
#include "viewmodels/main/MarkupNoticeRow.h"

#include "model/core/BindableMembers.h"

namespace pelmorant {

const BindMemberList& MarkupNoticeRow::BindableMembers() {
  using R = MarkupNoticeRow;
  static const BindMemberList members(
      BindMembers<R>().OneTime("Text", &R::Text).OneTime("HasMarkup", &R::HasMarkup).Build());
  return members;
}

}  // namespace pelmorant
