/*
 * Manages the shared life of a photo model's session: jobs take a share of it through Share, and
 * Dispose gives up the owner's share under the same lock.
 */
#include "engine/photo/PhotoSession.h"

#include "model/core/FileNotFoundError.h"

namespace pelmorant {

PhotoSession::PhotoSession(std::unique_ptr<OnnxSession> session, IExecutor& pool)
    : pool_(pool), shared_(std::make_shared<Shared>(std::move(session))) {}

std::unique_ptr<OnnxSession> PhotoSession::Load(const std::filesystem::path& model, const std::string& modelName) {
  if (!std::filesystem::exists(model)) {
    throw FileNotFoundError("The " + modelName + " model is not at " + model.string() + ".");
  }
  return std::make_unique<OnnxSession>(model, OnnxSessionSettings{.LogSeverity = onnx::kLogFatal});
}

std::shared_ptr<PhotoSession::Shared> PhotoSession::Share() {
  std::lock_guard lock(lock_);
  return shared_;
}

void PhotoSession::Dispose() {
  // Declared before the lock, so it is destroyed after the lock is released: freeing the session
  // here does not hold up a caller of Share.
  std::shared_ptr<Shared> released;
  std::lock_guard lock(lock_);
  released = std::move(shared_);
}

}  // namespace pelmorant
