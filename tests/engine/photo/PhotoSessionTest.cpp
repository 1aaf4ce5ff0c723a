/*
 * Runs the area and background removers on small generated ONNX models and checks pixels, error
 * details and the order of jobs. Simple tests drive a task to its end with SyncWait. The
 * concurrency tests start tasks with StartPhotoJob, hold a job at a promise while other calls are
 * made, and then read the outcomes from futures. The model files are made once for the suite,
 * while each test has its own thread pool.
 */
#include "engine/photo/PhotoSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "engine/photo/AreaRemover.h"
#include "engine/photo/BackgroundRemover.h"
#include "model/core/FileNotFoundError.h"
#include "model/core/ThreadPool.h"
#include "platform/onnx/OnnxError.h"
#include "platform/onnx/OnnxRuntimeFiles.h"
#include "support/TempFolder.h"
#include "support/TestModels.h"

namespace pelmorant {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;
constexpr auto kPhotoSessionCap = std::chrono::minutes(2);

// Starts `task` now (it runs to its first wait on this thread) and gives its outcome later.
template <typename T>
std::future<T> StartPhotoJob(Task<T> task) {
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> outcome = promise->get_future();
  // The job and the promise are passed as parameters, so they live in the coroutine's frame.
  // Captures would live in the lambda object, which is gone when this statement ends, while the
  // coroutine may still be suspended.
  StartDetached(
      [](Task<T> job, std::shared_ptr<std::promise<T>> result) -> Task<void> {
        try {
          result->set_value(co_await std::move(job));
        } catch (...) {
          // A throw from the job is stored in the future, so get() rethrows it on the test's
          // thread.
          result->set_exception(std::current_exception());
        }
      }(std::move(task), promise),
      [](std::exception_ptr) {});
  return outcome;
}

// A BGRA picture whose pixel i holds bytes 3i, 5i, 7i and alpha 255.
std::shared_ptr<const Bytes> PatternPicture(std::int32_t width, std::int32_t height) {
  auto bytes = std::make_shared<Bytes>(static_cast<std::size_t>(width) * height * 4);
  // The casts keep the low eight bits, so the pattern wraps: pixel 100 holds 300, 500 and 700
  // modulo 256, that is 44, 244 and 188.
  for (std::size_t i = 0; i < bytes->size() / 4; ++i) {
    (*bytes)[4 * i] = static_cast<std::uint8_t>(3 * i);
    (*bytes)[4 * i + 1] = static_cast<std::uint8_t>(5 * i);
    (*bytes)[4 * i + 2] = static_cast<std::uint8_t>(7 * i);
    (*bytes)[4 * i + 3] = 255;
  }
  return bytes;
}

class PhotoSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    models_ = new testing::TempFolder();
    for (const char* kind : {"background", "area", "area-misnamed"}) {
      testing::MakeTestModel(kind, *models_ / (std::string(kind) + ".onnx"));
    }
  }
  static void TearDownTestSuite() {
    delete models_;
    models_ = nullptr;
  }
  // Runs before each test body, so the runtime is in place before a test loads its first model.
  void SetUp() override { OnnxRuntimeFiles::LoadBeside(testing::OnnxRuntimeFolder()); }

  static std::filesystem::path Model(const std::string& kind) { return *models_ / (kind + ".onnx"); }
  std::unique_ptr<AreaRemover> LoadArea(const std::string& kind) {
    return SyncWait(AreaRemover::LoadAsync(Model(kind), pool_));
  }
  std::unique_ptr<BackgroundRemover> LoadBackground() {
    return SyncWait(BackgroundRemover::LoadAsync(Model("background"), pool_));
  }

  static testing::TempFolder* models_;
  // The removers get this pool at load. As a fixture member it outlives the removers, which are
  // locals of the test bodies. Two jobs must be able to block at once in one test, so a single
  // thread would not do.
  ThreadPool pool_{3, "Photo test pool"};
};

testing::TempFolder* PhotoSessionTest::models_ = nullptr;

