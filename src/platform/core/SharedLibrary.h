#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace pelmorant {

// Shared libraries of the process: loading one by path and finding its exported functions,
// and finding the file of the library that holds an address.
class SharedLibrary {
 public:
  // Loads the library (dlopen, symbols bound at once, kept to itself). Throws PlatformError
  // with the loader's message when it cannot be loaded.
  explicit SharedLibrary(const std::filesystem::path& path);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The address of an exported symbol; throws PlatformError when there is none.
  void* Symbol(const std::string& name) const;

  // The full path of the loaded file that contains `address`, without adding a reference to
  // it. Throws PlatformError when no loaded file holds the address or its path is `limit`
  // bytes or longer.
  static std::filesystem::path PathContaining(const void* address, std::size_t limit);

  // The dynamic loader's message for its last failure on this thread.
  static std::string LoaderMessage();

 private:
  void* handle_ = nullptr;
};

}  // namespace pelmorant
