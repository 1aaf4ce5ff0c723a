#include "model/photo/BackgroundMask.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/photo/ModelCells.h"

namespace pelmorant {
namespace {

// The ImageNet means and deviations of the red, green and blue planes.
constexpr double kBackgroundMeans[] = {0.485, 0.456, 0.406};
constexpr double kBackgroundDeviations[] = {0.229, 0.224, 0.225};

std::uint8_t BrightestChannel(std::span<const std::uint8_t> picture) {
  std::uint8_t peak = 1;
  for (std::size_t i = 0; i < picture.size(); i += 4) {
    peak = std::max({peak, picture[i], picture[i + 1], picture[i + 2]});
  }
  return peak;
}

}  // namespace

void BackgroundMask::ModelInput(std::span<const std::uint8_t> picture, std::int32_t width, std::int32_t height,
                                std::span<float> input) {
  ModelCells::CheckPicture(picture, width, height);
  if (input.size() != kInputValues) {
    throw ArgumentError("The model input holds " + std::to_string(kInputValues) + " values.", "input");
  }
  const double peak = BrightestChannel(picture);
  float* planes[] = {input.data(), input.data() + kOutputValues, input.data() + 2 * kOutputValues};
  ModelCells::ForEachCell(
      picture, width, AreaBox{0, 0, width, height}, kSide,
      [&](std::int32_t row, std::int32_t column, const ModelCells::CellSum& sum) {
        const double count = static_cast<double>(sum.Count);
        const double means[] = {sum.Red / count, sum.Green / count, sum.Blue / count};
        const std::size_t at = static_cast<std::size_t>(row) * kSide + column;
        for (int c = 0; c < 3; ++c) {
          planes[c][at] = static_cast<float>((means[c] / peak - kBackgroundMeans[c]) / kBackgroundDeviations[c]);
        }
      });
}

std::vector<std::uint8_t> BackgroundMask::Alpha(std::span<const float> output, std::int32_t width,
                                                std::int32_t height) {
  if (output.size() != kOutputValues) {
    throw ArgumentError("The model output holds " + std::to_string(kOutputValues) + " values.", "output");
  }
  ModelCells::CheckSides(width, height);
  std::vector<float> matte(kOutputValues);
  std::transform(output.begin(), output.end(), matte.begin(), [](float v) { return 1.0f / (1.0f + std::exp(-v)); });
  const auto [lowest, highest] = std::minmax_element(matte.begin(), matte.end());
  const float lo = *lowest;
  const float range = *highest - lo;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (range < 1e-6f) return std::vector<std::uint8_t>(pixels, 255);

  std::vector<std::uint8_t> alpha(pixels);
  const std::vector<ModelCells::SamplePoint> columns = ModelCells::SampleRow(width, kSide);
  for (std::int32_t y = 0; y < height; ++y) {
    const ModelCells::SamplePoint row = ModelCells::Sample(y, height, kSide);
    std::uint8_t* out = alpha.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x) {
      const float value = ModelCells::Bilinear(matte.data(), kSide, row, columns[x]);
      out[x] = ModelCells::ToByte((value - lo) / range * 255.0f);
    }
  }
  return alpha;
}

std::vector<std::uint8_t> BackgroundMask::ApplyAlpha(std::span<const std::uint8_t> picture,
                                                     std::span<const std::uint8_t> alpha) {
  if (picture.size() != 4 * alpha.size()) throw ArgumentError("The mask needs one value per pixel.", "alpha");
  std::vector<std::uint8_t> result(picture.begin(), picture.end());
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    std::uint8_t& pixelAlpha = result[4 * i + 3];
    pixelAlpha = static_cast<std::uint8_t>((pixelAlpha * alpha[i] + 127) / 255);
  }
  return result;
}

}  // namespace pelmorant
