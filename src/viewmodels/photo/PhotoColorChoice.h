#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "model/photo/PhotoColor.h"

namespace pelmorant {

class PhotoViewModel;

// One colour picker of the options panel while the user tries colours in it: each tried colour
// is applied at once, and the tool settings are reported once, when the choice ends. Opening it
// marks the view model's colour choice as open. UI thread only.
class PhotoColorChoice {
 public:
  // Writes a colour, or none (a shape without fill), into the property the colour row edits.
  using Apply = std::function<void(const std::optional<PhotoColor>&)>;

  PhotoColorChoice(std::shared_ptr<PhotoViewModel> viewModel, Apply apply, std::optional<PhotoColor> initial);

  // Tries the colour.
  void Choose(PhotoColor colour);
  // Keeps the colour tried last and remembers it among the recent colours.
  void Close();
  // Puts back the value the property had when the choice was opened.
  void Cancel();

 private:
  void End();

  std::shared_ptr<PhotoViewModel> viewModel_;
  Apply apply_;
  std::optional<PhotoColor> initial_;
  bool chosen_ = false;
  PhotoColor last_;
};

}  // namespace pelmorant
