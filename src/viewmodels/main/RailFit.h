#pragma once

#include <span>

namespace pelmorant {

// How the navigation rail fits the window's height, in the window's layout units.
namespace RailFit {

struct Item {
  double Height = 0;
  double MarginTop = 0;
  double MarginBottom = 0;
  bool Visible = true;
};

// The height the rail needs: the frame and every visible item with its margins.
double Needed(double frame, std::span<const Item> items);
// The same with labels under the icons: every item 64 high.
double LabelledNeeded(double frame, std::span<const Item> items);
// The bottom bars move beside the rail when the rail does not fit above them.
bool BarsBeside(double barsHeight, double available, double needed);
// Labels show unless the rail is compact or they do not fit; an unmeasured rail (available <= 0)
// shows them.
bool ShowsLabels(bool compact, double available, double labelledNeeded);

}  // namespace RailFit
}  // namespace pelmorant
