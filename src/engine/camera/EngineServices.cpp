#include "engine/camera/EngineServices.h"

#include "model/core/ThreadPool.h"

namespace pelmorant {

std::shared_ptr<IExecutor> EngineThreadPool() {
  static const std::shared_ptr<IExecutor> pool = std::make_shared<ThreadPool>(2, "Pelmorant engine pool");
  return pool;
}

}  // namespace pelmorant
