#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/frames/BilinearRow.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// The pixel work of the background effect on 1920x1080 NV12 frames: the segmentation model's
// 256x160 RGB input, a temporally smoothed person mask, a cheaply blurred copy of the frame
// whose strength follows 0..100, and the frame mixed over a background through the mask
// scaled up to full size. Backgrounds and outputs are compact frames (3,110,400 bytes). Every
// buffer is made at construction, so a frame allocates nothing; one thread at a time.
class BackgroundCompositor {
 public:
  static constexpr std::int32_t kMaskWidth = 256;
  static constexpr std::int32_t kMaskHeight = 160;
  static constexpr std::size_t kMaskValues = std::size_t{kMaskWidth} * kMaskHeight;
  static constexpr std::size_t kModelInputValues = 3 * kMaskValues;

  // Bilinear enlargement of a compact plane of one channel, or of interleaved U, V pairs (two
  // channels) that share their taps, with weights in 256ths and precomputed taps.
  class Upscaler {
   public:
    Upscaler(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t channels, std::int32_t destinationWidth,
             std::int32_t destinationHeight);

    // `source` holds the compact source plane, `destination` room for the compact result.
    void Scale(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

    // The same a row at a time: Enlarge takes the source plane, then Row writes destination row
    // `y` as Scale would into `row`, exactly channels x destination width bytes long.
    void Enlarge(std::span<const std::uint8_t> source);
    void Row(std::int32_t y, std::span<std::uint8_t> row) const;

    // The two enlarged source rows (after Enlarge) that destination row `y` lies between, and
    // the second's share in 256ths: Row blends them.
    struct SourceRows {
      const std::uint8_t* Upper;
      const std::uint8_t* Lower;
      std::int32_t Weight;
    };
    SourceRows RowsOf(std::int32_t y) const;

   private:
    struct Taps {
      std::vector<int> Left, Right, Weight;
    };
    static Taps Build(std::int32_t destinationCount, std::int32_t sourceCount);

    std::int32_t sourceWidth_;
    std::int32_t sourceHeight_;
    std::int32_t channels_;
    std::int32_t rowBytes_;
    std::int32_t destinationHeight_;
    Taps columns_;
    Taps rows_;
    BilinearRow::Taps horizontal_;
    // Each source row enlarged horizontally.
    std::vector<std::uint8_t> rowBuffer_;
  };

  BackgroundCompositor();

  // Fills `input` (exactly 122,880 floats) with the model's planar R, G, B picture of the
  // frame at 256x160, each value in -1..1.
  void ModelInput(const Nv12View& frame, std::span<float> input) const;

  // Takes the model's 256x160 mask (0 background .. 1 person): the first replaces the kept
  // mask, later ones move it half way.
  void UpdateMask(std::span<const float> alpha);

  // Back to no mask: the next Compose gives the background alone.
  void ForgetMask();

  bool HasMask() const { return hasMask_; }
  std::span<const float> Mask() const { return mask_; }

  // Writes the frame blurred by `strength` (0 sharp .. 100 fully blurred) into `background`.
  void Blur(const Nv12View& frame, std::span<std::uint8_t> background, std::int32_t strength);

  // Writes the frame where the mask says person and the background elsewhere into `output`.
  void Compose(const Nv12View& frame, std::span<const std::uint8_t> background, std::span<std::uint8_t> output);

  // Writes what Blur by `strength` and then Compose over that background give, making each
  // background row just before the row it mixes instead of a whole background frame.
  void ComposeBlurred(const Nv12View& frame, std::int32_t strength, std::span<std::uint8_t> output);

 private:
  struct SampleTap {
    std::int32_t First, Second;
    float Fraction;
  };

  // Shrinks and blurs the frame and enlarges the result horizontally, ready for BlurredRow.
  void PrepareBlur(const Nv12View& frame);
  // Row `y` of the background of plane `upscaler` (blurLuma_ or blurChroma_) at strength
  // `weight` in 256ths over `frameRow`, into `row`.
  static void BlurredRow(const Upscaler& upscaler, std::int32_t y, const std::uint8_t* frameRow, std::int32_t weight,
                         std::span<std::uint8_t> row);
  // Enlarges the mask horizontally unless that was done since it last changed.
  void PrepareMask();
  // Calls mix(chroma, y, frame row, mask rows, output row) for every luma row, then every
  // chroma row.
  template <typename Mix>
  void MixRows(const Nv12View& frame, std::span<std::uint8_t> output, const Mix& mix);

  std::vector<SampleTap> inputRows_;
  std::vector<SampleTap> inputColumns_;
  std::vector<float> mask_;
  bool hasMask_ = false;
  bool maskEnlarged_ = false;
  std::vector<std::uint8_t> maskBytes_;
  std::vector<std::uint8_t> chromaMaskBytes_;
  std::vector<std::uint8_t> smallLuma_;
  std::vector<std::uint8_t> smallChroma_;
  std::vector<std::uint8_t> scratch_;
  Upscaler maskLuma_;
  Upscaler maskChroma_;
  Upscaler blurLuma_;
  Upscaler blurChroma_;
};

}  // namespace pelmorant