TEST_F(PhotoSessionTest, BackgroundRemovalReadsTheModelsOwnNamesAndClearsTheBackground) {
  // Red on the left half, blue on the right; the model's matte is the red plane.
  const std::int32_t width = 8;
  const std::int32_t height = 4;
  auto picture = std::make_shared<Bytes>();
  for (std::int32_t i = 0; i < width * height; ++i) {
    const bool left = i % width < width / 2;
    // Bytes are in BGRA order: columns 0 to 3 become 0, 0, 255 (red) and columns 4 to 7 become
    // 255, 0, 0 (blue).
    picture->insert(picture->end(), {std::uint8_t(left ? 0 : 255), 0, std::uint8_t(left ? 255 : 0), 255});
  }
  const auto remover = LoadBackground();
  const Bytes result = *SyncWait(remover->RemoveAsync(picture, width, height));
  ASSERT_EQ(result.size(), picture->size());
  for (std::size_t i = 0; i < result.size(); i += 4) {
    const bool left = (i / 4) % width < width / 2;
    // The colour bytes must come back unchanged; the matte goes into alpha alone, 255 where red
    // was 255 and 0 where it was 0.
    EXPECT_EQ(Bytes(result.begin() + i, result.begin() + i + 3), Bytes(picture->begin() + i, picture->begin() + i + 3));
    EXPECT_EQ(result[i + 3], left ? 255 : 0) << i / 4;
  }
}

TEST_F(PhotoSessionTest, AreaRemovalFillsOnlyThePaintedPixels) {
  const std::int32_t side = 64;
  const auto picture = PatternPicture(side, side);
  auto mask = std::make_shared<Bytes>(side * side);
  // Paints rows 20 to 39 and columns 20 to 39, 400 pixels, with the value 1: a mask byte need not
  // be 255 to count as painted.
  for (std::int32_t y = 20; y < 40; ++y) std::fill_n(mask->begin() + y * side + 20, 20, 1);
  const auto remover = LoadArea("area");
  const Bytes result = *SyncWait(remover->RemoveAsync(picture, side, side, mask));
  ASSERT_EQ(result.size(), picture->size());
  for (std::size_t i = 0; i < mask->size(); ++i) {
    // The mask has one byte per pixel and the picture four, so mask byte i belongs to picture
    // bytes 4i to 4i + 3. Painted pixels must be opaque green; the others must match the input
    // exactly.
    const Bytes expected =
        (*mask)[i] ? Bytes{0, 255, 0, 255} : Bytes(picture->begin() + 4 * i, picture->begin() + 4 * i + 4);
    ASSERT_EQ(Bytes(result.begin() + 4 * i, result.begin() + 4 * i + 4), expected) << i;
  }
}

TEST_F(PhotoSessionTest, NothingPaintedGivesThePictureItselfWithoutRunningTheModel) {
  const auto picture = PatternPicture(10, 7);
  const auto remover = LoadArea("area-misnamed");  // every run of it fails
  // This compares shared pointers, so the very same object must come back, not an equal copy. The
  // mask is 70 zero bytes, one for each pixel of 10 x 7.
  EXPECT_EQ(SyncWait(remover->RemoveAsync(picture, 10, 7, std::make_shared<Bytes>(70))), picture);
}

TEST_F(PhotoSessionTest, ARuntimeFailureCarriesItsCodeAndMessageAndFreesTheGate) {
  const auto remover = LoadArea("area-misnamed");
  try {
    // All 16 pixels are painted, so the shortcut for an empty mask does not apply and the model
    // has to run.
    SyncWait(remover->RemoveAsync(PatternPicture(4, 4), 4, 4, std::make_shared<Bytes>(16, 255)));
    ADD_FAILURE() << "the run should fail";
  } catch (const OnnxError& error) {
    EXPECT_EQ(error.Code(), 2);  // invalid argument
    EXPECT_NE(std::string(error.what()).find("image"), std::string::npos) << error.what();
  }
  // A second job on the same remover must complete; if the failed run had kept the gate, this
  // would wait forever. The names it returns also show that this model has no input called
  // "image".
  EXPECT_EQ(SyncWait(remover->RunAsync<Names>([](OnnxSession& s) { return s.InputNames(); })),
            (Names{"picture", "painted"}));
}

