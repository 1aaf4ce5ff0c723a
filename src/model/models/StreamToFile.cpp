#include "model/models/StreamToFile.h"

#include <cstddef>
#include <span>
#include <vector>

#include "model/core/Cancellation.h"
#include "platform/core/FileWriter.h"
#include "platform/crypto/Sha256.h"
#include "platform/net/HttpClient.h"

namespace pelmorant {

constexpr std::size_t kStreamToFileChunk = 81920;

StreamedFile StreamToFile(const ByteSource& body, FileWriter& file, std::int64_t expectedSize,
                          const ByteProgress& progress, const std::stop_token& stop) {
  std::vector<std::byte> buffer(kStreamToFileChunk);
  Sha256 hash;
  StreamedFile streamed;
  while (true) {
    ThrowIfCancellationRequested(stop);
    const std::size_t count = body(buffer);
    if (count == 0) break;
    streamed.Bytes += static_cast<std::int64_t>(count);
    if (streamed.Bytes > expectedSize) {
      streamed.TooLong = true;
      return streamed;
    }
    const auto chunk = std::span<const std::byte>(buffer).first(count);
    hash.Update(chunk);
    file.Write(chunk);
    if (progress) progress(streamed.Bytes);
  }
  file.Sync();
  streamed.Sha256 = hash.HexDigest();
  return streamed;
}

StreamedFile StreamToFile(HttpResponse& body, FileWriter& file, std::int64_t expectedSize, const ByteProgress& progress,
                          const std::stop_token& stop) {
  return StreamToFile([&body](std::span<std::byte> buffer) { return body.Read(buffer); }, file, expectedSize, progress,
                      stop);
}

}  // namespace pelmorant
