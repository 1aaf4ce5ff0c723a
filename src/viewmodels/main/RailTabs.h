#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmorant {

// The tabs of the main window's navigation rail, top to bottom, and the rules that depend on
// the tab; shared by the window and the main view model.
namespace RailTabs {

const std::vector<std::string>& All();
// The saved tab in the spelling of All: "edit" (any case) is "Video", any other name matches
// ignoring case; else (and for none) the first tab.
std::string Restore(const std::optional<std::string>& saved);
// The tabs that show the Output Feed preview.
bool ShowsOutputFeed(std::string_view tab);
// The tabs whose side panel the user may hide.
bool CanHideSidePanel(std::string_view tab);
bool ShowsSidePanel(std::string_view tab, bool hidden);

}  // namespace RailTabs
}  // namespace pelmorant
