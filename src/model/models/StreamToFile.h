#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

namespace pelmorant {

class FileWriter;
class HttpResponse;

// Reads up to buffer.size() bytes of a body into the buffer; 0 at its end.
using ByteSource = std::function<std::size_t(std::span<std::byte> buffer)>;

// Bytes received so far, called on the downloading thread after each read.
using ByteProgress = std::function<void(std::int64_t bytes)>;

// What one streamed body came to.
struct StreamedFile {
  std::int64_t Bytes = 0;
  // SHA-256 of the bytes as 64 lower-case hexadecimal digits; empty when the body ran long.
  std::string Sha256;
  // The body went past the expected size: reading stopped at the first byte over it.
  bool TooLong = false;
};

// The one way a download (or a copy that must match a digest) reaches the disk: reads `body`
// in 81,920-byte pieces, hashing each as
// it arrives and writing it to `file`, reports the running count, and syncs the file at the end
// so a later rename never publishes bytes still in flight. Stops as soon as the count passes
// `expectedSize`. A stop requested through `stop` ends it with OperationCanceled; transfer and
// write failures pass on (HttpError, PlatformError).
StreamedFile StreamToFile(const ByteSource& body, FileWriter& file, std::int64_t expectedSize,
                          const ByteProgress& progress, const std::stop_token& stop);
// The body of an HTTP response.
StreamedFile StreamToFile(HttpResponse& body, FileWriter& file, std::int64_t expectedSize, const ByteProgress& progress,
                          const std::stop_token& stop);

}  // namespace pelmorant
