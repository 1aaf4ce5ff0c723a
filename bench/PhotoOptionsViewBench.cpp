#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Pelmorant.App/bindings/RegisterBindings.h"
#include "Pelmorant.App/controls/RegisterControls.h"
#include "Pelmorant.App/shell/QtDispatcher.h"
#include "Pelmorant.App/windows/photo/PhotoOptionsView.h"
#include "bench/BenchUtil.h"
#include "bench/OffscreenApplication.h"
#include "engine/photo/PhotoImagingService.h"
#include "engine/photo/PhotoMarkPainter.h"
#include "model/core/ThreadPool.h"
#include "support/EmptyClipboard.h"
#include "support/ManualTimeProvider.h"
#include "support/StillWriter.h"
#include "support/TempFolder.h"
#include "viewmodels/photo/PhotoViewModel.h"

// Made by the build from the windows' module (qt_add_qml_module).
void qml_register_types_Pelmorant_Windows();

namespace pelmorant::bench {
namespace {

constexpr char kPanel[] = R"(
import QtQuick
import Pelmorant.Windows
Item {
    required property QtObject options
    width: 380
    height: 1400
    PhotoOptionsView { objectName: "Panel"; anchors.fill: parent; view: options }
}
)";

// The panel over `view`, and whether its tool toggles show the tool.
class Panel {
 public:
  Panel(QQmlEngine& engine, QObject* view) {
    QQmlComponent component(&engine);
    component.setData(kPanel, QUrl(QStringLiteral("qrc:/bench/PhotoPanel.qml")));
    root_.reset(
        qobject_cast<QQuickItem*>(component.createWithInitialProperties({{"options", QVariant::fromValue(view)}})));
    if (!root_) throw std::runtime_error(component.errorString().toStdString());
    select_ = Find(root_.get(), "SelectToggle");
    text_ = Find(root_.get(), "TextToggle");
    textOptions_ = Find(root_.get(), "TextOptionsPanel");
    if (!select_ || !text_ || !textOptions_) throw std::runtime_error("the panel lacks its tool toggles");
  }
  QQuickItem& Root() const { return *root_; }
  bool Shows(bool textOn) const {
    return select_->property("checked").toBool() == !textOn && text_->property("checked").toBool() == textOn &&
           textOptions_->property("visible").toBool() == textOn;
  }

 private:
  static QQuickItem* Find(QQuickItem* item, const char* name) {
    if (item->objectName() == QLatin1String(name)) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = Find(child, name)) return found;
    }
    return nullptr;
  }

  std::unique_ptr<QQuickItem> root_;
  QQuickItem* select_ = nullptr;
  QQuickItem* text_ = nullptr;
  QQuickItem* textOptions_ = nullptr;
};

// A tool change from Select to Text and back, from the view model's setter until every binding
// of the options panel shows it, as a multiple of inserting the values of the same notices into a
// plain property map that the same panel is bound to: the bridge's own overhead.
void BM_PhotoPanelToolChange(benchmark::State& state) {
  OffscreenApplication();
  QQmlEngine engine;
  RegisterBindings(engine, [](const std::string&) {});
  RegisterControls(engine);
  qml_register_types_Pelmorant_Windows();
  const auto ui = std::make_shared<QtDispatcher>();
  const auto pool = std::make_shared<ThreadPool>(2, "photo panel bench");
  testing::EmptyClipboard clipboard;
  const auto imaging = std::make_shared<PhotoImagingService>(*pool, *ui, clipboard);
  const auto photo = PhotoViewModel::Create(
      imaging, [] { return std::optional<std::string>(); }, std::make_shared<testing::ManualTimeProvider>(), ui, pool);
  photo->SetMarkRenderer(std::make_shared<PhotoMarkPainter>());
  PhotoOptionsView view(nullptr, [](const char*, std::exception_ptr) {});
  const Panel bound(engine, &view);
  view.SetView(bound.Root());
  view.Attach(photo);
  // A picture, so that the panel shows its options.
  testing::TempFolder folder;
  const std::filesystem::path picture = folder / "picture.png";
  testing::WritePng(picture, 64, 48, std::vector<std::uint8_t>(64 * 48 * 4, 255));
  photo->OpenFileAsync(picture);
  while (!photo->HasPicture())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);

  // The notices of one change each way and the values the bound map holds after each.
  using Inserts = std::vector<std::pair<QString, QVariant>>;
  const auto record = [&](PhotoTool tool) {
    std::vector<std::string> names;
    const SubscriptionToken token = photo->SubscribePropertyChanged(
        [&](Observable&, const PropertyChangedEventArgs& args) { names.emplace_back(args.PropertyName); });
    photo->SetTool(tool);
    photo->UnsubscribePropertyChanged(token);
    Inserts inserts;
    const auto* map = qobject_cast<QQmlPropertyMap*>(view.Photo());
    for (const std::string& name : names) {
      const QString key = QString::fromStdString(name);
      inserts.emplace_back(key, map->value(key));
    }
    return inserts;
  };
  const Inserts toText = record(PhotoTool::Text);
  const Inserts toSelect = record(PhotoTool::None);

  QQmlPropertyMap plainPhoto;
  const auto* map = qobject_cast<QQmlPropertyMap*>(view.Photo());
  for (const QString& key : map->keys()) plainPhoto.insert(key, map->value(key));
  QQmlPropertyMap plainView;
  plainView.insert(QStringLiteral("Photo"), QVariant::fromValue<QObject*>(&plainPhoto));
  plainView.insert(QStringLiteral("fonts"), PhotoOptionsView::Fonts());
  plainView.insert(QStringLiteral("fontFamilies"), PhotoOptionsView::FontFamilies());
  // The plain view has none of the panel's handlers, which the controls call as they are made.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  const Panel mapped(engine, &plainView);
  qInstallMessageHandler(previous);

  bool textOn = false;
  bool held = true;
  const auto change = [&] {
    textOn = !textOn;
    photo->SetTool(textOn ? PhotoTool::Text : PhotoTool::None);
    held = held && bound.Shows(textOn);
  };
  const auto insert = [&] {
    textOn = !textOn;
    for (const auto& [key, value] : textOn ? toText : toSelect) plainPhoto.insert(key, value);
    held = held && mapped.Shows(textOn);
  };
  for (auto _ : state) {
    change();
    benchmark::DoNotOptimize(held);
  }
  if (textOn) change();
  ReportRatio(state, "xInsert", change, insert);
  state.counters["notices"] = static_cast<double>(toText.size());
  if (!held) state.SkipWithError("the panel did not show the tool");
}
BENCHMARK(BM_PhotoPanelToolChange);

}  // namespace
}  // namespace pelmorant::bench
