/*
 * Shows the capture picker window and keeps its tile pictures fresh. Show builds the window from
 * markup and a PickerSession that links it to the view model; a timer has the pool take
 * thumbnails, which return to the UI thread and reach QML as new image addresses. Confirming,
 * cancelling or closing all end in the view model's Choice: its completion closes the window, and
 * hiding the window runs OnClosed, which releases the session. The set of open sessions holds the
 * lasting strong reference, while the callbacks hold weak ones.
 */
#include "Pelmorant.App/controls/CapturePickerWindow.h"

#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "Pelmorant.App/controls/WindowMarkup.h"
#include "model/core/Task.h"
#include "viewmodels/screen/CapturePickerPlacement.h"
#include "viewmodels/screen/CapturePickerViewModel.h"

namespace pelmorant {

namespace {

constexpr char kThumbnailProvider[] = "capturethumbnails";

// The tiles' latest pictures by "window number/tile index", read by the windows' images.
class CaptureThumbnailImages final : public QQuickImageProvider {
 public:
  CaptureThumbnailImages() : QQuickImageProvider(QQuickImageProvider::Image) {}

  static void Put(const QString& key, QImage image) {
    QMutexLocker lock(&mutex_);
    images_[key] = std::move(image);
  }
  static void Forget(const QString& prefix) {
    QMutexLocker lock(&mutex_);
    // The prefix has to end in a slash: "1/" spares the pictures of window 10, which "1" would
    // remove as well. erase returns the next iterator, so the loop advances in one place on either
    // branch.
    for (auto it = images_.begin(); it != images_.end();) it = it->first.startsWith(prefix) ? images_.erase(it) : ++it;
  }

  // `id` is "window/tile/generation"; the generation only makes each refresh a new address.
  QImage requestImage(const QString& id, QSize* size, const QSize&) override {
    // Keeps the first two parts: "3/0/17" looks up "3/0".
    const QString key = id.section(QLatin1Char('/'), 0, 1);
    QMutexLocker lock(&mutex_);
    const auto found = images_.find(key);
    if (found == images_.end()) return {};
    if (size) *size = found->second.size();
    return found->second;
  }

 private:
  // The store is static, so the session can write pictures without reaching the provider instance
  // its engine owns. The mutex is needed because Qt may request images on a thread other than the
  // one that stores them.
  static inline QMutex mutex_;
  static inline std::map<QString, QImage> images_;
};

// The state of one open picker; kept alive by the set of open pickers until its window closed.
struct PickerSession : std::enable_shared_from_this<PickerSession> {
  std::shared_ptr<CapturePickerViewModel> Picker;
  QQuickWindow* Window = nullptr;
  std::shared_ptr<Dispatcher> Ui;
  std::shared_ptr<IExecutor> Pool;
  CapturePickerWindow::TakeThumbnail Take;
  QTimer* Timer = nullptr;
  MarkupOutcome* Actions = nullptr;
  SubscriptionToken PickerToken = 0;
  int Number = 0;
  std::int64_t Generation = 0;
  bool Refreshing = false;
  bool Closed = false;
  QVariantList Pictures;

  static inline std::set<std::shared_ptr<PickerSession>> open;

  int SelectedIndex() const {
    const auto& items = Picker->Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (Picker->Selected() && items[i] == *Picker->Selected()) return static_cast<int>(i);
    }
    return -1;
  }

  // A tile selected (its index, -1 for none), "confirm" or "cancel".
  void Act(const QVariant& action) {
    // The type tells the two kinds of action apart: a string is a command, anything else is read
    // as a tile index. A string other than "confirm" cancels.
    if (action.typeId() == QMetaType::QString) {
      if (action.toString() == QLatin1String("confirm")) {
        Picker->Confirm();
      } else {
        Picker->Choice().Complete(std::nullopt);
      }
      return;
    }
    const int index = action.toInt();
    const auto& items = Picker->Items();
    // An index outside the list, such as -1, clears the selection.
    Picker->SetSelected(index >= 0 && static_cast<std::size_t>(index) < items.size()
                            ? std::optional(items[static_cast<std::size_t>(index)])
                            : std::nullopt);
  }

