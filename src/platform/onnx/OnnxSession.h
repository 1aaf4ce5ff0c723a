#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/onnx/OnnxCApi.h"

namespace pelmorant {

// Options of the runtime's Run calls, made once and used for every run.
class OnnxRunOptions {
 public:
  OnnxRunOptions();
  ~OnnxRunOptions();
  OnnxRunOptions(const OnnxRunOptions&) = delete;
  OnnxRunOptions& operator=(const OnnxRunOptions&) = delete;

  const onnx::RunOptions* Get() const { return options_; }

 private:
  onnx::CApi api_;
  onnx::RunOptions* options_ = nullptr;
};

// A float tensor of a fixed shape over a buffer of ours, which must outlive it: the runtime
// reads inputs from it and writes outputs into it.
class OnnxTensor {
 public:
  OnnxTensor(std::span<float> buffer, std::vector<std::int64_t> shape);
  ~OnnxTensor();
  OnnxTensor(const OnnxTensor&) = delete;
  OnnxTensor& operator=(const OnnxTensor&) = delete;

  onnx::Value* Get() const { return value_; }

 private:
  onnx::CApi api_;
  onnx::Value* value_ = nullptr;
};

// Options of a session; those left empty keep the runtime's defaults.
struct OnnxSessionSettings {
  std::optional<int> IntraOpThreads;
  std::optional<int> InterOpThreads;
  // The least severity the session logs (onnx::kLogFatal: fatal errors only).
  std::optional<int> LogSeverity;
};

// An inference session on the CPU for one model file. Errors of the runtime (a missing or
// broken model, a failing run) are thrown as OnnxError with the runtime's message.
class OnnxSession {
 public:
  OnnxSession(const std::filesystem::path& model, const OnnxSessionSettings& settings);
  // Intra- and inter-operation thread counts as given; every other option the runtime's default.
  OnnxSession(const std::filesystem::path& model, int intraOpThreads, int interOpThreads)
      : OnnxSession(model, OnnxSessionSettings{intraOpThreads, interOpThreads, std::nullopt}) {}
  ~OnnxSession();
  OnnxSession(const OnnxSession&) = delete;
  OnnxSession& operator=(const OnnxSession&) = delete;

  std::vector<std::string> InputNames() const { return Names(false); }
  std::vector<std::string> OutputNames() const { return Names(true); }
  // The dimensions of output `index`; -1 for a dimension the model leaves open.
  std::vector<std::int64_t> OutputShape(std::size_t index) const;

  // Runs the model from the input tensors into the output tensors, names and tensors in the same
  // order; the arrays are the caller's, made once.
  void Run(const OnnxRunOptions& options, std::span<const char* const> inputNames,
           std::span<const onnx::Value* const> inputs, std::span<const char* const> outputNames,
           std::span<onnx::Value*> outputs);

 private:
  std::vector<std::string> Names(bool output) const;
  std::string Name(std::size_t index, bool output) const;

  onnx::CApi api_;
  onnx::Allocator* allocator_;
  onnx::Session* session_ = nullptr;
};

// One way of running a session, made once: its input and output names and the tensors they are
// read from and written to, so that a run allocates nothing.
class OnnxRunPlan {
 public:
  OnnxRunPlan(OnnxSession& session, std::vector<std::string> inputNames, std::vector<const OnnxTensor*> inputs,
              std::vector<std::string> outputNames, std::vector<const OnnxTensor*> outputs);

  void Run(const OnnxRunOptions& options);

 private:
  OnnxSession& session_;
  std::vector<std::string> inputNames_;
  std::vector<std::string> outputNames_;
  std::vector<const char*> inputNamePointers_;
  std::vector<const char*> outputNamePointers_;
  std::vector<const onnx::Value*> inputs_;
  std::vector<onnx::Value*> outputs_;
};

}  // namespace pelmorant
