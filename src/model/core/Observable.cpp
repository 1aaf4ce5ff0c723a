#include "model/core/Observable.h"

namespace pelmorant {

void Observable::Notify(std::string_view name) {
  CheckThread(name);
  const auto callbacks = propertyChanged_.Current();
  if (!callbacks) return;
  const PropertyChangedEventArgs args{name};
  for (const auto& entry : *callbacks) entry.Function(*this, args);
}

void Observable::Notify(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) Notify(name);
}

}  // namespace pelmorant
