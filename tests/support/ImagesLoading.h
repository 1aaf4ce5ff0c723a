#pragma once

#include <QQuickItem>

namespace pelmorant::testing {

// Whether an Image item at or under `item` is still loading its picture. A scene waits for none
// before it ends: the engine's image reader, ended with the engine, leaves behind an answer of an
// asynchronous image provider that it has not yet delivered.
inline bool ImagesLoading(const QQuickItem& item) {
  constexpr int kLoading = 2;  // Image.Loading
  if (item.inherits("QQuickImageBase") && item.property("status").toInt() == kLoading) return true;
  for (const QQuickItem* child : item.childItems()) {
    if (ImagesLoading(*child)) return true;
  }
  return false;
}

}  // namespace pelmorant::testing
