#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "model/core/Event.h"
#include "model/core/Task.h"
#include "model/photo/PhotoColor.h"
#include "viewmodels/photo/PhotoColorChoice.h"
#include "viewmodels/photo/PhotoTool.h"

class QMimeData;
class QQuickItem;

namespace pelmorant {

class BoundObject;
class PhotoViewModel;

// The Photo tab's side panel (PhotoOptionsView.qml, as `view`): output settings with the size
// estimate, adjustments, the tool row, mark options, the eight colour rows, the AI tools and the
// area brush, Save, Copy and dragging the picture out. It holds no editing state: every change goes
// to the photo view model, and the panel writes the view model's values back into its named
// controls with its handlers held off meanwhile. `Photo` is the markup's one data root: null until
// Attach, so that the markup's fallbacks hold. UI thread only.
class PhotoOptionsView final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* Photo READ Photo NOTIFY PhotoChanged)
  Q_PROPERTY(QStringList fonts READ Fonts CONSTANT)
  Q_PROPERTY(QStringList fontFamilies READ FontFamilies CONSTANT)

 public:
  // Where failures the panel did not expect go: what failed and the error.
  using Reporter = std::function<void(const char* what, std::exception_ptr error)>;
  // Starts a drag of the data from the item with Copy allowed; the operation it ended with.
  using DragStarter = std::function<Qt::DropAction(QQuickItem& source, QMimeData* data)>;

  PhotoOptionsView(QObject* parent, Reporter report);
  ~PhotoOptionsView() override;

  // The markup's root item, whose named controls the panel drives.
  void SetView(QQuickItem& root);
  // Connects the panel to the view model; called once.
  void Attach(std::shared_ptr<PhotoViewModel> photo);
  // Runs the bindings' first update when Attach has not run one (the panel's first showing).
  Q_INVOKABLE void OnLoading();
  // How a drag starts (QDrag's own unless a test replaces it).
  void SetDragStarter(DragStarter start) { startDrag_ = std::move(start); }

  QObject* Photo() const;
  // The font list's names and, for each, the installed family that draws it.
  static QStringList Fonts();
  static QStringList FontFamilies();
  // What a dragged-out picture carries: the file's address, its PNG bytes and the panel's own
  // marker that the photo canvas refuses.
  static QMimeData* DragData(const std::filesystem::path& file);
  static constexpr const char* kDragMarker = "application/x-pelmorant-photodragout";

  // Output settings.
  Q_INVOKABLE void OnOptionChanged(bool fromScaleMode);
  Q_INVOKABLE void OnScaleValueChanged(double value);
  Q_INVOKABLE void OnQualityChanged();
  // Adjustments.
  Q_INVOKABLE void OnAdjustmentChanged();
  Q_INVOKABLE void OnAdjustmentReleased();
  Q_INVOKABLE void OnGrayscaleToggled();
  Q_INVOKABLE void OnResetAdjustmentsClick();
  // Mark options.
  Q_INVOKABLE void OnArrowStyleChanged();
  Q_INVOKABLE void OnShapeThicknessChanged(double value);
  Q_INVOKABLE void OnTextFontChanged();
  Q_INVOKABLE void OnTextSizeChanged(double value);
  Q_INVOKABLE void OnTextAlignChanged();
  Q_INVOKABLE void OnTextEffectChanged();
  Q_INVOKABLE void OnTextBackgroundToggled();
  // `style`: 0 bold, 1 italic, 2 underline; `checked` the toggle's state after the click.
  Q_INVOKABLE void OnTextStyleClick(int style, bool checked);
  Q_INVOKABLE void OnCalloutShapeChanged();
  Q_INVOKABLE void OnCalloutSizeChanged(double value);
  Q_INVOKABLE void OnNumberSizeChanged(double value);
  Q_INVOKABLE void OnBlurStyleChanged();
  // The callout and text box.
  Q_INVOKABLE void OnCalloutTextChanged();
  Q_INVOKABLE void OnCalloutTextLostFocus();
  // A key before the box handles it; true when the panel used it.
  Q_INVOKABLE bool OnCalloutTextKeyDown(int qtKey, int modifiers);
  // The tool row; `tool` is the PhotoTool of the toggle.
  Q_INVOKABLE void OnToolToggleClick(int tool);
  // The colour rows, by their index in the rows' table.
  Q_INVOKABLE void OnColorChosen(int row, const QVariant& colour);
  Q_INVOKABLE void OnColorPicking(int row, const QColor& colour);
  Q_INVOKABLE void OnPickerClosed(int row, bool cancelled);
  Q_INVOKABLE void OnEyedropperToggled(int row, bool on);
  // AI and the area brush.
  Q_INVOKABLE void OnRemoveBackgroundClick();
  Q_INVOKABLE void OnBrushToggleClick(bool checked);
  Q_INVOKABLE void OnBrushSizeChanged();
  Q_INVOKABLE void OnApplyAreaClick();
  Q_INVOKABLE void OnClearAreaClick();
  // Save, copy and drag-out.
  Q_INVOKABLE void OnSaveClick();
  Q_INVOKABLE void OnCopyClick();
  Q_INVOKABLE void OnDragOutTapped();
  // Enter or Space show the hint; true when the key was used.
  Q_INVOKABLE bool OnDragOutKeyDown(int qtKey);
  // The pointer moved a drag distance away from where it pressed the tile.
  Q_INVOKABLE void OnDragOutStarting();

  // The drag-out's steps once the drag distance is reached: awaits the file, then drags it.
  Task<> DragOutAsync();

 Q_SIGNALS:
  void PhotoChanged();
  // Focus the callout and text box, its text selected or the caret at its end.
  void textBoxFocusWanted(bool selectAll);

 private:
  // One colour row: the control's name, what it shows and what it sets.
  struct ColorRow {
    const char* Name;
    std::function<std::optional<PhotoColor>(const PhotoViewModel&)> Shows;
    std::function<void(PhotoViewModel&, const std::optional<PhotoColor>&)> Sets;
  };
  static const std::array<ColorRow, 8>& ColorRows();

  QQuickItem* Named(const char* name) const;
  QVariant Read(const char* name, const char* property) const;
  // Writes the property of the named control with the handlers held off.
  void Show(const char* name, const char* property, const QVariant& value);
  void FullUpdate();
  void OnNotice(std::string_view name);

  void ShowOutputOptions();
  void Apply();
  void ShowAdjustments();
  void ShowMarks();
  void ShowTool();
  void AttachToolRow();
  void AttachColorRows();
  void ShowColors();
  void ShowRecentColors();
  int ShownAlign() const;
  int ShownEffect() const;
  void Run(const char* what, Task<> work) const;

  Reporter report_;
  DragStarter startDrag_;
  QPointer<QQuickItem> root_;
  std::map<QString, QPointer<QQuickItem>> named_;
  std::shared_ptr<PhotoViewModel> photo_;
  BoundObject* bound_;
  bool initialized_ = false;
  bool updated_ = false;
  bool suppress_ = true;
  std::optional<int> eyedropperRow_;
  std::optional<PhotoColorChoice> pendingChoice_;
  SubscriptionToken changes_ = 0;
  SubscriptionToken calloutPlaced_ = 0;
  SubscriptionToken textPlaced_ = 0;
  SubscriptionToken textEditStarted_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelmorant
