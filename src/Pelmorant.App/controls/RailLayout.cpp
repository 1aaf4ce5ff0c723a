/*
 * Lets markup ask RailFit and RailTabs their questions: lists of script objects become RailFit
 * items, strings become QStrings, and the answers go back unchanged. It keeps no state, so each
 * call depends on its arguments alone.
 */
#include "Pelmorant.App/controls/RailLayout.h"

#include <QVariantMap>
#include <vector>

#include "model/core/Rounding.h"
#include "viewmodels/main/RailFit.h"
#include "viewmodels/main/RailTabs.h"

namespace pelmorant {
namespace {

// Keeps the order and number of the measures; a hidden one is passed on with its flag, not
// dropped. A missing height or margin reads as 0 and a missing `visible` as true, so {height: 40}
// is a visible item 40 high without margins.
std::vector<RailFit::Item> RailMeasures(const QVariantList& measures) {
  std::vector<RailFit::Item> items;
  for (const QVariant& measure : measures) {
    const QVariantMap m = measure.toMap();
    items.push_back({m.value(QStringLiteral("height")).toDouble(), m.value(QStringLiteral("marginTop")).toDouble(),
                     m.value(QStringLiteral("marginBottom")).toDouble(),
                     m.value(QStringLiteral("visible"), true).toBool()});
  }
  return items;
}

}  // namespace

QStringList RailLayout::Tabs() const {
  QStringList tabs;
  for (const std::string& tab : RailTabs::All()) tabs.append(QString::fromStdString(tab));
  return tabs;
}

double RailLayout::Needed(double frame, const QVariantList& measures) const {
  return RailFit::Needed(frame, RailMeasures(measures));
}

double RailLayout::LabelledNeeded(double frame, const QVariantList& measures) const {
  return RailFit::LabelledNeeded(frame, RailMeasures(measures));
}

bool RailLayout::ShowsLabels(bool compact, double railHeight, double labelledNeeded) const {
  return RailFit::ShowsLabels(compact, railHeight, labelledNeeded);
}

bool RailLayout::BarsBeside(double barsHeight, double available, double needed) const {
  return RailFit::BarsBeside(barsHeight, available, needed);
}

// 2.5 becomes 2 and 3.5 becomes 4.
double RailLayout::Round(double value) const { return RoundHalfEven(value); }

}  // namespace pelmorant
