#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/models/TextCatalog.h"
#include "platform/system/SystemResources.h"
#include "viewmodels/system/SystemCheckRow.h"
#include "viewmodels/system/SystemFacts.h"

namespace pelmorant {

// What this computer can run: the measurement, one verdict per feature and the start-up notice.
namespace SystemCheck {

// Measures memory (the smaller of the physical memory and the control-group limit), the free
// space where the models go (`modelsFolder` or its nearest existing parent) and the bytes each
// model of `textCatalog` and of the photo editor still needs.
SystemFacts ThisComputer(const TextCatalog& textCatalog, const ControlGroupFiles& groups = {},
                         const std::optional<std::filesystem::path>& modelsFolder = std::nullopt);

// The verdicts, in the rows' order.
std::vector<SystemVerdict> Verdicts(const SystemFacts& facts);
// One row per verdict, on the calling (UI) thread.
std::vector<std::shared_ptr<SystemCheckRow>> Run(const SystemFacts& facts);

// Names the rows that must run fully and do not; none when every one does.
std::optional<std::string> Notice(std::span<const std::shared_ptr<SystemCheckRow>> rows);

}  // namespace SystemCheck
}  // namespace pelmorant
