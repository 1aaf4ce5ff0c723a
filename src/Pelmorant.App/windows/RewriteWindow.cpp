#include "Pelmorant.App/windows/RewriteWindow.h"

#include <QAccessible>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "Pelmorant.App/windows/FindElement.h"
#include "Pelmorant.App/windows/RegisterWindows.h"
#include "viewmodels/text/RewriteWindowPlace.h"

namespace pelmorant {

namespace {

PixelRect Rect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// A position that is not inside a surrogate pair: at the pair's start.
int OnCharacter(const QString& text, int at) {
  return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate() ? at - 1 : at;
}

}  // namespace

QVariantList RewriteWindow::Excess(const QString& before, const QString& after, int limit) {
  const int length = static_cast<int>(after.size());
  if (length <= limit) return {};
  // The insertion is what lies between the parts both texts share at their start and end.
  const int shorter = static_cast<int>(std::min(before.size(), after.size()));
  int start = 0;
  while (start < shorter && before[start] == after[start]) ++start;
  start = OnCharacter(after, start);
  int tail = 0;
  while (tail < shorter - start && before[before.size() - 1 - tail] == after[length - 1 - tail]) ++tail;
  // The end of the insertion, after the whole of a character it ends in.
  int end = length - tail;
  if (OnCharacter(after, end) != end) ++end;
  const int inserted = end - start;
  if (inserted <= 0) return {};
  const int fits = std::max(0, inserted - (length - limit));
  const int keep = OnCharacter(after, start + fits);
  return {keep, end};
}

RewriteWindow::RewriteWindow(std::shared_ptr<RewriteWindowModel> model, Setup setup, bool kept)
    : model_(std::move(model)), setup_(std::move(setup)), kept_(kept) {}

RewriteWindow* RewriteWindow::Show(QQmlEngine& engine, std::shared_ptr<RewriteWindowModel> model, Setup setup) {
  RewriteWindow* owner = Make(engine, model, std::move(setup), false);
  owner->Open(std::move(model));
  return owner;
}

std::unique_ptr<RewriteWindow> RewriteWindow::MakeKept(QQmlEngine& engine, std::shared_ptr<RewriteWindowModel> model,
                                                       Setup setup) {
  std::unique_ptr<RewriteWindow> owner(Make(engine, std::move(model), std::move(setup), true));
  // The window on the display too, unmapped until it opens.
  owner->window_->create();
  return owner;
}

void RewriteWindow::TakeShown() {
  shownText_ = model_->Text();
  shownInstruction_ = model_->Instruction();
  announced_ = model_->Status();
}

void RewriteWindow::NotifyChanged() {
  const QMetaObject& meta = staticMetaObject;
  static const int list = meta.indexOfProperty("hotkeyChoices"), row = meta.indexOfProperty("hotkeyChoice");
  told_.resize(meta.propertyCount());
  for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index) {
    const QMetaProperty property = meta.property(index);
    QVariant value = property.read(this);
    if (value == told_[index]) continue;
    if (index == list) told_[row] = QVariant();
    told_[index] = std::move(value);
    property.notifySignal().invoke(this);
  }
}

RewriteWindow* RewriteWindow::Make(QQmlEngine& engine, std::shared_ptr<RewriteWindowModel> model, Setup setup,
                                   bool kept) {
  RegisterWindows();
  auto* owner = new RewriteWindow(std::move(model), std::move(setup), kept);
  owner->TakeShown();
  owner->NotifyChanged();
  QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Pelmorant/Windows/RewriteWindow.qml")));
  QObject* made = component.isReady()
                      ? component.createWithInitialProperties({{"owner", QVariant::fromValue<QObject*>(owner)}})
                      : nullptr;
  owner->window_ = qobject_cast<QQuickWindow*>(made);
  if (!owner->window_) {
    delete made;
    delete owner;
    throw std::runtime_error("The rewrite window could not be made: " + component.errorString().toStdString());
  }
  QQuickWindow& window = *owner->window_;
  window.setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  window.setIcon(owner->setup_.Icon);
  window.installEventFilter(owner);
  if (const QString text = Q(owner->model_->Text()); !text.isEmpty()) emit owner->textReplaced(text);
  return owner;
}

