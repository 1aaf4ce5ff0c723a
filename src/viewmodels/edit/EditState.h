#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/core/BindValue.h"
#include "model/core/ObservableList.h"
#include "model/edit/Project.h"
#include "viewmodels/edit/EditFootageItem.h"
#include "viewmodels/edit/EditStepHistory.h"
#include "viewmodels/edit/EditProjectItem.h"
#include "viewmodels/edit/IEditEngine.h"

namespace pelmorant {

// The fields of the main view model's video-editor block. Footage paths are absolute and
// lexically normal, and compared byte for byte.
struct EditState {
  using ProjectRows = ObservableList<std::shared_ptr<EditProjectItem>>;
  using FootageRows = ObservableList<std::shared_ptr<EditFootageItem>>;

  std::shared_ptr<IEditEngine> Engine;

  // Every project: those loaded at start in their order, then those made in this run. The only
  // current copy of each.
  std::vector<Project> Projects;
  std::optional<std::string> OpenId;
  const std::shared_ptr<ProjectRows> ProjectItems = std::make_shared<ProjectRows>();
  const std::shared_ptr<FootageRows> FootageItems = std::make_shared<FootageRows>();

  // Thumbnail bytes by footage path, for the run, and the paths whose read was started (each is
  // read at most once; a failed read is not tried again).
  std::map<std::string, BindBytes, std::less<>> Thumbnails;
  std::set<std::string, std::less<>> ThumbnailRequests;

  bool Initialized = false;
  // The Video tab is shown.
  bool Shown = false;

  EditStepHistory History;
};

}  // namespace pelmorant
