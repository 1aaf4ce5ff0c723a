#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "MediaFiles.h"

namespace pelmorant::testing {

// The shared real models and pictures (beside the repository) and the runtime scripts/setup fetched.
inline std::filesystem::path SharedFile(const std::filesystem::path& relative) {
  return std::filesystem::path(PELMORANT_SHARED_FILES) / relative;
}
inline std::filesystem::path OnnxRuntimeFolder() { return PELMORANT_ONNXRUNTIME_DIR; }

// Writes one of the small models of tests/support/make_test_models.py ("landmarks",
// "no-landmarks", "doubler", "portrait", "background",
// "area", "area-misnamed") to `path`, with Debian's python3-onnx.
inline std::string TestModelsScript() {
  return std::string("/usr/bin/python3 ") + PELMORANT_TEST_FILES + "/support/make_test_models.py ";
}
inline void MakeTestModel(const std::string& kind, const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  const std::string command = TestModelsScript() + kind + " " + Quote(path);
  if (std::system(command.c_str()) != 0) throw std::runtime_error("Could not make the model: " + command);
}

// The 406 values the "landmarks" model answers (times 1 for any crop that is not all black).
inline std::vector<float> TestLandmarkPoints() {
  const std::string command = TestModelsScript() + "points";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run: " + command);
  std::vector<float> values;
  for (double value; std::fscanf(pipe, "%lf", &value) == 1;) values.push_back(static_cast<float>(value));
  if (pclose(pipe) != 0 || values.size() != 406) throw std::runtime_error("Could not read: " + command);
  return values;
}

// A face models folder: the shared real YuNet detector under the product's file name, and the
// test landmark model of `landmarkKind` (none when empty).
inline void MakeFaceModelsFolder(const std::filesystem::path& folder, const std::string& landmarkKind) {
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(SharedFile("models/face_detection_yunet_2026may.onnx"),
                                  folder / "face_detection_yunet_2023mar.onnx");
  if (!landmarkKind.empty()) MakeTestModel(landmarkKind, folder / "liveportrait" / "landmark.onnx");
}

// The shared astronaut portrait (512x512) scaled to side x side with its top-left corner at
// (left, top) of a black 1920x1080 frame, as packed NV12 bytes.
inline std::vector<std::uint8_t> AstronautFrame(const std::filesystem::path& scratch, int left, int top, int side) {
  const std::filesystem::path raw = scratch / "astronaut.nv12";
  RunFfmpeg("-i " + Quote(SharedFile("pictures/astronaut.png")) + " -vf scale=" + std::to_string(side) + ":" +
            std::to_string(side) + ":flags=area,pad=1920:1080:" + std::to_string(left) + ":" + std::to_string(top) +
            ":black,format=nv12 -frames:v 1 -f rawvideo " + Quote(raw));
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pelmorant::testing
