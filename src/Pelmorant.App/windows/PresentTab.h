#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>
#include <memory>
#include <string_view>
#include <vector>

#include "model/core/Observable.h"

namespace pelmorant {

class MainViewModel;

// The Present tab's code (PresentPanel.qml and PresentTools.qml, as `main.present`): the Screen
// Ink colour rows, which it fills from the ink palette when the view model is attached and keeps
// on the view model's colours (the pen row's labels and faint swatches follow the guests' colours);
// the saved texts' Add and Restart; the three Screen Ink tool buttons. Without a view model the
// rows are empty and every handler does nothing. UI thread only.
class PresentTab final : public QObject {
  Q_OBJECT
  // The pen row's swatches ({label, color} in palette order), the colours drawn faint, and the
  // colour ringed (null without a view model); the same for the wave row, which has no faint ones.
  Q_PROPERTY(QVariantList penColours READ PenColours NOTIFY coloursChanged)
  Q_PROPERTY(QVariantList takenColours READ TakenColours NOTIFY coloursChanged)
  Q_PROPERTY(QVariant penColour READ PenColour NOTIFY coloursChanged)
  Q_PROPERTY(QVariantList waveColours READ WaveColours NOTIFY coloursChanged)
  Q_PROPERTY(QVariant waveColour READ WaveColour NOTIFY coloursChanged)

 public:
  explicit PresentTab(QObject* parent) : QObject(parent) {}
  ~PresentTab() override;
  PresentTab(const PresentTab&) = delete;
  PresentTab& operator=(const PresentTab&) = delete;

  // Fills the colour rows (AttachColours) and follows the view model from now on.
  void Attach(std::shared_ptr<MainViewModel> viewModel);

  QVariantList PenColours() const { return penColours_; }
  QVariantList TakenColours() const { return takenColours_; }
  QVariant PenColour() const;
  QVariantList WaveColours() const { return waveColours_; }
  QVariant WaveColour() const;

  // A swatch of the pen or wave row was chosen.
  Q_INVOKABLE void OnPenColourChosen(const QVariant& colour) const;
  Q_INVOKABLE void OnWaveColourChosen(const QVariant& colour) const;
  // Shows the first hidden saved text; its slot index (0 to 9) for the window to focus, or -1.
  Q_INVOKABLE int OnAddSavedTextClick() const;
  Q_INVOKABLE void OnRestartTextsClick() const;
  Q_INVOKABLE void OnClickWaveClick() const;
  Q_INVOKABLE void OnWhiteboardClick() const;
  Q_INVOKABLE void OnDrawClick() const;

 Q_SIGNALS:
  void coloursChanged();

 private:
  void AttachColours();
  // The pen row's labels and faint swatches from the view model's pen colours.
  void ShowPenColours();
  void OnColoursVmChanged(std::string_view name);
  void Unsubscribe();

  std::shared_ptr<MainViewModel> viewModel_;
  SubscriptionToken viewModelToken_ = 0;
  // One subscription to each pen colour choice, in palette order.
  std::vector<SubscriptionToken> choiceTokens_;
  QVariantList penColours_;
  QVariantList takenColours_;
  QVariantList waveColours_;
};

}  // namespace pelmorant
