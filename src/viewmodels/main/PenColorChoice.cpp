/*
 * Keeps one pen colour with a flag that tells whether a guest draws in it, and announces changes
 * of that flag to bound views. The colour is fixed at construction, so it binds once, while the
 * flag and label bind one way.
 */
#include "viewmodels/main/PenColorChoice.h"

#include "model/core/BindableMembers.h"
#include "model/core/EnumMembers.h"

namespace pelmorant {

PenColorChoice::PenColorChoice(InkColor color) : color_(color) {}

std::string PenColorChoice::Label() const {
  CheckThread("Label");
  std::string label(EnumName(color_).value_or(""));
  if (inUse_) label += ", a Guest's colour";
  return label;
}

void PenColorChoice::SetInUse(bool inUse) {
  CheckThread("InUse");
  if (inUse == inUse_) return;
  inUse_ = inUse;
  // The label is built from the flag at each read, so both change together.
  Notify({"InUse", "Label"});
}

const BindMemberList& PenColorChoice::BindableMembers() {
  using M = PenColorChoice;
  static const BindMemberList members(
      BindMembers<M>().OneTime("Color", &M::Color).OneWay("InUse", &M::InUse).OneWay("Label", &M::Label).Build());
  return members;
}

}  // namespace pelmorant
