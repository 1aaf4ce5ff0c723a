#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/core/Event.h"
#include "viewmodels/text/RewriteWindowModel.h"

class QKeyEvent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace pelmorant {

// The "Rewrite with AI" window of one rewrite window model (RewriteWindow.qml): made, placed on
// the screen of the window the text came from, shown on top and activated; it shows the model's
// state and hands the user's actions to it. Escape, Ctrl+Enter and the text box's Ctrl+Z, Ctrl+Y
// and Ctrl+Shift+Z are its own. Closing it by any means closes the model. A window made by Show
// deletes itself after it closed; a kept one hides, lets go of the model and, once the UI thread
// is idle, shows what a new window would (a stand-in model, empty boxes without undo, no list or
// menu open, scrolled to the top), to be opened again for the model of the next opening.
// UI thread only.
class RewriteWindow final : public QObject {
  Q_OBJECT
  // Each property tells of its own changes, so that a change of the model re-evaluates only the
  // bindings of what it changed.
  Q_PROPERTY(bool hasSession READ HasSession NOTIFY hasSessionChanged)
  Q_PROPERTY(bool needsModel READ NeedsModel NOTIFY needsModelChanged)
  Q_PROPERTY(QString badge READ Badge NOTIFY badgeChanged)
  Q_PROPERTY(QString status READ Status NOTIFY statusChanged)
  Q_PROPERTY(QString countLine READ CountLine NOTIFY countLineChanged)
  Q_PROPERTY(bool busy READ Busy NOTIFY busyChanged)
  Q_PROPERTY(bool copyShown READ CopyShown NOTIFY copyShownChanged)
  Q_PROPERTY(QString cancelLabel READ CancelLabel NOTIFY cancelLabelChanged)
  Q_PROPERTY(QString putBackLabel READ PutBackLabel NOTIFY putBackLabelChanged)
  Q_PROPERTY(QString putBackTooltip READ PutBackTooltip NOTIFY putBackTooltipChanged)
  Q_PROPERTY(bool originalShown READ OriginalShown NOTIFY originalShownChanged)
  Q_PROPERTY(QString originalText READ OriginalText NOTIFY originalTextChanged)
  Q_PROPERTY(bool explanationShown READ ExplanationShown NOTIFY explanationShownChanged)
  Q_PROPERTY(bool explaining READ Explaining NOTIFY explainingChanged)
  Q_PROPERTY(QString explanationText READ ExplanationText NOTIFY explanationTextChanged)
  Q_PROPERTY(bool explain READ Explain NOTIFY explainChanged)
  // The lists come before the choices made in them, which are told after them.
  Q_PROPERTY(QStringList presets READ Presets NOTIFY presetsChanged)
  Q_PROPERTY(QString autoPreset READ AutoPreset NOTIFY autoPresetChanged)
  Q_PROPERTY(bool editMode READ EditMode NOTIFY editModeChanged)
  Q_PROPERTY(QStringList hotkeyChoices READ HotkeyChoices NOTIFY hotkeyChoicesChanged)
  Q_PROPERTY(QStringList picked READ PickedList NOTIFY pickedChanged)
  Q_PROPERTY(int hotkeyChoice READ HotkeyChoice NOTIFY hotkeyChoiceChanged)

 public:
  struct Setup {
    // The window's icon.
    QIcon Icon;
    // Brings the X window of that id to the front, as the desktop's pager would: the user's
    // hotkey asked for it, so no focus-stealing rule may keep it behind.
    std::function<void(std::uint32_t)> Activate;
  };

  // The box lengths, in UTF-16 code units.
  static constexpr int kTextLimit = 20'000;
  static constexpr int kInstructionLimit = 500;

  // Makes, places, shows and activates the window of `model` in `engine` (in which the controls
  // are registered); it deletes itself after it closed. Throws std::runtime_error when the markup
  // does not load.
  static RewriteWindow* Show(QQmlEngine& engine, std::shared_ptr<RewriteWindowModel> model, Setup setup);
  // Makes a kept window hidden over `model`, on the display but unmapped, to be opened with Open
  // and again after each closing. Throws as Show.
  static std::unique_ptr<RewriteWindow> MakeKept(QQmlEngine& engine, std::shared_ptr<RewriteWindowModel> model,
                                                 Setup setup);
  // Opens the window for `model`: it shows the model's state, and is placed, shown and activated.
  // Nothing while it is open.
  void Open(std::shared_ptr<RewriteWindowModel> model);
  bool IsOpen() const { return open_; }
  ~RewriteWindow() override;

  QQuickWindow& Window() const { return *window_; }
  // The element of that objectName, or null.
  QQuickItem* Element(const QString& name) const;

  // The part of `after` to remove so that it keeps at most `limit` units: what does not fit of
  // the text inserted into `before`, cut on whole characters. [start, end), or empty when it fits.
  static QVariantList Excess(const QString& before, const QString& after, int limit);

