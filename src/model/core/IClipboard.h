#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmorant {

// The desktop's clipboard as the program uses it: contents by MIME type. Called on the UI
// thread only.
class IClipboard {
 public:
  virtual ~IClipboard() = default;

  // Makes `bytes` of type `mimeType` the clipboard's whole content, owned by this program.
  virtual void SetData(const std::string& mimeType, std::vector<std::uint8_t> bytes) = 0;

  // The MIME types the clipboard offers now.
  virtual std::vector<std::string> Types() = 0;

  // The bytes offered as `mimeType`; nothing when that type is not offered.
  virtual std::optional<std::vector<std::uint8_t>> Data(const std::string& mimeType) = 0;

  // The local files among the URLs the clipboard offers ("text/uri-list"), in their order.
  virtual std::vector<std::filesystem::path> LocalFiles() = 0;

  // The clipboard's text (UTF-8); nothing when it holds none.
  virtual std::optional<std::string> Text() = 0;

  // A number that grows whenever the clipboard's content changes, by this program or another.
  virtual std::uint32_t SequenceNumber() = 0;
};

}  // namespace pelmorant
