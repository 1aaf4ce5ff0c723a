#pragma once

#include <memory>

#include "model/core/IClipboard.h"

class QObject;

namespace pelmorant {

// The desktop's clipboard through Qt (on X11 the CLIPBOARD selection). Qt keeps no sequence
// number, so this one counts Qt's change notices: its own copies, and on X11 other programs'
// (reported through XFixes). At quit Qt hands the content to the desktop's clipboard manager, so
// a copy outlives the program where one runs. Made and used on the UI thread, after the Qt
// application.
class QtClipboard final : public IClipboard {
 public:
  QtClipboard();
  ~QtClipboard() override;
  QtClipboard(const QtClipboard&) = delete;
  QtClipboard& operator=(const QtClipboard&) = delete;

  void SetData(const std::string& mimeType, std::vector<std::uint8_t> bytes) override;
  std::vector<std::string> Types() override;
  std::optional<std::vector<std::uint8_t>> Data(const std::string& mimeType) override;
  std::vector<std::filesystem::path> LocalFiles() override;
  std::optional<std::string> Text() override;
  std::uint32_t SequenceNumber() override { return sequence_; }

 private:
  std::uint32_t sequence_ = 0;
  std::unique_ptr<QObject> context_;
};

}  // namespace pelmorant