  void Refresh() {
    // One round at a time: if taking the pictures lasts 2.5 seconds, the ticks that fall in
    // between return here instead of queueing more work.
    if (Refreshing || Closed) return;
    Refreshing = true;
    std::vector<CaptureCandidate> candidates;
    // Copied on the UI thread, so that the pool works on its own list and does not touch the view
    // model.
    for (const CapturePickerItem& item : Picker->Items()) candidates.push_back(item.Candidate);
    Pool->Post([weak = weak_from_this(), ui = Ui, take = Take, candidates = std::move(candidates)] {
      auto pictures = std::make_shared<std::vector<std::optional<CaptureThumbnail>>>();
      bool failed = false;
      try {
        for (const CaptureCandidate& candidate : candidates) pictures->push_back(take(candidate));
      } catch (...) {
        // One failure discards the whole round, including pictures already taken. The result is
        // posted all the same, because Apply has to clear `Refreshing`.
        failed = true;
      }
      ui->Post([weak, pictures, failed] {
        if (const auto self = weak.lock()) self->Apply(*pictures, failed);
      });
    });
  }

  void Apply(const std::vector<std::optional<CaptureThumbnail>>& pictures, bool failed) {
    // Cleared before the early return; otherwise one failed round would stop later refreshes.
    Refreshing = false;
    if (Closed || failed || Picker->Choice().IsCompleted()) return;
    ++Generation;
    for (std::size_t i = 0; i < pictures.size() && i < static_cast<std::size_t>(Pictures.size()); ++i) {
      const std::optional<CaptureThumbnail>& picture = pictures[i];
      if (!picture) continue;  // keeps its last picture, black at first
      QImage image(picture->Bgra.data(), picture->Width, picture->Height, picture->Width * 4, QImage::Format_RGB32);
      const QString key = QString::number(Number) + QLatin1Char('/') + QString::number(i);
      // The image borrows the thumbnail's memory, which goes away with this round, so a deep copy
      // is stored. It is stored before QML receives the address that asks for it.
      CaptureThumbnailImages::Put(key, image.copy());
      Pictures[static_cast<int>(i)] = QStringLiteral("image://%1/%2/%3").arg(kThumbnailProvider, key).arg(Generation);
    }
    Window->setProperty("pictures", Pictures);
  }

  // The window closed, for whatever reason: the pick ends with nothing unless it ended before.
  void OnClosed() {
    if (Closed) return;
    // Set before the choice completes, so that the coroutine waiting on it does not close the
    // window again.
    Closed = true;
    Timer->stop();
    Picker->UnsubscribePropertyChanged(PickerToken);
    Picker->Choice().Complete(std::nullopt);
    CaptureThumbnailImages::Forget(QString::number(Number) + QLatin1Char('/'));
    // Deferred because this runs inside the window's own visibleChanged signal. The timer and the
    // action receiver are its children and go with it.
    Window->deleteLater();
    // Drops the lasting reference; the caller's locked pointer keeps the session alive until this
    // method returns.
    open.erase(shared_from_this());
  }
};

// Sizes and centres the window on the owner's screen, in device pixels.
void Place(QQuickWindow& window, QWindow* owner) {
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const double scale = screen->devicePixelRatio();
  const QRect area = screen->availableGeometry();
  // Qt's geometry is in logical pixels: at scale 1.5 a width of 1920 is passed on as 2880, and a
  // placed width of 1200 comes back as 800.
  const auto device = [scale](int value) { return static_cast<std::int32_t>(value * scale); };
  const PixelRect placed = CapturePickerPlacement::Place(
      PixelRect{device(area.x()), device(area.y()), device(area.width()), device(area.height())}, scale);
  window.setGeometry(QRect(static_cast<int>(placed.X / scale), static_cast<int>(placed.Y / scale),
                           static_cast<int>(placed.Width / scale), static_cast<int>(placed.Height / scale)));
}

}  // namespace

