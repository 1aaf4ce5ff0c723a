#pragma once

#include <memory>

#include "engine/photo/PhotoMarkPainter.h"
#include "viewmodels/photo/PhotoViewModelTestKit.h"

namespace pelmorant::testing {

// The real mark painter, counting its drawings.
class CountingPainter final : public IPhotoMarkRenderer {
 public:
  MarkDrawing Render(const PhotoMark& mark) override {
    ++renders;
    return painter_.Render(mark);
  }
  int renders = 0;

 private:
  PhotoMarkPainter painter_;
};

// A photo view model with the real mark painter and a picture open.
class PhotoMarksTestKit : public PhotoViewModelTestKit {
 protected:
  PhotoMarksTestKit() { photo_->SetMarkRenderer(painter_); }

  // Opens a w x h picture of one colour (red 200, green 100, blue 50).
  void OpenPicture(int width = 400, int height = 300) { Open(Picture(folder_ / "p.png", width, height)); }

  // How many steps Undo takes back to the first state (redoing them all again).
  int Steps() {
    int steps = 0;
    while (photo_->Undo()) ++steps;
    for (int i = 0; i < steps; ++i) photo_->Redo();
    return steps;
  }

  std::size_t Layers() const { return photo_->Current()->Pasted->size(); }
  PhotoLayer Top() const { return photo_->Current()->Pasted->back(); }
  PhotoMark TopMark() const { return *Top()->Mark; }
  // The canvas centre of the layer.
  PhotoPoint CentreOf(const PhotoLayer& layer) const {
    const PastedPose pose = *photo_->Current()->PoseOf(layer->Id);
    return {pose.X, pose.Y};
  }

  std::shared_ptr<CountingPainter> painter_ = std::make_shared<CountingPainter>();
};

}  // namespace pelmorant::testing
