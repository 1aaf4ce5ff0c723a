/*
 * Drives PhotoAiService through downloading a model, loading it and running it, against a local
 * HTTP server and the real ONNX runtime. One small test model stands behind both tools: the server
 * offers its bytes at a single address, and the two published entries differ in name, target file
 * and, on request, hash. Coroutine results are awaited with SyncWait. The runtime is shared by the
 * whole process, so what an earlier test loaded affects what a later one sees.
 */
#include "engine/photo/PhotoAiService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model/core/ThreadPool.h"
#include "platform/onnx/OnnxRuntime.h"
#include "support/ArgumentErrors.h"
#include "support/Files.h"
#include "support/LocalHttpServer.h"
#include "support/Sha256Text.h"
#include "support/TempFolder.h"
#include "support/TestModels.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using Bytes = PhotoPixels::Bytes;

class PhotoAiServiceTest : public ::testing::Test {
 protected:
  // Reads the model back into areaModel_, because Published and Service take its size and hash
  // from there. The runtime library is linked into the temporary "ai" folder, which the service is
  // told to use as its add-on folder.
  void SetUp() override {
    testing::MakeTestModel("area", temp_ / "area.onnx");
    areaModel_ = testing::ReadText(temp_ / "area.onnx");
    fs::create_directories(temp_ / "ai");
    fs::create_symlink(testing::OnnxRuntimeFolder() / OnnxRuntime::kLibraryName,
                       temp_ / "ai" / OnnxRuntime::kLibraryName);
    server_.Serve("/area", areaModel_);
    server_.Start();
  }

  ModelFile Published(const std::string& name, const std::string& file, const std::string& sha256) const {
    return ModelFile{name, server_.Url("/area"), sha256, static_cast<std::int64_t>(areaModel_.size()),
                     temp_ / "Models" / file};
  }
  // Passing a hash replaces the expected one for the background model alone; otherwise both
  // entries carry the hash of the served bytes.
  std::unique_ptr<PhotoAiService> Service(const std::string& backgroundSha256 = {}) {
    const std::string sha256 = testing::Sha256Text(areaModel_);
    return std::make_unique<PhotoAiService>([this] { return temp_ / "ai"; }, pool_,
                                            Published("the background removal model", "background.onnx",
                                                      backgroundSha256.empty() ? sha256 : backgroundSha256),
                                            Published("the area removal model", "area.onnx", sha256));
  }

  // Members are destroyed in reverse order, so the pool goes first, while the server, the model
  // text and the folder still exist.
  testing::TempFolder temp_;
  std::string areaModel_;
  testing::LocalHttpServer server_;
  ThreadPool pool_{2, "Photo AI test pool"};
};

TEST_F(PhotoAiServiceTest, DownloadsTheToolsModelWithProgressAndLoadsItWithTheAddOnsRuntime) {
  // Taken before the service does anything, so the later check can tell a runtime loaded by an
  // earlier test from one loaded here.
  const std::optional<fs::path> loadedBefore = OnnxRuntime::Process().LoadedBeside();
  auto service = Service();
  EXPECT_EQ(service->DownloadSize(PhotoAiTool::RemoveArea), static_cast<std::int64_t>(areaModel_.size()));
  std::vector<double> progress;
  const Result<fs::path> path =
      SyncWait(service->DownloadAsync(PhotoAiTool::RemoveArea, [&](double p) { progress.push_back(p); }));
  ASSERT_TRUE(path.Ok()) << *path.Error();
  EXPECT_EQ(path.Value(), temp_ / "Models" / "area.onnx");
  EXPECT_EQ(testing::ReadText(path.Value()), areaModel_);
  ASSERT_FALSE(progress.empty());
  // Progress may repeat a value but must not go back, and it must end at exactly 1.0.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 1.0);
  // Once the model file is in place nothing is left to download for this tool. The other tool has
  // its own target file and still needs the full size, though the bytes would be the same.
  EXPECT_EQ(service->DownloadSize(PhotoAiTool::RemoveArea), 0);
  EXPECT_EQ(service->DownloadSize(PhotoAiTool::RemoveBackground), static_cast<std::int64_t>(areaModel_.size()));

  const std::unique_ptr<IPhotoRemover> remover = SyncWait(service->LoadAsync(PhotoAiTool::RemoveArea, path.Value()));
  // The runtime comes from the "ai" folder unless this process loaded one beside another folder before.
  EXPECT_EQ(OnnxRuntime::Process().LoadedBeside(), loadedBefore.value_or(temp_ / "ai" / OnnxRuntime::kLibraryName));
  // The picture has 4 bytes per pixel and the mask one, so 4x4 pixels need 64 and 16 bytes.
  const PhotoPixels picture(Bytes(4 * 4 * 4, 9), 4, 4);
  const Bytes filled = *SyncWait(remover->RemoveAsync(picture, std::make_shared<Bytes>(16, 1)));
  // The picture was filled with 9, so a 255 here must come from the model.
  EXPECT_EQ(filled[1], 255);  // green
  remover->Dispose();
}

TEST_F(PhotoAiServiceTest, ADamagedDownloadGivesTheModelsMessage) {
  // The size in the entry is still right, so the hash is what gives the damage away.
  auto service = Service(testing::Sha256Text("other bytes"));
  const Result<fs::path> path = SyncWait(service->DownloadAsync(PhotoAiTool::RemoveBackground, [](double) {}));
  EXPECT_EQ(path.Error(),
            "Couldn't download the background removal model: the file arrived damaged or changed. Try again.");
  // Bytes that failed the check must not end up at the model's path, where they could be taken for
  // a finished download.
  EXPECT_FALSE(fs::exists(temp_ / "Models" / "background.onnx"));
}

TEST_F(PhotoAiServiceTest, ADownloadOutlivesTheService) {
  auto service = Service();
  Task<Result<fs::path>> download = service->DownloadAsync(PhotoAiTool::RemoveArea, [](double) {});
  // The service is destroyed before the result is awaited, so the task must own or share whatever
  // it still needs.
  service.reset();
  EXPECT_TRUE(SyncWait(std::move(download)).Ok());
}

TEST_F(PhotoAiServiceTest, TheAreaToolWithoutAMaskFailsBeforeAnyModelWork) {
  auto service = Service();
  // Loads the model straight from the fixture's folder, which is why the server must have seen no
  // request at the end.
  const auto remover = SyncWait(service->LoadAsync(PhotoAiTool::RemoveArea, temp_ / "area.onnx"));
  const PhotoPixels picture(Bytes(16, 0), 2, 2);
  // The task is not awaited, so the error must be thrown by the call itself and not stored in the
  // task.
  testing::ExpectArgumentError([&] { (void)remover->RemoveAsync(picture, nullptr); }, "Value cannot be null.", "mask");
  EXPECT_EQ(server_.Requests(), 0);
}

}  // namespace
}  // namespace pelmorant
