/*
 * Checks how the ONNX runtime library is found and loaded, and then how sessions run a small test
 * model with it. The loading tests each make their own OnnxRuntime, so what one has loaded does
 * not count for the next. The session tests load the library first, then build a session, tensors
 * over the test's own buffers and a plan that ties them together, and run the plan. Errors from
 * the runtime come out as OnnxError.
 */
#include "platform/onnx/OnnxRuntime.h"

#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <thread>

#include "platform/onnx/OnnxError.h"
#include "platform/onnx/OnnxRuntimeFiles.h"
#include "platform/onnx/OnnxSession.h"
#include "support/TempFolder.h"
#include "support/TestModels.h"

namespace pelmorant {
namespace {

using testing::OnnxRuntimeFolder;
using testing::TempFolder;

TEST(OnnxRuntimeTest, LoadBesideFromTwoThreadsAtOnceLoadsTheLibraryOnce) {
  OnnxRuntime runtime;
  // Holds both threads until each has arrived, so that the two loads really overlap.
  std::latch start(2);
  std::array<bool, 2> loaded{};
  const auto load = [&](std::size_t i) {
    start.arrive_and_wait();
    loaded[i] = runtime.LoadBeside(OnnxRuntimeFolder());
  };
  std::thread first(load, 0), second(load, 1);
  first.join();
  second.join();
  // LoadBeside gives true only to the call that did the loading, so exactly one of the two must be
  // true.
  EXPECT_NE(loaded[0], loaded[1]);
  EXPECT_EQ(runtime.LoadedBeside(), OnnxRuntimeFolder() / "libonnxruntime.so.1");
}

TEST(OnnxRuntimeTest, AFolderWithoutTheLibraryLeavesALaterFolderWithItToLoad) {
  OnnxRuntime runtime;
  TempFolder empty;
  // False stands both for a folder without the library and for a library already loaded, as the
  // last call of this test shows. LoadedBeside tells the two apart.
  EXPECT_FALSE(runtime.LoadBeside(empty.Path()));
  EXPECT_EQ(runtime.LoadedBeside(), std::nullopt);
  EXPECT_TRUE(runtime.LoadBeside(OnnxRuntimeFolder()));
  EXPECT_FALSE(runtime.LoadBeside(OnnxRuntimeFolder()));
}

TEST(OnnxRuntimeTest, ALibraryThatTheSearchCannotFindIsAnErrorNamingIt) {
  OnnxRuntime runtime("libpelmorant-absent-runtime.so.1");
  try {
    runtime.Use();
    FAIL() << "no error";
  } catch (const OnnxError& error) {
    EXPECT_NE(std::string(error.what()).find("libpelmorant-absent-runtime.so.1"), std::string::npos) << error.what();
  }
}

TEST(OnnxRuntimeTest, AFileThatIsNotALibraryFailsToLoad) {
  TempFolder folder;
  // A model saved under the library's name: the file is found but cannot be loaded. Unlike a
  // missing file, that is an error and not a plain false.
  testing::MakeTestModel("doubler", folder / "libonnxruntime.so.1");
  OnnxRuntime runtime;
  EXPECT_THROW(runtime.LoadBeside(folder.Path()), OnnxError);
  EXPECT_EQ(runtime.LoadedBeside(), std::nullopt);
}

class OnnxSessionTest : public ::testing::Test {
 protected:
  // Runs before each session test, so any of them also works when run alone.
  void SetUp() override { OnnxRuntimeFiles::LoadBeside(OnnxRuntimeFolder()); }
  TempFolder folder_;
};

TEST_F(OnnxSessionTest, RunsAModelFromOurInputBufferIntoOurOutputBuffer) {
  testing::MakeTestModel("doubler", folder_ / "doubler.onnx");
  OnnxSession session(folder_ / "doubler.onnx", 2, 1);
  EXPECT_EQ(session.InputNames(), std::vector<std::string>{"x"});
  EXPECT_EQ(session.OutputNames(), std::vector<std::string>{"y"});
  EXPECT_EQ(session.OutputShape(0), (std::vector<std::int64_t>{1, 4}));

  std::vector<float> x{1, 2, 3, 4}, y(4);
  // The tensors refer to the memory of x and y instead of copying it, so neither vector may be
  // resized while the plan is in use.
  const OnnxTensor input(x, {1, 4}), output(y, {1, 4});
  OnnxRunOptions options;
  OnnxRunPlan plan(session, {"x"}, {&input}, {"y"}, {&output});
  plan.Run(options);
  EXPECT_EQ(y, (std::vector<float>{2, 4, 6, 8}));
  // Changed in place without a new tensor or plan. The second run must pick it up and turn -1 into
  // -2.
  x[3] = -1;
  plan.Run(options);
  EXPECT_EQ(y, (std::vector<float>{2, 4, 6, -2}));
}

TEST_F(OnnxSessionTest, AMissingModelIsTheRuntimesFileError) {
  try {
    OnnxSession session(folder_ / "absent.onnx", 2, 1);
    FAIL() << "no error";
  } catch (const OnnxError& error) {
    EXPECT_EQ(error.Code(), onnx::kNoSuchFileError) << error.what();
    EXPECT_NE(std::string(error.what()).find("absent.onnx"), std::string::npos) << error.what();
  }
}

TEST_F(OnnxSessionTest, AFailingRunIsTheRuntimesError) {
  testing::MakeTestModel("doubler", folder_ / "doubler.onnx");
  OnnxSession session(folder_ / "doubler.onnx", 1, 1);
  // The tensors are valid in themselves, as three values fit the shape 1 by 3. The model works on
  // 1 by 4, so the failure shows only when the plan runs.
  std::vector<float> x(3), y(3);
  const OnnxTensor input(x, {1, 3}), output(y, {1, 3});
  OnnxRunOptions options;
  OnnxRunPlan plan(session, {"x"}, {&input}, {"y"}, {&output});
  EXPECT_THROW(plan.Run(options), OnnxError);
}

TEST_F(OnnxSessionTest, ATensorWhoseShapeDoesNotFitItsBufferIsRefused) {
  std::vector<float> buffer(5);
  // The shape needs 1 * 4 = 4 values and the buffer has 5. A buffer that is too large is refused
  // as well, so the sizes must match exactly.
  EXPECT_THROW(OnnxTensor(buffer, {1, 4}), std::invalid_argument);
}

}  // namespace
}  // namespace pelmorant
