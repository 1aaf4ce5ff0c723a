#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/core/AsyncGate.h"
#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "platform/onnx/OnnxSession.h"

namespace pelmorant {

// One loaded photo model: an inference session on the CPU and a gate that lets one of its jobs
// run at a time, in the order they took the gate. Every job shares the session and gate from
// its wait at the gate to its end, so Dispose never frees them under a running or queued job:
// the last of the owner and its jobs releases them.
class PhotoSession {
 public:
  PhotoSession(const PhotoSession&) = delete;
  PhotoSession& operator=(const PhotoSession&) = delete;
  virtual ~PhotoSession() = default;

  // The session for `model`, logging fatal errors only. A missing file throws FileNotFoundError
  // "The " + modelName + " model is not at " + path + "."; the runtime's errors are OnnxError.
  static std::unique_ptr<OnnxSession> Load(const std::filesystem::path& model, const std::string& modelName);

  // Waits for the gate, runs `job` with the session on the pool and gives its value or passes
  // its error on; the gate is released either way. The awaiter continues on the pool. A job
  // started after Dispose fails with std::logic_error.
  template <typename T>
  Task<T> RunAsync(std::function<T(OnnxSession&)> job) {
    return RunShared<T>(Share(), pool_, std::move(job));
  }

  // Drops the owner's share of the session and gate; jobs already started keep theirs.
  void Dispose();

 protected:
  PhotoSession(std::unique_ptr<OnnxSession> session, IExecutor& pool);

  // Loads `model` on `pool` into a new loaded model of kind Kind, which names PhotoSession a friend.
  template <typename Kind>
  static Task<std::unique_ptr<Kind>> LoadKindAsync(std::filesystem::path model, std::string modelName,
                                                   IExecutor& pool) {
    co_await ResumeOn(pool);
    co_return std::unique_ptr<Kind>(new Kind(Load(model, modelName), pool));
  }

 private:
  struct Shared {
    explicit Shared(std::unique_ptr<OnnxSession> session) : Session(std::move(session)) {}
    std::unique_ptr<OnnxSession> Session;
    AsyncGate Gate;
  };

  std::shared_ptr<Shared> Share();

  template <typename T>
  static Task<T> RunShared(std::shared_ptr<Shared> shared, IExecutor& pool, std::function<T(OnnxSession&)> job) {
    if (!shared) throw std::logic_error("Cannot access a disposed object: PhotoSession.");
    co_await shared->Gate.EnterAsync(pool);
    const AsyncGate::Held held(shared->Gate);
    co_await ResumeOn(pool);
    co_return job(*shared->Session);
  }

  IExecutor& pool_;
  std::mutex lock_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace pelmorant