TEST_F(PhotoSessionTest, AMissingModelFileNamesThePath) {
  const std::filesystem::path missing = *models_ / "nowhere" / "lama.onnx";
  try {
    SyncWait(AreaRemover::LoadAsync(missing, pool_));
    ADD_FAILURE() << "the load should fail";
  } catch (const FileNotFoundError& error) {
    EXPECT_EQ(std::string(error.what()), "The area removal model is not at " + missing.string() + ".");
  }
}

TEST_F(PhotoSessionTest, JobsOfOneModelRunOneAfterAnother) {
  const auto remover = LoadArea("area");
  std::promise<void> firstStarted;
  std::promise<void> releaseFirst;
  std::atomic<bool> firstDone = false;
  // The jobs hold references to this test's locals, so both get() calls below have to be reached
  // before the test returns. That is why the checks are EXPECT and not ASSERT.
  auto first = StartPhotoJob(remover->RunAsync<bool>([&](OnnxSession&) {
    firstStarted.set_value();
    releaseFirst.get_future().wait();
    firstDone = true;
    return true;
  }));
  // Queued at the gate behind the first job.
  auto second = StartPhotoJob(remover->RunAsync<bool>([&](OnnxSession&) { return firstDone.load(); }));
  // The second job is already started by now, and the first is known to be inside its body.
  // Without the gate the second could run here and return false, because firstDone is set after
  // the release.
  firstStarted.get_future().wait();
  releaseFirst.set_value();
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get()) << "the second job ran while the first held the gate";
}

TEST_F(PhotoSessionTest, JobsOfTheTwoModelsRunAtTheSameTime) {
  const auto area = LoadArea("area");
  const auto background = LoadBackground();
  std::promise<void> areaStarted;
  std::promise<void> backgroundStarted;
  // Each job waits, within a cap, for the other to have started.
  auto meet = [](std::promise<void>& mine, std::promise<void>& other) {
    // If one gate served both models, the job holding it would wait out the cap for a start that
    // cannot come, and return false.
    return [&mine, &other](OnnxSession&) {
      mine.set_value();
      return other.get_future().wait_for(kPhotoSessionCap) == std::future_status::ready;
    };
  };
  auto first = StartPhotoJob(area->RunAsync<bool>(meet(areaStarted, backgroundStarted)));
  auto second = StartPhotoJob(background->RunAsync<bool>(meet(backgroundStarted, areaStarted)));
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
}

TEST_F(PhotoSessionTest, DisposeLeavesTheSessionToTheRunningAndQueuedJobs) {
  auto remover = LoadArea("area");
  std::promise<void> firstStarted;
  std::promise<void> releaseFirst;
  auto first = StartPhotoJob(remover->RunAsync<Names>([&](OnnxSession& session) {
    firstStarted.set_value();
    releaseFirst.get_future().wait();
    return session.InputNames();
  }));
  auto second = StartPhotoJob(remover->RunAsync<Names>([](OnnxSession& session) { return session.OutputNames(); }));
  firstStarted.get_future().wait();
  remover->Dispose();
  // A job asked for after Dispose is refused with std::logic_error, although the two earlier ones
  // are still pending.
  EXPECT_THROW(SyncWait(remover->RunAsync<Names>([](OnnxSession& s) { return s.InputNames(); })), std::logic_error);
  // Destroys the remover while the first job is blocked and the second has yet to finish. Both
  // must still read names from the session, so its lifetime cannot hang on the remover alone.
  remover.reset();
  releaseFirst.set_value();
  EXPECT_EQ(first.get(), (Names{"image", "mask"}));
  EXPECT_EQ(second.get(), (Names{"output"}));
}

}  // namespace
}  // namespace pelmorant
