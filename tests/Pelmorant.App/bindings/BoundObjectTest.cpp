/*
 * Checks how an object bridge carries a view model's properties into a QML property map and keeps
 * them current. The bindings read the members on a full update; after that, a notice from the view
 * model re-reads the member it names, or all changing members when the name is empty. The test
 * view model counts its property reads in Reads, so the tests can tell an unneeded read from a
 * missing one. They cover the per-member notifiers, nested objects that are replaced or become
 * null, bridges destroyed before or during a notice, and notices from a wrong thread.
 */
#include "Pelmorant.App/bindings/BoundObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Pelmorant.App/bindings/TestViewModel.h"
#include "Pelmorant.App/bindings/WindowBindings.h"
#include "support/QmlScene.h"

namespace pelmorant {
namespace {

class BoundObjectTest : public ::testing::Test {
 protected:
  // Attaches the view model but runs no update, because several tests depend on what happens
  // before the first one. A test that needs values in QML calls Update() itself.
  void SetUp() override {
    EnsureGuiApplication();
    bindings_ = std::make_unique<WindowBindings>();
    bindings_->SetViewModel(std::get<BindObject>(ToBindValue(vm_)));
  }

  QQmlPropertyMap& Vm() const { return *qobject_cast<QQmlPropertyMap*>(bindings_->ViewModel()); }
  QQmlPropertyMap* Camera() const { return qobject_cast<QQmlPropertyMap*>(Vm().value("Camera").value<QObject*>()); }
  // The view model's own counts are cleared last, so that a read recorded by the Camera() call
  // here goes with them.
  void ForgetReads() const {
    if (const auto camera = vm_->Camera()) camera->Reads.clear();
    vm_->Reads.clear();
  }

