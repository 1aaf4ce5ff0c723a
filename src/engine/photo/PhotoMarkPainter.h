#pragma once

#include <memory>

#include "model/photo/MarkDrawing.h"

namespace pelmorant {

class CanvasFonts;

// Draws one mark into the smallest picture that holds it, with its anchor: number badges,
// callouts, texts with their box and effect, and the drawn kinds. Keeps one set of fonts across
// its drawings; UI thread only. Throws std::logic_error with the user's message for a mark
// larger than 8,192 pixels on a side (or with a side that is not a number), PlatformError when
// drawing fails.
class PhotoMarkPainter final : public IPhotoMarkRenderer {
 public:
  PhotoMarkPainter();
  ~PhotoMarkPainter() override;
  PhotoMarkPainter(const PhotoMarkPainter&) = delete;
  PhotoMarkPainter& operator=(const PhotoMarkPainter&) = delete;

  MarkDrawing Render(const PhotoMark& mark) override;

 private:
  std::shared_ptr<CanvasFonts> fonts_;
};

}  // namespace pelmorant
