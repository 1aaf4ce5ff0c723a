/*
 * Checks what bound QML elements show while part of their path is missing, and that they follow
 * the view model once it is there. One scene holds both styles of binding: expressions with a
 * fallback, and a Binding element that stays inactive until a view model exists. The tests attach
 * the view model through the window's bindings, run a full update and read the elements'
 * properties.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Pelmorant.App/bindings/TestViewModel.h"
#include "Pelmorant.App/bindings/WindowBindings.h"
#include "support/QmlScene.h"

namespace pelmorant {
namespace {

// Bindings as the windows write them: a fallback after "??" where the markup declares one, and a
// Binding that leaves its element alone while a link is missing where it declares none.
constexpr char kFallbackScene[] = R"(
import QtQuick
import Pelmorant.Bindings

Item {
    required property QtObject bindings
    readonly property QtObject vm: bindings.ViewModel

    Text { objectName: "NoticeTitle"; text: vm?.Camera?.Title ?? "Camera not installed" }
    Rectangle { objectName: "Mirrored"; visible: Conv.VisibleIfTrue(vm?.Mirror ?? false) }
    Rectangle { objectName: "Counted"; visible: vm ? Conv.VisibleIf(vm.Caption) : false }
    Text {
        objectName: "ErrorBar"
        text: "From the markup"
        Binding on text { when: vm !== null; value: vm?.Text ?? ""; restoreMode: Binding.RestoreNone }
    }
}
)";

class FallbackTest : public ::testing::Test {
 protected:
  // The scene is built before a view model is attached, so each test starts with vm null in QML.
  void SetUp() override {
    EnsureGuiApplication();
    scene_ = std::make_unique<QmlScene>(kFallbackScene,
                                        QVariantMap{{"bindings", QVariant::fromValue<QObject*>(&bindings_)}});
    ASSERT_NE(scene_->Root(), nullptr);
  }
  QVariant Read(const char* name, const char* property) const { return scene_->Read(name, property); }

  std::shared_ptr<TestViewModel> vm_ = std::make_shared<TestViewModel>();
  WindowBindings bindings_;
  // Declared after the bindings and so destroyed before them, since the scene's expressions refer
  // to them.
  std::unique_ptr<QmlScene> scene_;
};

TEST_F(FallbackTest, BeforeTheViewModelIsAttachedTheFallbacksShow) {
  EXPECT_EQ(Read("NoticeTitle", "text").toString(), "Camera not installed");
  EXPECT_FALSE(Read("Mirrored", "visible").toBool());
  EXPECT_FALSE(Read("Counted", "visible").toBool());
  // The Binding's condition is false while vm is null, so the text set in the markup stays.
  EXPECT_EQ(Read("ErrorBar", "text").toString(), "From the markup");
  bindings_.Update();  // a full update without a view model changes none of them
  EXPECT_EQ(Read("NoticeTitle", "text").toString(), "Camera not installed");
  EXPECT_EQ(Read("ErrorBar", "text").toString(), "From the markup");
}

TEST_F(FallbackTest, AttachedTheElementsFollowTheViewModel) {
  // Both values are set before attaching, so they reach the elements through the full update and
  // not through a notice.
  vm_->SetText("Broken");
  vm_->SetMirror(true);
  bindings_.SetViewModel(std::get<BindObject>(ToBindValue(vm_)));
  bindings_.Update();
  EXPECT_EQ(Read("NoticeTitle", "text").toString(), "Camera A");
  EXPECT_TRUE(Read("Mirrored", "visible").toBool());
  // Visible because Caption is not empty; no test here sets it, so this is its initial text.
  EXPECT_TRUE(Read("Counted", "visible").toBool());
  EXPECT_EQ(Read("ErrorBar", "text").toString(), "Broken");
}

TEST_F(FallbackTest, ANullNestedObjectShowsTheFallbackAgain) {
  bindings_.SetViewModel(std::get<BindObject>(ToBindValue(vm_)));
  bindings_.Update();
  vm_->SetCamera(nullptr);
  EXPECT_EQ(Read("NoticeTitle", "text").toString(), "Camera not installed");
}

}  // namespace
}  // namespace pelmorant
