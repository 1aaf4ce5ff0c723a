/*
 * Builds a timeline block's spoken name from its name, row, start and length, then appends the
 * flags that are set in a fixed order.
 */
#include "viewmodels/edit/EditSegmentItem.h"

#include "viewmodels/edit/EditClock.h"

namespace pelmorant {

std::string EditSegmentItem::AccessibleName() const {
  std::string name = Name + ", " + TrackName + ", starts at " + EditClock(Start) + ", " + EditClock(Length) + " long";
  if (IsLinked) name += ", Linked";
  if (IsSilence) name += ", silence";
  if (IsSelected) name += ", selected";
  return name;
}

}  // namespace pelmorant
