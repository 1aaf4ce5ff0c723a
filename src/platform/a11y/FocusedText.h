#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pelmorant {

// The focused element of another app as its accessibility interface describes it.
struct FocusedReading {
  // Read-only (known when the element says editable or read-only; read-only wins).
  std::optional<bool> ReadOnly;
  // Its text, at most kValueLimit characters; none when it offers no text.
  std::optional<std::string> Value;
  bool Password = false;
  friend bool operator==(const FocusedReading&, const FocusedReading&) = default;
};

// Reads the focus of an app through the accessibility bus (AT-SPI) on the process's one thread for
// it ("Pelmorant focus") with a main context of its own, so the UI thread's context never runs its
// calls. It never enables accessibility for other apps.
class FocusedText {
 public:
  static constexpr std::size_t kValueLimit = 20001;
  static constexpr std::chrono::milliseconds kCallTimeout{800};

  FocusedText();
  ~FocusedText();
  FocusedText(const FocusedText&) = delete;
  FocusedText& operator=(const FocusedText&) = delete;

  // The focused element of the app of process `pid`; the empty reading when the app or its focus
  // is not found, a call times out, or `limit` passes first (the request is then skipped or its
  // result dropped).
  FocusedReading Read(std::int32_t pid, std::chrono::milliseconds limit);

  struct Worker;

 private:
  Worker& worker_;
};

}  // namespace pelmorant
