/*
 * Wraps the runtime's C objects in classes that create one in the constructor and release it in
 * the destructor, with failures thrown through ThrowIfFailed. Constructing run options, a tensor
 * or a session loads the runtime if that has not happened yet. A run plan ties a session to names
 * and tensors and keeps ready arrays of pointers to them. It owns neither the session nor the
 * tensors, so both must outlive it.
 */
#include "platform/onnx/OnnxSession.h"

#include <memory>
#include <stdexcept>

#include "platform/onnx/OnnxRuntime.h"

namespace pelmorant {
namespace {

// The pointers lead into the given strings and are valid only while those are neither changed nor
// destroyed.
std::vector<const char*> Pointers(const std::vector<std::string>& names) {
  std::vector<const char*> pointers;
  pointers.reserve(names.size());
  for (const std::string& name : names) pointers.push_back(name.c_str());
  return pointers;
}

}  // namespace

// Keeps its own copy of the function table wrapper, so the destructor can release the options
// without asking the process's runtime again.
OnnxRunOptions::OnnxRunOptions() : api_(OnnxRuntime::Process().Use().Api) {
  ThrowIfFailed(api_, api_.CreateRunOptions(&options_));
}

OnnxRunOptions::~OnnxRunOptions() { api_.ReleaseRunOptions(options_); }

OnnxTensor::OnnxTensor(std::span<float> buffer, std::vector<std::int64_t> shape)
    : api_(OnnxRuntime::Process().Use().Api) {
  // A shape of {2, 3, 4} needs exactly 24 floats. An empty shape gives 1, a scalar; one open
  // dimension, as in {1, -1, 4}, gives -4 and is refused.
  std::int64_t elements = 1;
  for (const std::int64_t dimension : shape) elements *= dimension;
  if (elements != static_cast<std::int64_t>(buffer.size())) {
    throw std::invalid_argument("The tensor's shape does not match its buffer of " + std::to_string(buffer.size()) +
                                " floats.");
  }
  // The length is in bytes, 96 for 24 floats. The runtime works on the buffer in place, and
  // releasing the value does not free it.
  ThrowIfFailed(api_, api_.CreateTensorWithData(OnnxRuntime::Process().Use().Cpu, buffer.data(), buffer.size_bytes(),
                                                shape.data(), shape.size(), onnx::kFloatElements, &value_));
}

OnnxTensor::~OnnxTensor() { api_.ReleaseValue(value_); }

OnnxSession::OnnxSession(const std::filesystem::path& model, const OnnxSessionSettings& settings)
    : api_(OnnxRuntime::Process().Use().Api), allocator_(OnnxRuntime::Process().Use().Allocator) {
  const OnnxRuntime::Parts& runtime = OnnxRuntime::Process().Use();
  onnx::SessionOptions* created = nullptr;
  ThrowIfFailed(api_, api_.CreateSessionOptions(&created));
  // The deleter captures this local copy by value and so does not depend on the session object.
  const onnx::CApi api = api_;
  const auto release = [api](onnx::SessionOptions* options) { api.ReleaseSessionOptions(options); };
  // Owned from here on, so the options are released when a setter or CreateSession throws, and
  // also at the normal end, since the session no longer needs them.
  const std::unique_ptr<onnx::SessionOptions, decltype(release)> options(created, release);
  // Tests whether a value was given, not whether it is nonzero: a 0 is passed on to the runtime.
  if (settings.IntraOpThreads) ThrowIfFailed(api_, api_.SetIntraOpThreads(options.get(), *settings.IntraOpThreads));
  if (settings.InterOpThreads) ThrowIfFailed(api_, api_.SetInterOpThreads(options.get(), *settings.InterOpThreads));
  if (settings.LogSeverity) {
    ThrowIfFailed(api_, api_.SetSessionLogSeverityLevel(options.get(), *settings.LogSeverity));
  }
  ThrowIfFailed(api_, api_.CreateSession(runtime.Env, model.c_str(), options.get(), &session_));
}

OnnxSession::~OnnxSession() { api_.ReleaseSession(session_); }

std::string OnnxSession::Name(std::size_t index, bool output) const {
  char* name = nullptr;
  ThrowIfFailed(api_, output ? api_.SessionOutputName(session_, index, allocator_, &name)
                             : api_.SessionInputName(session_, index, allocator_, &name));
  // The runtime allocated the name with allocator_; it is copied first and then given back to that
  // same allocator.
  std::string copy = name;
  ThrowIfFailed(api_, api_.AllocatorFree(allocator_, name));
  return copy;
}

std::vector<std::string> OnnxSession::Names(bool output) const {
  std::size_t count = 0;
  ThrowIfFailed(api_, output ? api_.SessionOutputCount(session_, &count) : api_.SessionInputCount(session_, &count));
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back(Name(i, output));
  return names;
}

std::vector<std::int64_t> OnnxSession::OutputShape(std::size_t index) const {
  onnx::TypeInfo* created = nullptr;
  ThrowIfFailed(api_, api_.SessionOutputTypeInfo(session_, index, &created));
  const onnx::CApi api = api_;
  const auto release = [api](onnx::TypeInfo* type) { api.ReleaseTypeInfo(type); };
  const std::unique_ptr<onnx::TypeInfo, decltype(release)> type(created, release);
  const onnx::TensorInfo* tensor = nullptr;
  // The tensor description is a part of the type info and is not released on its own; `type` must
  // live until the dimensions are copied.
  ThrowIfFailed(api_, api_.CastToTensorInfo(type.get(), &tensor));
  if (!tensor) return {};  // not a tensor: no dimensions
  std::size_t rank = 0;
  ThrowIfFailed(api_, api_.GetDimensionsCount(tensor, &rank));
  // Sized by the rank asked for just before. A scalar has rank 0 and gives an empty shape, the
  // same answer as for an output that is no tensor.
  std::vector<std::int64_t> shape(rank);
  ThrowIfFailed(api_, api_.GetDimensions(tensor, shape.data(), rank));
  return shape;
}

void OnnxSession::Run(const OnnxRunOptions& options, std::span<const char* const> inputNames,
                      std::span<const onnx::Value* const> inputs, std::span<const char* const> outputNames,
                      std::span<onnx::Value*> outputs) {
  // The counts come from the tensor spans alone, so each name span must be at least as long as its
  // tensor span.
  ThrowIfFailed(api_, api_.Run(session_, options.Get(), inputNames.data(), inputs.data(), inputs.size(),
                               outputNames.data(), outputs.size(), outputs.data()));
}

OnnxRunPlan::OnnxRunPlan(OnnxSession& session, std::vector<std::string> inputNames,
                         std::vector<const OnnxTensor*> inputs, std::vector<std::string> outputNames,
                         std::vector<const OnnxTensor*> outputs)
    : session_(session), inputNames_(std::move(inputNames)), outputNames_(std::move(outputNames)) {
  if (inputNames_.size() != inputs.size() || outputNames_.size() != outputs.size()) {
    throw std::invalid_argument("A run plan needs one tensor for every name.");
  }
  // Taken from the members after the move, not from the parameters: the pointers must lead into
  // the strings the plan keeps.
  inputNamePointers_ = Pointers(inputNames_);
  outputNamePointers_ = Pointers(outputNames_);
  // Stores just the runtime's values, so the tensor objects must stay alive as long as the plan
  // runs.
  for (const OnnxTensor* tensor : inputs) inputs_.push_back(tensor->Get());
  for (const OnnxTensor* tensor : outputs) outputs_.push_back(tensor->Get());
}

void OnnxRunPlan::Run(const OnnxRunOptions& options) {
  // Passes the same arrays every time; between runs the caller changes the contents of the
  // tensors' buffers, not the plan.
  session_.Run(options, inputNamePointers_, inputs_, outputNamePointers_, outputs_);
}

}  // namespace pelmorant
