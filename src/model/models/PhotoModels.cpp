#include "model/models/PhotoModels.h"

#include "model/models/ModelsFolder.h"
#include "model/models/PublishedModels.h"

namespace pelmorant {

ModelFile PhotoModels::BiRefNet() {
  return published::kBackgroundRemovalModel.At("the background removal model",
                                              ModelsFolder() / "birefnet-dynamic-1024.onnx");
}

ModelFile PhotoModels::Lama() {
  return published::kAreaRemovalModel.At("the area removal model", ModelsFolder() / "lama-fp32-512.onnx");
}

}  // namespace pelmorant
