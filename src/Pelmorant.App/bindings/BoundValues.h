#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

#include "model/core/BindValue.h"

namespace pelmorant {

// An enumeration value as QML reads it: `value` (its number) and `name` (its member's name).
struct BoundEnum {
  Q_GADGET
  Q_PROPERTY(int value MEMBER Value CONSTANT)
  Q_PROPERTY(QString name MEMBER Name CONSTANT)

 public:
  int Value = 0;
  QString Name;
  friend bool operator==(const BoundEnum&, const BoundEnum&) = default;
};

// A member's value as QML reads it: null, bool, int, double, string, BoundEnum, a list of strings
// or the bytes as an opaque value the converters take. Nested objects and lists are the bridge's
// own objects and do not pass through here.
QVariant ToVariant(const BindValue& value);

// A value written from QML as the view model's kind: none for a kind no member takes.
std::optional<BindValue> FromVariant(const QVariant& value);

}  // namespace pelmorant

Q_DECLARE_METATYPE(pelmorant::BoundEnum)
Q_DECLARE_METATYPE(pelmorant::BindBytes)
