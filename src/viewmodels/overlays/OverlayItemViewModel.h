#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "model/core/Observable.h"
#include "model/overlays/Overlay.h"

namespace pelmorant {

class BindMemberList;

// One row of the overlay list: its caption and its show switch. Lives on the UI thread.
class OverlayItemViewModel final : public Observable {
 public:
  // Asked to show or hide the overlay; true when the change was kept.
  using VisibilityCallback = std::function<bool(const std::string& id, bool visible)>;

  OverlayItemViewModel(std::string id, std::string title, bool visible, VisibilityCallback setVisible);

  const std::string& Id() const { return id_; }
  const std::string& Title() const { return title_; }
  bool Visible() const;
  // Asks the callback for a different value and keeps it only when the callback agrees; always
  // announces Visible, so a refused switch snaps back.
  void SetVisible(bool visible);

  // "Text: " and the text, "Drawing" for a picture in `drawingsFolder`, "Image: " and the file
  // name, or "Pet: " and the pet's name.
  static std::string TitleOf(const Overlay& overlay, const std::optional<std::filesystem::path>& drawingsFolder);
  // The folder of `path`, made absolute, is exactly `folder` (made absolute too).
  static bool IsInFolder(const std::optional<std::string>& path, const std::filesystem::path& folder);

  static const BindMemberList& BindableMembers();

 private:
  const std::string id_;
  const std::string title_;
  bool visible_;
  const VisibilityCallback setVisible_;
};

}  // namespace pelmorant
