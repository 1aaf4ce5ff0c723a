#pragma once

#include <string>

#include "model/core/Observable.h"
#include "model/ink/InkColor.h"

namespace pelmorant {

class BindMemberList;

// One colour of the host's pen colour row, made once per palette colour. `InUse` while a guest
// of the running Markup Session draws in it; the label then says so. UI thread.
class PenColorChoice final : public Observable {
 public:
  explicit PenColorChoice(InkColor color);

  static const BindMemberList& BindableMembers();

  InkColor Color() const { return color_; }
  bool InUse() const { return inUse_; }
  std::string Label() const;
  // A change announces "InUse" and "Label".
  void SetInUse(bool inUse);

 private:
  const InkColor color_;
  bool inUse_ = false;
};

}  // namespace pelmorant
