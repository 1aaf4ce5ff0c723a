/*
 * Computes SHA-256 through OpenSSL's EVP interface, for bytes handed over in pieces or for a file
 * read in 64 KiB blocks. The constructor starts the digest, Update feeds it and HexDigest finishes
 * it, all on the one EVP context that Context owns. A failing OpenSSL call ends in Fail, which
 * throws its error text as a PlatformError.
 */
#include "platform/crypto/Sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

[[noreturn]] void Fail(const char* call) {
  const unsigned long code = ERR_get_error();
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  throw PlatformError(call, static_cast<int>(code), text);
}

}  // namespace

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  context_->md = EVP_MD_CTX_new();
  if (!context_->md) Fail("EVP_MD_CTX_new");
  if (EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) Fail("EVP_DigestInit_ex");
}

Sha256::~Sha256() = default;

void Sha256::Update(std::span<const std::byte> bytes) {
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()) != 1) Fail("EVP_DigestUpdate");
}

std::string Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->md, digest, &length) != 1) Fail("EVP_DigestFinal_ex");
  std::string hex;
  hex.reserve(length * 2);
  // Two digits a byte, padded with a zero: 0x0a gives "0a", so 32 bytes make 64 digits.
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

std::string Sha256OfFile(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) PlatformError::ThrowLast("open");
  Sha256 hash;
  std::array<std::byte, 65536> buffer;
  while (true) {
    const ssize_t count = read(fd, buffer.data(), buffer.size());
    // A signal that interrupts the read before any byte arrives is no failure, so the read is
    // repeated.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      // close may overwrite errno, so the read's code is saved first.
      const int code = errno;
      close(fd);
      throw PlatformError("read", code);
    }
    if (count == 0) break;
    hash.Update(std::span<const std::byte>(buffer.data(), static_cast<std::size_t>(count)));
  }
  close(fd);
  return hash.HexDigest();
}

}  // namespace pelmorant
