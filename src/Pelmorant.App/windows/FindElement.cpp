/*
 * Searches visual children, not QObject children, testing an item before its children and
 * returning at the first match.
 */
#include "Pelmorant.App/windows/FindElement.h"

#include <QQuickItem>

namespace pelmorant {

QQuickItem* FindElement(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = FindElement(child, name)) return found;
  }
  return nullptr;
}

}  // namespace pelmorant