void RewriteWindow::Open(std::shared_ptr<RewriteWindowModel> model) {
  if (IsOpen()) return;
  Reset();
  open_ = true;
  if (model != model_) {
    // Everything the window shows comes from the model of this opening.
    model_ = std::move(model);
    TakeShown();
    NotifyChanged();
    emit textReplaced(Q(shownText_));
    emit instructionReplaced(Q(shownInstruction_));
  }
  openedStatus_ = model_->Status();
  RewriteWindowModel& events = *model_;
  changedToken_ = events.Changed.Subscribe([this] { OnModelChanged(); });
  focusToken_ = events.FocusWanted.Subscribe([this](RewriteFocus focus) { OnFocusWanted(focus); });
  closeToken_ = events.CloseWanted.Subscribe([this] { OnCloseWanted(); });
  activateToken_ = events.ActivateWanted.Subscribe([this] { Activate(); });
  Place();
  window_->show();
  Activate();
  // Desktops ignore a request for a window not yet on screen: ask again once it has drawn.
  drawnOnce_ = QObject::connect(
      window_, &QQuickWindow::frameSwapped, this, [this] { Activate(); },
      static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
  // Once the window has its content: the focus, and a rewrite that runs at once. Only for the
  // model of this opening: the window may have closed and opened again before it runs.
  QMetaObject::invokeMethod(
      this,
      [this, opening = std::weak_ptr<RewriteWindowModel>(model_)] {
        if (IsOpen() && opening.lock() == model_) model_->Loaded();
      },
      Qt::QueuedConnection);
}

void RewriteWindow::Detach() {
  model_->Changed.Unsubscribe(changedToken_);
  model_->FocusWanted.Unsubscribe(focusToken_);
  model_->CloseWanted.Unsubscribe(closeToken_);
  model_->ActivateWanted.Unsubscribe(activateToken_);
  QObject::disconnect(drawnOnce_);
}

void RewriteWindow::Reset() {
  if (!resetDue_) return;
  resetDue_ = false;
  // A stand-in with an empty text: the body and the prompt buttons stay made. It keeps the status
  // the last opening began with, which the next one most likely begins with too, so that the
  // status line is laid out anew only when it differs.
  RewriteSession standIn;
  standIn.Status = openedStatus_;
  model_ = RewriteWindowModel::Make(model_->Services(), std::move(standIn), std::nullopt, std::nullopt, false);
  TakeShown();
  NotifyChanged();
  emit textReplaced(QString());
  emit instructionReplaced(QString());
  QMetaObject::invokeMethod(window_, "resetView");
  // Setting a box's text clears its undo, but not when the text was already the same.
  for (const char* name : {"RewriteTextBox", "RewriteInstructionBox"}) {
    const QQuickItem* box = Element(QString::fromLatin1(name));
    if (const auto* document = box ? box->property("textDocument").value<QQuickTextDocument*>() : nullptr) {
      document->textDocument()->clearUndoRedoStacks();
    }
  }
}

RewriteWindow::~RewriteWindow() {
  if (IsOpen()) Detach();
  if (window_) {
    window_->removeEventFilter(this);
    delete window_;
  }
}

QQuickItem* RewriteWindow::Element(const QString& name) const { return FindElement(window_->contentItem(), name); }

QString RewriteWindow::Badge() const { return Q(model_->ModelBadge().value_or(std::string())); }

QStringList RewriteWindow::PickedList() const {
  QStringList picked;
  for (const std::string& preset : *model_->Settings().Presets) {
    if (model_->Picked(preset)) picked.push_back(Q(preset));
  }
  return picked;
}

QStringList RewriteWindow::Presets() const {
  QStringList presets;
  for (const std::string& preset : *model_->Settings().Presets) presets.push_back(Q(preset));
  return presets;
}

QStringList RewriteWindow::HotkeyChoices() const {
  QStringList choices;
  for (const std::string& choice : model_->HotkeyChoices()) choices.push_back(Q(choice));
  return choices;
}

void RewriteWindow::setText(const QString& text) {
  shownText_ = S(text);
  model_->SetText(shownText_);
}

void RewriteWindow::setInstruction(const QString& text) {
  shownInstruction_ = S(text);
  model_->SetInstruction(shownInstruction_);
}

void RewriteWindow::undo() {
  if (model_->Undo()) return;
  QQuickItem* box = Element(QStringLiteral("RewriteTextBox"));
  if (box && box->property("canUndo").toBool()) QMetaObject::invokeMethod(box, "undo");
}

void RewriteWindow::redo() {
  if (model_->Redo()) return;
  QQuickItem* box = Element(QStringLiteral("RewriteTextBox"));
  if (box && box->property("canRedo").toBool()) QMetaObject::invokeMethod(box, "redo");
}

void RewriteWindow::setAutoPreset(const QString& preset, bool on) {
  model_->SetAutoPreset(on ? std::optional<std::string>(S(preset)) : std::nullopt);
}

void RewriteWindow::OnModelChanged() {
  if (model_->Text() != shownText_) {
    shownText_ = model_->Text();
    emit textReplaced(Q(shownText_));
  }
  if (model_->Instruction() != shownInstruction_) {
    shownInstruction_ = model_->Instruction();
    emit instructionReplaced(Q(shownInstruction_));
  }
  NotifyChanged();
  // Screen readers hear a new status politely: as the window's new name.
  if (model_->Status() != announced_) {
    announced_ = model_->Status();
    QAccessibleEvent event(window_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

void RewriteWindow::OnFocusWanted(RewriteFocus focus) {
  const char* name = focus == RewriteFocus::Text          ? "RewriteTextBox"
                     : focus == RewriteFocus::Instruction ? "RewriteInstructionBox"
                                                          : "RewriteCancelButton";
  if (QQuickItem* item = Element(QString::fromLatin1(name))) item->forceActiveFocus();
}

void RewriteWindow::OnCloseWanted() {
  if (!open_) return;
  open_ = false;
  Detach();
  if (!kept_) {
    window_->close();
    deleteLater();
    return;
  }
  window_->hide();
  // What a new window shows, made ready while the UI thread is idle.
  resetDue_ = true;
  QTimer::singleShot(0, this, [this] { Reset(); });
}

bool RewriteWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  if (event->type() == QEvent::KeyPress) return OnKey(static_cast<const QKeyEvent&>(*event));
  // The frame's close button, or the desktop closing the window. A kept window only hides, keeping
  // its place on the display.
  if (event->type() == QEvent::Close && open_) {
    model_->Close();
    if (kept_) {
      event->ignore();
      return true;
    }
  }
  return false;
}

bool RewriteWindow::OnKey(const QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers = key.modifiers();
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  if (key.key() == Qt::Key_Escape) {
    // An open list or menu closes first.
    if (window_->property("popupOpen").toBool()) return false;
    model_->Close();
    return true;
  }
  if (ctrl && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)) {
    model_->Submit();
    return true;
  }
  const QQuickItem* focused = window_->activeFocusItem();
  if (!ctrl || modifiers.testFlag(Qt::AltModifier) || !focused ||
      focused->objectName() != QLatin1String("RewriteTextBox")) {
    return false;
  }
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  if (key.key() == Qt::Key_Z && !shift) {
    undo();
    return true;
  }
  if (key.key() == Qt::Key_Y || (key.key() == Qt::Key_Z && shift)) {
    redo();
    return true;
  }
  return false;
}

void RewriteWindow::Place() {
  std::vector<RewriteScreen> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    screens.push_back({Rect(screen->geometry()), Rect(screen->availableGeometry())});
  }
  // The source's frame is in the X server's pixels; Qt places in logical ones.
  std::optional<PixelRect> source;
  if (const std::optional<FrontWindow>& front = model_->Source()) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double scale = primary && primary->devicePixelRatio() > 0 ? primary->devicePixelRatio() : 1.0;
    const auto logical = [scale](std::int32_t value) { return static_cast<std::int32_t>(value / scale); };
    source = PixelRect{logical(front->X), logical(front->Y), logical(front->Width), logical(front->Height)};
  }
  const QPoint pointer = QCursor::pos();
  const PixelRect placed =
      PlaceRewriteWindow(screens, source, pointer.x(), pointer.y(), model_->Width(), model_->Height());
  window_->setGeometry(QRect(placed.X, placed.Y, placed.Width, placed.Height));
}

void RewriteWindow::Activate() {
  if (!open_) return;
  window_->requestActivate();
  if (setup_.Activate) setup_.Activate(static_cast<std::uint32_t>(window_->winId()));
}

}  // namespace pelmorant
