#include "Pelmorant.App/bindings/BoundObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "Pelmorant.App/bindings/TestViewModel.h"
#include "Pelmorant.App/bindings/WindowBindings.h"
#include "support/QmlScene.h"

namespace pelmorant {
namespace {

class BoundObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    bindings_ = std::make_unique<WindowBindings>();
    bindings_->SetViewModel(std::get<BindObject>(ToBindValue(vm_)));
  }

  QQmlPropertyMap& Vm() const { return *qobject_cast<QQmlPropertyMap*>(bindings_->ViewModel()); }
  QQmlPropertyMap* Camera() const { return qobject_cast<QQmlPropertyMap*>(Vm().value("Camera").value<QObject*>()); }
  void ForgetReads() const {
    if (const auto camera = vm_->Camera()) camera->Reads.clear();
    vm_->Reads.clear();
  }

  std::shared_ptr<TestViewModel> vm_ = std::make_shared<TestViewModel>();
  std::unique_ptr<WindowBindings> bindings_;
};

TEST_F(BoundObjectTest, RootsShowInQmlOnlyFromTheFullUpdate) {
  EXPECT_EQ(bindings_->ViewModel(), nullptr);
  EXPECT_EQ(bindings_->Chooser(), nullptr);
  bindings_->Update();
  ASSERT_NE(bindings_->ViewModel(), nullptr);
  EXPECT_EQ(bindings_->Chooser(), nullptr);  // never set
  EXPECT_EQ(Vm().value("Caption").toString(), "Hello");
  EXPECT_EQ(Vm().value("Count").toInt(), 1);
  EXPECT_EQ(Vm().value("Mirror").toBool(), false);
  EXPECT_EQ(Camera()->value("Title").toString(), "Camera A");
}

TEST_F(BoundObjectTest, TheFirstActivationUpdatesOnlyWhenNoUpdateRan) {
  bindings_->WindowActivated();
  EXPECT_EQ((*vm_)["Caption"], 1);
  bindings_->WindowActivated();
  EXPECT_EQ((*vm_)["Caption"], 1);
}

TEST_F(BoundObjectTest, OneTimeMembersAreReadOnlyInFullUpdates) {
  bindings_->Update();
  EXPECT_EQ((*vm_)["Caption"], 1);
  vm_->Notify("");
  vm_->Notify("Caption");
  EXPECT_EQ((*vm_)["Caption"], 1);
  bindings_->Update();
  EXPECT_EQ((*vm_)["Caption"], 2);
}

TEST_F(BoundObjectTest, ANamedNoticeReadsOnlyItsMember) {
  bindings_->Update();
  ForgetReads();
  vm_->SetCount(5);
  EXPECT_EQ(Vm().value("Count").toInt(), 5);
  EXPECT_EQ(vm_->Reads, (std::map<std::string, int>{{"Count", 1}}));
  EXPECT_TRUE(vm_->Camera()->Reads.empty());
}

TEST_F(BoundObjectTest, AnEmptyNoticeReadsEveryChangingMemberAndNoOneTimeMember) {
  bindings_->Update();
  ForgetReads();
  vm_->Notify("");
  EXPECT_EQ(vm_->Reads, (std::map<std::string, int>{
                            {"Camera", 1}, {"Count", 1}, {"Index", 1}, {"Mirror", 1}, {"Parts", 1}, {"Text", 1}}));
  EXPECT_EQ(vm_->Camera()->Reads, (std::map<std::string, int>{{"Title", 1}}));
}

TEST_F(BoundObjectTest, ANoticeOfAnUnlistedNameReadsNothingButIsAnnounced) {
  bindings_->Update();
  ForgetReads();
  QString announced = "none";
  QObject::connect(qobject_cast<BoundObject*>(&Vm()), &BoundObject::notified,
                   [&](const QString& name) { announced = name; });
  vm_->Notify("Unknown");
  EXPECT_TRUE(vm_->Reads.empty());
  EXPECT_EQ(announced, "Unknown");
}

TEST_F(BoundObjectTest, AReplacedNestedObjectIsFollowedAndTheOldOneIsNoLongerHeard) {
  bindings_->Update();
  QQmlPropertyMap* camera = Camera();
  const auto old = vm_->Camera();
  vm_->SetCamera(std::make_shared<TestPart>("Camera B"));
  EXPECT_EQ(Camera(), camera);  // the same bridge object, re-pointed
  EXPECT_EQ(camera->value("Title").toString(), "Camera B");
  old->Reads.clear();
  old->SetTitle("Old camera changed");
  EXPECT_EQ(camera->value("Title").toString(), "Camera B");
  EXPECT_TRUE(old->Reads.empty());
  vm_->Camera()->SetTitle("Camera C");
  EXPECT_EQ(camera->value("Title").toString(), "Camera C");
}

TEST_F(BoundObjectTest, ANullNestedObjectIsNullAndStopsListening) {
  bindings_->Update();
  const auto old = vm_->Camera();
  vm_->SetCamera(nullptr);
  EXPECT_EQ(Camera(), nullptr);
  EXPECT_TRUE(Vm().value("Camera").isValid());
  old->Reads.clear();
  old->SetTitle("Changed");
  EXPECT_TRUE(old->Reads.empty());
}

TEST_F(BoundObjectTest, ANoticeAfterTheBridgeIsGoneReadsNothing) {
  bindings_->Update();
  bindings_.reset();
  const auto camera = vm_->Camera();
  ForgetReads();
  vm_->SetCount(3);
  camera->SetTitle("Changed");
  EXPECT_TRUE(vm_->Reads.empty());
  EXPECT_TRUE(camera->Reads.empty());
}

TEST_F(BoundObjectTest, ABridgeDestroyedByAnEarlierHandlerOfTheSameNoticeIsNotReached) {
  bindings_.reset();
  std::unique_ptr<WindowBindings> bridge;
  // Subscribed before the bridge: the raise below has taken the bridge's handler with the others
  // when this first handler destroys the bridge.
  vm_->SubscribePropertyChanged([&](Observable&, const PropertyChangedEventArgs&) { bridge.reset(); });
  bridge = std::make_unique<WindowBindings>();
  bridge->SetViewModel(std::get<BindObject>(ToBindValue(vm_)));
  bridge->Update();
  ForgetReads();
  vm_->SetCount(4);
  EXPECT_EQ(bridge, nullptr);
  EXPECT_TRUE(vm_->Reads.empty());
}

TEST_F(BoundObjectTest, ANoticeFromAnotherThreadIsRefused) {
  bindings_->Update();
  std::string message;
  std::thread([&] {
    vm_->BindToCurrentThread();
    try {
      vm_->SetCount(9);
    } catch (const std::logic_error& error) {
      message = error.what();
    }
  }).join();
  EXPECT_EQ(message, "A view model notified a window's bindings on a thread other than the UI thread.");
  EXPECT_EQ(Vm().value("Count").toInt(), 1);
}

}  // namespace
}  // namespace pelmorant
