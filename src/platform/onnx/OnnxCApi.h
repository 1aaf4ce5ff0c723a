#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmorant::onnx {

// Our own declarations of the few ONNX Runtime C functions we call. The runtime hands out one
// table of function pointers for the API version a caller asks for; every function keeps its
// place in that table across versions, so a function is found by its place. Enumerations are
// passed as the C int they are.

struct Status;
struct Env;
struct Session;
struct SessionOptions;
struct RunOptions;
struct Value;
struct TypeInfo;
struct TensorInfo;
struct MemoryInfo;
struct Allocator;

// The version whose table we ask for: every function below is in it, and runtimes from this
// version on serve it.
inline constexpr std::uint32_t kApiVersion = 16;

// The table of the exported entry point "OrtGetApiBase".
struct ApiBase {
  const void* const* (*GetApi)(std::uint32_t version) noexcept;
  const char* (*GetVersionString)() noexcept;
};
using GetApiBaseFunction = const ApiBase* (*)() noexcept;

inline constexpr int kLogWarning = 2;       // logging level "warning"
inline constexpr int kLogFatal = 4;         // logging level "fatal": nothing else is logged
inline constexpr int kArenaAllocator = 1;   // allocator type of CPU memory descriptions
inline constexpr int kDefaultMemory = 0;    // memory type "default"
inline constexpr int kFloatElements = 1;    // tensor element type "float"
inline constexpr int kNoSuchFileError = 3;  // error code of a model file that does not exist

// The functions of the table, each at its place.
class CApi {
 public:
  explicit CApi(const void* const* table) : table_(table) {}

  int GetErrorCode(const Status* status) const { return At<int (*)(const Status*) noexcept>(1)(status); }
  const char* GetErrorMessage(const Status* status) const {
    return At<const char* (*)(const Status*) noexcept>(2)(status);
  }
  Status* CreateEnv(int level, const char* name, Env** out) const {
    return At<Status* (*)(int, const char*, Env**) noexcept>(3)(level, name, out);
  }
  Status* CreateSession(const Env* env, const char* path, const SessionOptions* options, Session** out) const {
    return At<Status* (*)(const Env*, const char*, const SessionOptions*, Session**) noexcept>(7)(env, path, options,
                                                                                                  out);
  }
  Status* Run(Session* session, const RunOptions* options, const char* const* inputNames, const Value* const* inputs,
              std::size_t inputCount, const char* const* outputNames, std::size_t outputCount, Value** outputs) const {
    return At<Status* (*)(Session*, const RunOptions*, const char* const*, const Value* const*, std::size_t,
                          const char* const*, std::size_t, Value**) noexcept>(9)(
        session, options, inputNames, inputs, inputCount, outputNames, outputCount, outputs);
  }
  Status* CreateSessionOptions(SessionOptions** out) const {
    return At<Status* (*)(SessionOptions**) noexcept>(10)(out);
  }
  Status* SetSessionLogSeverityLevel(SessionOptions* options, int level) const {
    return At<Status* (*)(SessionOptions*, int) noexcept>(22)(options, level);
  }
  Status* SetIntraOpThreads(SessionOptions* options, int threads) const {
    return At<Status* (*)(SessionOptions*, int) noexcept>(24)(options, threads);
  }
  Status* SetInterOpThreads(SessionOptions* options, int threads) const {
    return At<Status* (*)(SessionOptions*, int) noexcept>(25)(options, threads);
  }
  Status* SessionInputCount(const Session* session, std::size_t* out) const {
    return At<Status* (*)(const Session*, std::size_t*) noexcept>(30)(session, out);
  }
  Status* SessionOutputCount(const Session* session, std::size_t* out) const {
    return At<Status* (*)(const Session*, std::size_t*) noexcept>(31)(session, out);
  }
  Status* SessionOutputTypeInfo(const Session* session, std::size_t index, TypeInfo** out) const {
    return At<Status* (*)(const Session*, std::size_t, TypeInfo**) noexcept>(34)(session, index, out);
  }
  Status* SessionInputName(const Session* session, std::size_t index, Allocator* allocator, char** out) const {
    return At<Status* (*)(const Session*, std::size_t, Allocator*, char**) noexcept>(36)(session, index, allocator,
                                                                                         out);
  }
  Status* SessionOutputName(const Session* session, std::size_t index, Allocator* allocator, char** out) const {
    return At<Status* (*)(const Session*, std::size_t, Allocator*, char**) noexcept>(37)(session, index, allocator,
                                                                                         out);
  }
  Status* CreateRunOptions(RunOptions** out) const { return At<Status* (*)(RunOptions**) noexcept>(39)(out); }
  Status* CreateTensorWithData(const MemoryInfo* memory, void* data, std::size_t bytes, const std::int64_t* shape,
                               std::size_t rank, int elementType, Value** out) const {
    return At<Status* (*)(const MemoryInfo*, void*, std::size_t, const std::int64_t*, std::size_t, int,
                          Value**) noexcept>(49)(memory, data, bytes, shape, rank, elementType, out);
  }
  Status* CastToTensorInfo(const TypeInfo* type, const TensorInfo** out) const {
    return At<Status* (*)(const TypeInfo*, const TensorInfo**) noexcept>(55)(type, out);
  }
  Status* GetDimensionsCount(const TensorInfo* info, std::size_t* out) const {
    return At<Status* (*)(const TensorInfo*, std::size_t*) noexcept>(61)(info, out);
  }
  Status* GetDimensions(const TensorInfo* info, std::int64_t* values, std::size_t count) const {
    return At<Status* (*)(const TensorInfo*, std::int64_t*, std::size_t) noexcept>(62)(info, values, count);
  }
  Status* CreateCpuMemoryInfo(int allocatorType, int memoryType, MemoryInfo** out) const {
    return At<Status* (*)(int, int, MemoryInfo**) noexcept>(69)(allocatorType, memoryType, out);
  }
  Status* AllocatorFree(Allocator* allocator, void* block) const {
    return At<Status* (*)(Allocator*, void*) noexcept>(76)(allocator, block);
  }
  Status* GetDefaultAllocator(Allocator** out) const { return At<Status* (*)(Allocator**) noexcept>(78)(out); }
  void ReleaseStatus(Status* status) const { At<void (*)(Status*) noexcept>(93)(status); }
  void ReleaseSession(Session* session) const { At<void (*)(Session*) noexcept>(95)(session); }
  void ReleaseValue(Value* value) const { At<void (*)(Value*) noexcept>(96)(value); }
  void ReleaseRunOptions(RunOptions* options) const { At<void (*)(RunOptions*) noexcept>(97)(options); }
  void ReleaseTypeInfo(TypeInfo* type) const { At<void (*)(TypeInfo*) noexcept>(98)(type); }
  void ReleaseSessionOptions(SessionOptions* options) const { At<void (*)(SessionOptions*) noexcept>(100)(options); }

 private:
  template <typename Function>
  Function At(std::size_t place) const {
    return reinterpret_cast<Function>(const_cast<void*>(table_[place]));
  }

  const void* const* table_;
};

}  // namespace pelmorant::onnx