  std::shared_ptr<TestViewModel> vm_ = std::make_shared<TestViewModel>();
  // Held by pointer so that a test can destroy the bridge while the view model lives on.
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
  // No update has run yet, so this activation does one and Caption is read once. The second
  // activation leaves the count at 1.
  bindings_->WindowActivated();
  EXPECT_EQ((*vm_)["Caption"], 1);
  bindings_->WindowActivated();
  EXPECT_EQ((*vm_)["Caption"], 1);
}

TEST_F(BoundObjectTest, OneTimeMembersAreReadOnlyInFullUpdates) {
  bindings_->Update();
  EXPECT_EQ((*vm_)["Caption"], 1);
  // Caption is a one-time member: neither a notice of all nor one with its own name reads it
  // again. The second full update takes the count from 1 to 2.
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
  // Caption is absent because it is a one-time member. The notice also goes down into the nested
  // camera, whose Title is read once.
  EXPECT_EQ(vm_->Reads, (std::map<std::string, int>{
                            {"Camera", 1}, {"Count", 1}, {"Index", 1}, {"Mirror", 1}, {"Parts", 1}, {"Text", 1}}));
  EXPECT_EQ(vm_->Camera()->Reads, (std::map<std::string, int>{{"Title", 1}}));
}

TEST_F(BoundObjectTest, ANoticeReachesOnlyItsMembersNotifierAndANoticeOfAllReachesEvery) {
  bindings_->Update();
  auto& vm = *qobject_cast<BoundObject*>(&Vm());
  const std::vector<QString> names{"Count", "Text", "Unknown"};
  std::map<QString, int> heard;
  for (const QString& name : names) {
    QObject::connect(qobject_cast<BoundNotifier*>(vm.notifier(name)), &BoundNotifier::notified,
                     [&heard, name] { ++heard[name]; });
  }
  // Asking twice must give the same notifier, or a connection made through an earlier call would
  // miss later notices.
  EXPECT_EQ(vm.notifier("Count"), vm.notifier("Count"));
  EXPECT_NE(vm.notifier("Count"), vm.notifier("Text"));
  ForgetReads();
  struct Case {
    std::function<void()> Act;
    std::map<QString, int> Heard;
  };
  // The counts in heard are never reset, so each case lists running totals: Count stands at 1
  // after the first three cases, then 2 and 3. A name not heard yet has no entry at all, which is
  // why Unknown is missing from the first two.
  const std::vector<Case> cases{
      {[&] { vm_->SetCount(5); }, {{"Count", 1}}},
      {[&] { vm_->Notify("Text"); }, {{"Count", 1}, {"Text", 1}}},
      // A name the type does not list reads nothing, yet its notifier hears it.
      {[&] { vm_->Notify("Unknown"); }, {{"Count", 1}, {"Text", 1}, {"Unknown", 1}}},
      {[&] { vm_->Notify(""); }, {{"Count", 2}, {"Text", 2}, {"Unknown", 2}}},
      {[&] { bindings_->Update(); }, {{"Count", 3}, {"Text", 3}, {"Unknown", 3}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].Act();
    EXPECT_EQ(heard, cases[i].Heard) << "case " << i;
  }
  EXPECT_EQ(vm_->Reads.count("Unknown"), 0u);
}

TEST_F(BoundObjectTest, ANotifierMadeWhileANoticeOfAllRunsHearsOnlyLaterNotices) {
  bindings_->Update();
  auto& vm = *qobject_cast<BoundObject*>(&Vm());
  int later = 0;
  bool made = false;
  QObject::connect(qobject_cast<BoundNotifier*>(vm.notifier("Count")), &BoundNotifier::notified, [&] {
    // exchange returns the old value, so the first call goes on to connect and a later one would
    // return here. Without it, repeated connections would raise the count more than once per
    // notice.
    if (std::exchange(made, true)) return;
    QObject::connect(qobject_cast<BoundNotifier*>(vm.notifier("Text")), &BoundNotifier::notified, [&] { ++later; });
  });
  // The Text notifier is first made inside this notice, while the notifiers are being told, and
  // must not be told by the same round.
  vm_->Notify("");
  EXPECT_EQ(later, 0);
  vm_->Notify("Text");
  EXPECT_EQ(later, 1);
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
  // The entry still exists and holds a null, so QML sees null and not undefined.
  EXPECT_TRUE(Vm().value("Camera").isValid());
  old->Reads.clear();
  old->SetTitle("Changed");
  EXPECT_TRUE(old->Reads.empty());
}

TEST_F(BoundObjectTest, ANoticeAfterTheBridgeIsGoneReadsNothing) {
  bindings_->Update();
  // Destroys the bridge while the view model and its camera stay alive, so the notices below are
  // raised with no bridge left to read them.
  bindings_.reset();
  const auto camera = vm_->Camera();
  ForgetReads();
  vm_->SetCount(3);
  camera->SetTitle("Changed");
  EXPECT_TRUE(vm_->Reads.empty());
  EXPECT_TRUE(camera->Reads.empty());
}

TEST_F(BoundObjectTest, ABridgeDestroyedByAnEarlierHandlerOfTheSameNoticeIsNotReached) {
  // Drops the bridge from SetUp, which subscribed first. The handler that destroys the new bridge
  // has to run ahead of that bridge's own handler.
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
    // Ties the view model to the worker thread before it raises the notice. The expected message
    // shows that the refusal comes from the window's bindings.
    vm_->BindToCurrentThread();
    // Caught inside the worker, because an exception that leaves a thread's function ends the
    // whole process. The join makes the message safe to read afterwards.
    try {
      vm_->SetCount(9);
    } catch (const std::logic_error& error) {
      message = error.what();
    }
  }).join();
  EXPECT_EQ(message, "A view model notified a window's bindings on a thread other than the UI thread.");
  // The refused notice has not reached QML, which keeps the value from the full update.
  EXPECT_EQ(Vm().value("Count").toInt(), 1);
}

}  // namespace
}  // namespace pelmorant
