#include "platform/core/SharedLibrary.h"

#include <dlfcn.h>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/core/PlatformError.h"

namespace pelmorant {

std::string SharedLibrary::LoaderMessage() {
  const char* message = dlerror();
  return message ? message : "unknown loader error";
}

SharedLibrary::SharedLibrary(const std::filesystem::path& path) {
  dlerror();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw PlatformError("dlopen", ENOENT, LoaderMessage());
}

SharedLibrary::~SharedLibrary() {
  if (handle_) dlclose(handle_);
}

void* SharedLibrary::Symbol(const std::string& name) const {
  dlerror();
  void* symbol = dlsym(handle_, name.c_str());
  if (!symbol) throw PlatformError("dlsym(" + name + ")", ENOENT, LoaderMessage());
  return symbol;
}

std::filesystem::path SharedLibrary::PathContaining(const void* address, std::size_t limit) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname || info.dli_fname[0] == '\0') {
    throw PlatformError("dladdr", ENOENT, "no loaded file holds the address");
  }
  // The loader may hold a relative name; the full path is the one the file has now.
  const std::unique_ptr<char, void (*)(void*)> full(realpath(info.dli_fname, nullptr), std::free);
  if (!full) PlatformError::ThrowLast("realpath");
  const std::string path = full.get();
  if (path.size() >= limit) throw PlatformError("dladdr", ENAMETOOLONG);
  return path;
}

}  // namespace pelmorant
