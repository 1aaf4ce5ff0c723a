#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace pelmorant {

// The navigation rail's tabs and fitting rules for the markup (a QML singleton). A measure is an
// object {height, marginTop, marginBottom, visible} of one rail item.
class RailLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE QStringList Tabs() const;
  // The height the rail needs as laid out now; the same with labels under the icons.
  Q_INVOKABLE double Needed(double frame, const QVariantList& measures) const;
  Q_INVOKABLE double LabelledNeeded(double frame, const QVariantList& measures) const;
  Q_INVOKABLE bool ShowsLabels(bool compact, double railHeight, double labelledNeeded) const;
  Q_INVOKABLE bool BarsBeside(double barsHeight, double available, double needed) const;
  // To a whole pixel, halves to even.
  Q_INVOKABLE double Round(double value) const;
};

}  // namespace pelmorant
