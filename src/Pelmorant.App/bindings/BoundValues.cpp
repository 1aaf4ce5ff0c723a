#include "Pelmorant.App/bindings/BoundValues.h"

#include <QStringList>
#include <cstdint>
#include <limits>

namespace pelmorant {

QVariant ToVariant(const BindValue& value) {
  struct Visitor {
    QVariant operator()(std::monostate) const { return QVariant::fromValue(nullptr); }
    QVariant operator()(bool flag) const { return flag; }
    QVariant operator()(std::int32_t number) const { return number; }
    QVariant operator()(double number) const { return number; }
    QVariant operator()(const std::string& text) const {
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    QVariant operator()(const BindEnum& member) const {
      return QVariant::fromValue(BoundEnum{member.Number, QString::fromUtf8(member.Name.data(),
                                                                           static_cast<qsizetype>(member.Name.size()))});
    }
    QVariant operator()(const BindBytes& bytes) const { return QVariant::fromValue(bytes); }
    QVariant operator()(const BindTexts& texts) const {
      QStringList list;
      list.reserve(static_cast<qsizetype>(texts.size()));
      for (const std::string& text : texts) list.push_back(QString::fromStdString(text));
      return list;
    }
    // Nested objects and lists become bridge objects before they reach a value.
    QVariant operator()(const BindObject&) const { return QVariant::fromValue(nullptr); }
    QVariant operator()(const BindList&) const { return QVariant::fromValue(nullptr); }
  };
  return std::visit(Visitor{}, value);
}

std::optional<BindValue> FromVariant(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
      return BindValue();
    case QMetaType::Bool:
      return BindValue(value.toBool());
    case QMetaType::Int:
      return BindValue(static_cast<std::int32_t>(value.toInt()));
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      // Whole numbers too large for 32 bits stay numbers: a whole-number member refuses them.
      return BindValue(value.toDouble());
    case QMetaType::QString:
      return BindValue(value.toString().toStdString());
    default:
      return std::nullopt;
  }
}

}  // namespace pelmorant
