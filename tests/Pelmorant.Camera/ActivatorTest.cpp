/*
 * Checks the COM object that creates the camera's media sources, from its construction to its
 * shutdown. The activator is also an attribute store: it starts with two defaults, and the session
 * id and feed name are added to it before activation. Results are read in two ways, through the
 * returned codes and values and through a recorder that counts trace lines. The command line cases
 * call a static helper and need no activation.
 */
#include "Pelmorant.Camera/Activator.h"

#include <gtest/gtest.h>

#include "Pelmorant.Camera/TraceRecorder.h"
#include "model/feed/CameraIdentity.h"
#include "model/feed/OutputFeedName.h"
#include "platform/com/MediaInterfaces.h"

namespace pelmorant {
namespace {

// The recorder is declared before the activator, so it is already listening when the activator's
// constructor writes its trace.
class ActivatorTest : public ::testing::Test {
 protected:
  testing::TraceRecorder trace_;
  ComPtr<Activator> activator_ = MakeCom<Activator>();
};

TEST_F(ActivatorTest, ConstructionTracesTheCommandLineWithoutPathsAndWritesTheDefaults) {
  EXPECT_EQ(trace_.Count("Activator::.ctor:ctor commandLine:pelmorant_camera_tests"), 1);
  std::uint32_t provide = 0;
  EXPECT_EQ(activator_->GetUInt32(ComIds::kProvideAssociatedCameraSources, &provide), S_OK);
  EXPECT_EQ(provide, 1u);
  Guid classId;
  EXPECT_EQ(activator_->GetGuid(ComIds::kTransformClsid, &classId), S_OK);
  EXPECT_EQ(classId, CameraIdentity::kSourceClassId);
  // Each path is cut to its last part, for the program as well as for an argument, while options
  // and plain values stay as they are.
  EXPECT_EQ(Activator::CommandLineForTrace("/usr/lib/x/pelmorant-camera-host --sink /home/me/out.nv12 --fps 30"),
            "pelmorant-camera-host --sink out.nv12 --fps 30");
}

TEST_F(ActivatorTest, TheCommandLineTraceWritesTheOutputFeedNameAsAPlaceholder) {
  // A newly made name, so the replacement has to recognise the form of a feed name and not one
  // fixed text.
  const std::string name = OutputFeedName::New();
  struct Case {
    std::string commandLine;
    std::string traced;
  };
  // Two rules meet here. The value after --feed-name is replaced whatever it looks like, as the
  // second case shows. A real feed name is replaced wherever it stands, after an equals sign or at
  // the end of a path, whose folders are dropped too.
  const Case cases[] = {
      {"/opt/camera/pelmorant-camera-host --feed-name " + name + " --session-id 1000",
       "pelmorant-camera-host --feed-name <name> --session-id 1000"},
      {"pelmorant-camera-host --feed-name not-a-feed-name", "pelmorant-camera-host --feed-name <name>"},
      {"host --feed=" + name + " /dev/shm/" + name, "host --feed=<name> <name>"},
  };
  for (const auto& c : cases) {
    const std::string traced = Activator::CommandLineForTrace(c.commandLine);
    EXPECT_EQ(traced, c.traced) << c.commandLine;
    EXPECT_EQ(traced.find("Pelmorant.OutputFeed"), std::string::npos) << traced;
  }
}

TEST_F(ActivatorTest, AttributeCallsReachItsStore) {
  EXPECT_EQ(activator_->SetUInt32(CameraIdentity::SessionIdKey, 7), S_OK);
  EXPECT_EQ(activator_->SetString(CameraIdentity::OutputFeedNameKey, "name"), S_OK);
  std::uint32_t count = 0;
  EXPECT_EQ(activator_->GetCount(&count), S_OK);
  // The two defaults written by the constructor and the two attributes set above.
  EXPECT_EQ(count, 4u);
  std::string name;
  EXPECT_EQ(activator_->GetString(CameraIdentity::OutputFeedNameKey, &name), S_OK);
  EXPECT_EQ(name, "name");
  // A number is not converted to text: reading it as a string fails with the type error.
  EXPECT_EQ(activator_->GetString(CameraIdentity::SessionIdKey, &name), MF_E_INVALIDTYPE);
  // Clears the constructor's defaults as well, so the count falls to 0 and not back to 2.
  EXPECT_EQ(activator_->DeleteAllItems(), S_OK);
  EXPECT_EQ(activator_->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
}

// Both source interfaces give a working source that carries the camera's class id. Another
// interface is refused, leaves the out pointer null and puts its id in the trace.
TEST_F(ActivatorTest, ActivationMakesSourcesOnlyForTheSourceInterfaces) {
  for (const Guid& iid : {IMediaSource::kIid, IMediaSourceEx::kIid}) {
    ComPtr<IUnknown> source;
    ASSERT_EQ(activator_->ActivateObject(iid, source.PutVoid()), S_OK);
    ASSERT_TRUE(source);
    const auto attributes = source.As<IAttributes>();
    ASSERT_TRUE(attributes);
    Guid classId;
    EXPECT_EQ(attributes->GetGuid(ComIds::kTransformClsid, &classId), S_OK);
    EXPECT_EQ(classId, CameraIdentity::kSourceClassId);
    // Each source is shut down before its last reference goes at the end of the loop body.
    source.As<IMediaSource>()->Shutdown();
  }
  ComPtr<IUnknown> none;
  EXPECT_EQ(activator_->ActivateObject(IMediaStream::kIid, none.PutVoid()), E_NOINTERFACE);
  EXPECT_FALSE(none);
  EXPECT_EQ(trace_.Count(IMediaStream::kIid.ToString() + " => E_NOINTERFACE"), 1);
  EXPECT_EQ(activator_->ShutdownObject(), S_OK);
  // Detaching after a shutdown still succeeds.
  EXPECT_EQ(activator_->DetachObject(), S_OK);
  EXPECT_EQ(trace_.Count("Activator::ShutdownObject:"), 1);
}

// Unusable attributes do not stop activation. They show only in the trace, which names the state
// of the session and of the name separately.
TEST_F(ActivatorTest, TheTraceSaysWhetherTheIdentityAttributesAreUsable) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> session;
    std::optional<std::string> name;
    std::string expected;
  };
  const std::string valid = OutputFeedName::New();
  // Zero counts as a real session, so a missing one has to be told apart by the attribute's
  // absence and not by its value. Some expected texts stop before the end of the message, as a
  // part of the line is enough to match.
  const Case cases[] = {
      {"both valid", 1000, valid, "Output Feed attributes valid (session 1000)"},
      {"uid 0 is a session on Linux", 0, valid, "Output Feed attributes valid (session 0)"},
      {"nothing", std::nullopt, std::nullopt,
       "Output Feed attributes missing or malformed (session missing, name missing): the camera will show the "
       "Placeholder"},
      {"valid name without a session", std::nullopt, valid,
       "Output Feed attributes missing or malformed (session missing, name malformed)"},
      {"bad name", 1000, "Pelmorant.OutputFeed.x",
       "Output Feed attributes missing or malformed (session 1000, name malformed)"},
  };
  for (const auto& c : cases) {
    // A new recorder for each case, made before the activator, keeps the count of 1 free of lines
    // from earlier cases.
    testing::TraceRecorder trace;
    const auto activator = MakeCom<Activator>();
    // An empty optional leaves the attribute unset, which is different from setting it to zero or
    // to a bad value.
    if (c.session) activator->SetUInt32(CameraIdentity::SessionIdKey, *c.session);
    if (c.name) activator->SetString(CameraIdentity::OutputFeedNameKey, *c.name);
    ComPtr<IMediaSource> source;
    ASSERT_EQ(activator->ActivateObject(IMediaSource::kIid, source.PutVoid()), S_OK) << c.what;
    EXPECT_EQ(trace.Count(c.expected), 1) << c.what;
    source->Shutdown();
  }
}

}  // namespace
}  // namespace pelmorant
