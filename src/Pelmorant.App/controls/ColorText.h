#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

class QJSEngine;
class QQmlEngine;

namespace pelmorant {

// Colours as the windows' hex boxes write them, for the markup (a QML singleton).
class ColorText : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // "#RRGGBB", "RRGGBB", "#RGB" or "RGB" in any case, white space around ignored: the opaque
  // colour; anything else: null.
  Q_INVOKABLE QVariant TryParseHex(const QString& text) const;
  // "#" and red, green and blue as two upper-case hexadecimal digits each.
  Q_INVOKABLE QString Hex(const QColor& colour) const;
};

}  // namespace pelmorant
