/*
 * Fills the painted part of a picture with an ONNX model. RemoveAsync hands RunAsync a job that
 * owns shared pointers to picture and mask, so the caller may drop its own while the job waits.
 * The job asks AreaMask for a box, builds the float inputs from it, runs the session and writes
 * the result back into a picture of the same size.
 */
#include "engine/photo/AreaRemover.h"

#include "model/photo/AreaMask.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kAreaSide = AreaMask::kSide;

std::shared_ptr<const AreaRemover::Bytes> RemoveArea(OnnxSession& session,
                                                     const std::shared_ptr<const AreaRemover::Bytes>& picture,
                                                     std::int32_t width, std::int32_t height,
                                                     const AreaRemover::Bytes& mask) {
  const std::optional<AreaBox> box = AreaMask::Box(mask, width, height);
  // Without a box the same shared picture goes back, with no copy made and no tensor built.
  if (!box) return picture;
  std::vector<float> image(AreaMask::kImageValues);
  std::vector<float> maskInput(AreaMask::kMaskValues);
  AreaMask::ModelInput(*picture, width, height, mask, *box, image, maskInput);
  std::vector<float> output(AreaMask::kImageValues);
  {
    const OnnxTensor imageTensor(image, {1, 3, kAreaSide, kAreaSide});
    const OnnxTensor maskTensor(maskInput, {1, 1, kAreaSide, kAreaSide});
    // WriteBack reads `output` after this block, so the run has to fill that vector itself; keep
    // it alive and unresized while the tensor exists.
    const OnnxTensor outputTensor(output, {1, 3, kAreaSide, kAreaSide});
    OnnxRunPlan(session, {"image", "mask"}, {&imageTensor, &maskTensor}, {"output"}, {&outputTensor})
        .Run(OnnxRunOptions());
  }
  return AreaMask::WriteBack(*picture, width, height, mask, *box, output);
}

}  // namespace

Task<std::unique_ptr<AreaRemover>> AreaRemover::LoadAsync(std::filesystem::path model, IExecutor& pool) {
  return LoadKindAsync<AreaRemover>(std::move(model), "area removal", pool);
}

Task<std::shared_ptr<const AreaRemover::Bytes>> AreaRemover::RemoveAsync(std::shared_ptr<const Bytes> picture,
                                                                         std::int32_t width, std::int32_t height,
                                                                         std::shared_ptr<const Bytes> mask) {
  return RunAsync<std::shared_ptr<const Bytes>>(
      [picture = std::move(picture), width, height, mask = std::move(mask)](OnnxSession& session) {
        return RemoveArea(session, picture, width, height, *mask);
      });
}

}  // namespace pelmorant
