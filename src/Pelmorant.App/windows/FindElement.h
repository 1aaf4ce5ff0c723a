#pragma once

#include <QString>

class QQuickItem;

namespace pelmorant {

// `item` or the first item below it, depth first, whose objectName is `name`; null when none is.
QQuickItem* FindElement(QQuickItem* item, const QString& name);

}  // namespace pelmorant
