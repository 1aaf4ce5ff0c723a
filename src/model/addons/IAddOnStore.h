#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>

#include "model/addons/AddOn.h"
#include "model/models/StreamToFile.h"

namespace pelmorant {

class IAddOnDownloads;

// Where installed add-ons live. Install and Remove block: callers run them on the thread pool.
class IAddOnStore {
 public:
  virtual ~IAddOnStore() = default;

  // The folder of the add-on's version, when it is installed.
  virtual std::optional<std::filesystem::path> Folder(const AddOn& addOn) const = 0;
  // Another version is installed, but not this one.
  virtual bool HasOtherVersion(const AddOn& addOn) const = 0;
  // Brings the add-on's files in, verified, reporting the bytes done of all its files; only a
  // whole, verified set becomes the installed version. Throws what stopped it (AddOnException
  // with the user's sentence, HttpError, OperationCanceled, file system failures).
  virtual void Install(const AddOn& addOn, IAddOnDownloads& downloads, const ByteProgress& progress,
                       std::stop_token stop) = 0;
  // Removes every version of the add-on. Throws std::filesystem::filesystem_error or
  // PlatformError when a file is in use or cannot be moved.
  virtual void Remove(const AddOn& addOn) = 0;
};

}  // namespace pelmorant
