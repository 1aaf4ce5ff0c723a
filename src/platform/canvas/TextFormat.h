#pragma once

#include <memory>
#include <string>

namespace pelmorant {

// A font for drawing text on a Canvas2D: a family at a size in pixels, normal weight, style
// and stretch. Made once and reused for every text drawn with it.
class TextFormat {
 public:
  // Fails with std::invalid_argument ("size") unless size is positive and finite.
  TextFormat(const std::string& family, float size);
  ~TextFormat();
  TextFormat(const TextFormat&) = delete;
  TextFormat& operator=(const TextFormat&) = delete;

  const std::string& Family() const { return family_; }
  float Size() const { return size_; }

 private:
  friend class Canvas2D;
  friend class CanvasTextLayout;
  struct Font;

  std::string family_;
  float size_;
  std::unique_ptr<Font> font_;
};

}  // namespace pelmorant
