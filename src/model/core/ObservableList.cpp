#include "model/core/ObservableList.h"

namespace pelmorant {

void ObservableListBase::Notify(const ListChange& change) {
  const auto callbacks = listChanged_.Current();
  if (!callbacks) return;
  for (const auto& entry : *callbacks) entry.Function(change);
}

}  // namespace pelmorant