QQuickWindow* CapturePickerWindow::Show(QQmlEngine& engine, std::shared_ptr<CapturePickerViewModel> picker,
                                        QWindow* owner, std::shared_ptr<Dispatcher> ui, std::shared_ptr<IExecutor> pool,
                                        Log log, TakeThumbnail take) {
  // Added once per engine, which then owns the provider.
  if (!engine.imageProvider(QString::fromLatin1(kThumbnailProvider))) {
    engine.addImageProvider(QString::fromLatin1(kThumbnailProvider), new CaptureThumbnailImages);
  }
  static std::atomic<int> numbers{0};
  auto session = std::make_shared<PickerSession>();
  session->Picker = std::move(picker);
  session->Ui = std::move(ui);
  session->Pool = std::move(pool);
  session->Take = std::move(take);
  // Unique across engines, because they share one picture store.
  session->Number = ++numbers;
  CapturePickerViewModel& model = *session->Picker;

  QVariantList items;
  for (const CapturePickerItem& item : model.Items()) {
    items.push_back(QVariantMap{{"name", QString::fromStdString(item.Name)},
                                {"detail", QString::fromStdString(item.Detail)},
                                {"accessibleName", QString::fromStdString(item.AccessibleName)}});
    // One empty address per item keeps the tile indexes aligned; Apply goes no further than this
    // list.
    session->Pictures.push_back(QString());
  }
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Pelmorant/Controls/CapturePickerWindow.qml")));
  QObject* made = component.createWithInitialProperties({{"title", QString::fromStdString(model.Title())},
                                                         {"headingText", QString::fromStdString(model.Title())},
                                                         {"confirmText", QString::fromStdString(model.ConfirmText())},
                                                         {"items", items},
                                                         {"pictures", session->Pictures},
                                                         {"canConfirm", model.CanConfirm()}});
  auto* window = qobject_cast<QQuickWindow*>(made);
  if (!window) {
    // The markup may have made an object that is not a window; deleting null is harmless. The
    // session is not in the open set yet, so it ends with the exception.
    delete made;
    throw std::runtime_error("The capture picker could not be made: " + component.errorString().toStdString());
  }
  session->Window = window;
  window->setFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  window->setProperty("selectedIndex", session->SelectedIndex());

  // A strong pointer in the view model's handler would form a cycle, since the session owns the
  // view model.
  const std::weak_ptr<PickerSession> weak = session;
  QObject::connect(window, &QQuickWindow::visibleChanged, window, [weak](bool visible) {
    if (const auto self = weak.lock(); self && !visible) self->OnClosed();
  });
  session->PickerToken = model.SubscribePropertyChanged([weak](Observable&, const PropertyChangedEventArgs& args) {
    const auto self = weak.lock();
    if (!self || self->Closed) return;
    if (args.PropertyName == "Selected") self->Window->setProperty("selectedIndex", self->SelectedIndex());
    if (args.PropertyName == "CanConfirm") self->Window->setProperty("canConfirm", self->Picker->CanConfirm());
  });
  session->Actions = new MarkupOutcome([weak](const QVariant& action) {
    if (const auto self = weak.lock(); self && !self->Closed) self->Act(action);
  });
  session->Actions->setParent(window);
  QObject::connect(window, SIGNAL(picked(QVariant)), session->Actions, SLOT(Take(QVariant)));

  // Whoever completes the pick, the window closes then.
  StartDetached(
      [](std::weak_ptr<PickerSession> weakSession, std::shared_ptr<CapturePickerViewModel> viewModel,
         std::shared_ptr<Dispatcher> dispatcher) -> Task<> {
        // The values come in as parameters because they are copied into the coroutine's frame;
        // captures would die with the temporary lambda at the end of the statement.
        Task<std::optional<CaptureCandidate>> wait = viewModel->Choice().WaitAsync(*dispatcher);
        co_await std::move(wait);
        if (const auto self = weakSession.lock(); self && !self->Closed) self->Window->close();
      }(weak, session->Picker, session->Ui),
      [](std::exception_ptr) {});

  Place(*window, owner);
  session->Timer = new QTimer(window);
  session->Timer->setInterval(1000);
  QObject::connect(session->Timer, &QTimer::timeout, window, [weak] {
    if (const auto self = weak.lock()) self->Refresh();
  });
  // Must happen before this function returns, or the callbacks' weak pointers would find no
  // session.
  PickerSession::open.insert(session);
  window->show();
  window->requestActivate();
  QMetaObject::invokeMethod(window, "focusStart");
  // The first round starts now, rather than at the timer's first tick a second later.
  session->Refresh();
  session->Timer->start();

  const std::optional<CapturePickerItem>& selected = model.Selected();
  log("Pelmorant's picker opened: " + std::to_string(model.Items().size()) + " display(s) and window(s), " +
      (selected ? "'" + selected->Name + "' selected" : std::string("nothing selected")) + ".");
  return window;
}

}  // namespace pelmorant
