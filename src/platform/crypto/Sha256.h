#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace pelmorant {

// An incremental SHA-256 digest: feed the bytes in as many pieces as they arrive, then take
// the digest once.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const std::byte> bytes);

  // Ends the digest and gives it as 64 lower-case hexadecimal digits. Call once.
  std::string HexDigest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// The digest of a whole file's bytes. Throws PlatformError when it cannot be read.
std::string Sha256OfFile(const std::filesystem::path& file);

}  // namespace pelmorant
