/*
 * Finds a free name for a finished job's file by trying numbered names until a move succeeds or
 * fails for a reason other than a taken name. Errors from the move come back as text in the
 * result. A separate check tells a cancelled job from a failed one.
 */
#include "viewmodels/edit/EditJobFiles.h"

#include <cerrno>
#include <system_error>

#include "model/core/Cancellation.h"
#include "platform/core/PlatformError.h"

namespace pelmorant {

bool NameTaken(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as taken. A status that cannot
  // be read also differs from not_found and counts as taken.
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

JobMove MoveToFreeName(const std::filesystem::path& part,
                       const std::function<void(const std::filesystem::path&, const std::filesystem::path&)>& move,
                       const std::function<std::filesystem::path(int)>& nameFor) {
  for (int n = 1;; ++n) {
    const std::filesystem::path target = nameFor(n);
    // This check alone cannot settle it, since the name may be taken before the move; the "exists"
    // cases in the handlers below cover that gap.
    if (NameTaken(target)) continue;
    try {
      move(part, target);
      return {target, target, std::nullopt};
    } catch (const PlatformError& failure) {
      if (failure.Code() == EEXIST) continue;
      return {{}, target, SystemMessage(failure.Code())};
    } catch (const std::filesystem::filesystem_error& failure) {
      if (failure.code() == std::errc::file_exists) continue;
      return {{}, target, failure.code().message()};
    }
  }
}

bool IsCancellation(const std::exception_ptr& failure) {
  try {
    // The pointer must not be null: rethrowing a null exception_ptr is undefined behaviour.
    std::rethrow_exception(failure);
  } catch (const OperationCanceled&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace pelmorant