  bool HasSession() const { return model_->HasSession(); }
  bool NeedsModel() const { return model_->NeedsModel(); }
  QString Badge() const;
  QString Status() const { return Q(model_->Status()); }
  QString CountLine() const { return Q(model_->CountLine()); }
  bool Busy() const { return model_->Busy(); }
  bool CopyShown() const { return model_->CopyShown(); }
  QString CancelLabel() const { return Q(model_->CancelLabel()); }
  QString PutBackLabel() const { return Q(model_->PutBackLabel()); }
  QString PutBackTooltip() const { return Q(model_->PutBackTooltip()); }
  bool OriginalShown() const { return model_->OriginalShown(); }
  QString OriginalText() const { return Q(model_->OriginalText()); }
  bool ExplanationShown() const { return model_->ExplanationShown(); }
  bool Explaining() const { return model_->Explaining(); }
  QString ExplanationText() const { return Q(model_->ExplanationText()); }
  bool Explain() const { return model_->Settings().Explain; }
  QStringList PickedList() const;
  int HotkeyChoice() const { return model_->HotkeyChoice(); }
  QStringList Presets() const;
  QString AutoPreset() const { return Q(model_->Settings().Auto.value_or(std::string())); }
  bool EditMode() const { return model_->EditMode(); }
  QStringList HotkeyChoices() const;

  // The markup's handlers.
  Q_INVOKABLE QVariantList excess(const QString& before, const QString& after, int limit) const {
    return Excess(before, after, limit);
  }
  Q_INVOKABLE void setText(const QString& text);
  Q_INVOKABLE void setInstruction(const QString& text);
  Q_INVOKABLE void submit() { model_->Submit(); }
  Q_INVOKABLE void cancelOrStop() { model_->CancelOrStop(); }
  Q_INVOKABLE void putBack() { model_->PutBack(); }
  // The window's history, else the text box's own undo and redo.
  Q_INVOKABLE void undo();
  Q_INVOKABLE void redo();
  Q_INVOKABLE void copyResult() { model_->CopyResult(); }
  Q_INVOKABLE void openSettings() { model_->OpenSettings(); }
  Q_INVOKABLE void togglePicked(const QString& preset, bool pressed) { model_->TogglePicked(S(preset), pressed); }
  Q_INVOKABLE void removePreset(const QString& preset) { model_->RemovePreset(S(preset)); }
  // Makes `preset` the hotkey's automatic one when `on`, else none.
  Q_INVOKABLE void setAutoPreset(const QString& preset, bool on);
  Q_INVOKABLE void saveAsButton() { model_->SaveAsButton(); }
  Q_INVOKABLE void setExplain(bool on) { model_->SetExplain(on); }
  Q_INVOKABLE void setEditMode(bool on) { model_->SetEditMode(on); }
  Q_INVOKABLE void chooseHotkey(int index) { model_->ChooseHotkey(index); }

 signals:
  void hasSessionChanged();
  void needsModelChanged();
  void badgeChanged();
  void statusChanged();
  void countLineChanged();
  void busyChanged();
  void copyShownChanged();
  void cancelLabelChanged();
  void putBackLabelChanged();
  void putBackTooltipChanged();
  void originalShownChanged();
  void originalTextChanged();
  void explanationShownChanged();
  void explainingChanged();
  void explanationTextChanged();
  void explainChanged();
  void pickedChanged();
  void hotkeyChoiceChanged();
  void presetsChanged();
  void autoPresetChanged();
  void editModeChanged();
  void hotkeyChoicesChanged();
  // The model replaced the box's text (a rewrite, the history, a saved button).
  void textReplaced(const QString& text);
  void instructionReplaced(const QString& text);

 private:
  RewriteWindow(std::shared_ptr<RewriteWindowModel> model, Setup setup, bool kept);
  static RewriteWindow* Make(QQmlEngine& engine, std::shared_ptr<RewriteWindowModel> model, Setup setup, bool kept);
  // Stops hearing the model of the opening.
  void Detach();
  // A kept window after its closing: what a new window shows, over a stand-in model.
  void Reset();
  // Takes what the boxes show and the status from the model.
  void TakeShown();
  // Sends the change notice of each property whose value is not the one last told, in their
  // order; a new hotkey list also tells its row again, as the list resets the row it shows.
  void NotifyChanged();
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The window's keys; true when the key was used.
  bool OnKey(const QKeyEvent& key);
  void OnModelChanged();
  void OnFocusWanted(RewriteFocus focus);
  void OnCloseWanted();
  void Place();
  void Activate();
  static QString Q(const std::string& text) { return QString::fromStdString(text); }
  static std::string S(const QString& text) { return text.toStdString(); }

  std::shared_ptr<RewriteWindowModel> model_;
  const Setup setup_;
  QQuickWindow* window_ = nullptr;
  SubscriptionToken changedToken_ = 0, focusToken_ = 0, closeToken_ = 0, activateToken_ = 0;
  // What the boxes show and the status last announced.
  std::string shownText_, shownInstruction_, announced_;
  // The status the last opening began with.
  std::string openedStatus_;
  // The properties' values last told, by property index.
  std::vector<QVariant> told_;
  const bool kept_;
  QMetaObject::Connection drawnOnce_;
  bool open_ = false;
  // A kept window closed and not yet shown what a new one shows.
  bool resetDue_ = false;
};

}  // namespace pelmorant
