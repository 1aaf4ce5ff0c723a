#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/markup/PaletteColour.h"

namespace pelmorant {

class BindMemberList;

// One colour of the palette a Markup guest may ask for, with the view model's choose action to
// call with its palette index. UI thread.
class GuestColourChoice {
 public:
  GuestColourChoice(PaletteColour colour, std::function<void(std::int32_t)> choose)
      : colour_(std::move(colour)), choose_(std::move(choose)) {}

  static const BindMemberList& BindableMembers();

  const PaletteColour& Colour() const { return colour_; }
  // "#" and the colour's RRGGBB in upper-case hexadecimal.
  std::string Rgb() const;
  bool IsMine() const { return colour_.Mine; }
  bool CanChoose() const { return !colour_.Taken && !colour_.Mine; }
  std::string Label() const;

  void Choose() const { choose_(colour_.Index); }

 private:
  const PaletteColour colour_;
  const std::function<void(std::int32_t)> choose_;
};

}  // namespace pelmorant
