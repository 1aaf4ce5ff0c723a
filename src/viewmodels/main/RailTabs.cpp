/*
 * Holds the rail's tab names in order, turns a saved name into one of them and tells which panels
 * a tab shows.
 */
#include "viewmodels/main/RailTabs.h"

#include <algorithm>

#include "platform/text/CaseFolding.h"

namespace pelmorant::RailTabs {

const std::vector<std::string>& All() {
  static const std::vector<std::string> tabs = {"Clips", "Overlays", "Camera",  "Recording", "Video",
                                                "Photo", "Text",     "Present", "Settings"};
  return tabs;
}

std::string Restore(const std::optional<std::string>& saved) {
  if (!saved) return All().front();
  // A saved "edit" is not in the list, so without this line it would open Clips.
  if (EqualsIgnoringCase(*saved, "edit")) return "Video";
  const auto found =
      std::ranges::find_if(All(), [&](const std::string& tab) { return EqualsIgnoringCase(tab, *saved); });
  // Returns the list's own spelling, as the functions below compare exactly: a saved "photo"
  // becomes "Photo". An unknown name gives the first tab.
  return found != All().end() ? *found : All().front();
}

bool ShowsOutputFeed(std::string_view tab) { return tab == "Clips" || tab == "Overlays" || tab == "Camera"; }

bool CanHideSidePanel(std::string_view tab) { return tab == "Video" || tab == "Photo"; }

bool ShowsSidePanel(std::string_view tab, bool hidden) {
  if (tab == "Settings") return false;
  // Hiding counts only for Video and Photo; other tabs ignore it.
  return !hidden || !CanHideSidePanel(tab);
}

}  // namespace pelmorant::RailTabs
