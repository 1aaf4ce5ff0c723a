/*
 * Turns the view model's ink palette and pen choices into lists of swatches and passes picks and
 * button presses back to it. Attach subscribes to the view model and to each pen choice; their
 * change callbacks either rebuild the pen lists or just re-announce the ringed colours. One
 * signal, coloursChanged, covers both rows, so it is emitted only after the lists are complete.
 */
#include "Pelmorant.App/windows/PresentTab.h"

#include <QVariantMap>

#include "Pelmorant.App/windows/ColourRows.h"
#include "model/ink/InkColor.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

QColor InkQColor(InkColor color) { return ColourRows::InkColour(static_cast<std::int32_t>(color)); }

QVariantMap Swatch(const std::string& label, InkColor color) {
  return {{QStringLiteral("label"), QString::fromStdString(label)}, {QStringLiteral("color"), InkQColor(color)}};
}

// The palette colour chosen in a row, as a palette position.
std::int32_t ChosenIndex(const QVariant& colour) { return ColourRows::InkIndex(colour); }

}  // namespace

PresentTab::~PresentTab() { Unsubscribe(); }

// The callbacks capture this and the view model is shared, so they must be removed before the tab
// goes. Tokens pair with choices by position, and clearing them lets AttachColours fill the list
// from position 0 again.
void PresentTab::Unsubscribe() {
  if (!viewModel_) return;
  viewModel_->UnsubscribePropertyChanged(viewModelToken_);
  const auto& choices = viewModel_->PenColors()->Items();
  for (std::size_t i = 0; i < choiceTokens_.size() && i < choices.size(); ++i) {
    choices[i]->UnsubscribePropertyChanged(choiceTokens_[i]);
  }
  choiceTokens_.clear();
}

void PresentTab::Attach(std::shared_ptr<MainViewModel> viewModel) {
  // Must come before viewModel_ is replaced, because the stored tokens belong to the old view
  // model.
  Unsubscribe();
  viewModel_ = std::move(viewModel);
  viewModelToken_ = viewModel_->SubscribePropertyChanged(
      [this](Observable&, const PropertyChangedEventArgs& args) { OnColoursVmChanged(args.PropertyName); });
  AttachColours();
}

void PresentTab::AttachColours() {
  waveColours_ = ColourRows::InkPalette();
  for (const std::shared_ptr<PenColorChoice>& choice : viewModel_->PenColors()->Items()) {
    choiceTokens_.push_back(choice->SubscribePropertyChanged([this](Observable&, const PropertyChangedEventArgs& args) {
      // An empty property name counts as a change to anything.
      if (args.PropertyName == "InUse" || args.PropertyName.empty()) ShowPenColours();
    }));
  }
  ShowPenColours();
}

void PresentTab::ShowPenColours() {
  penColours_.clear();
  takenColours_.clear();
  for (const std::shared_ptr<PenColorChoice>& choice : viewModel_->PenColors()->Items()) {
    penColours_.push_back(Swatch(choice->Label(), choice->Color()));
    if (choice->InUse()) takenColours_.push_back(InkQColor(choice->Color()));
  }
  Q_EMIT coloursChanged();
}

// No list is rebuilt here: PenColour and WaveColour read the index from the view model on each
// call, so announcing is enough.
void PresentTab::OnColoursVmChanged(std::string_view name) {
  if (name == "PenColorIndex" || name == "WaveColorIndex" || name.empty()) Q_EMIT coloursChanged();
}

QVariant PresentTab::PenColour() const {
  return viewModel_ ? QVariant(InkQColor(static_cast<InkColor>(viewModel_->PenColorIndex()))) : QVariant();
}

QVariant PresentTab::WaveColour() const {
  return viewModel_ ? QVariant(InkQColor(static_cast<InkColor>(viewModel_->WaveColorIndex()))) : QVariant();
}

// Emits nothing itself; the ring follows once the view model reports PenColorIndex to
// OnColoursVmChanged.
void PresentTab::OnPenColourChosen(const QVariant& colour) const {
  if (viewModel_) viewModel_->SetPenColorIndex(ChosenIndex(colour));
}

void PresentTab::OnWaveColourChosen(const QVariant& colour) const {
  if (viewModel_) viewModel_->SetWaveColorIndex(ChosenIndex(colour));
}

int PresentTab::OnAddSavedTextClick() const {
  if (!viewModel_) return -1;
  const std::shared_ptr<SavedTextRow> row = viewModel_->AddText();
  // Row numbers start at 1 and slots at 0, so row 1 gives slot 0; with no row to add the result is
  // -1.
  return row ? row->Number() - 1 : -1;
}

void PresentTab::OnRestartTextsClick() const {
  if (viewModel_) viewModel_->RestartTexts();
}

void PresentTab::OnClickWaveClick() const {
  if (viewModel_) viewModel_->ScreenInkRequested.Raise(ScreenInkCommand::ClickWave);
}

void PresentTab::OnWhiteboardClick() const {
  if (viewModel_) viewModel_->ScreenInkRequested.Raise(ScreenInkCommand::Whiteboard);
}

void PresentTab::OnDrawClick() const {
  if (viewModel_) viewModel_->ScreenInkRequested.Raise(ScreenInkCommand::Draw);
}

}  // namespace pelmorant
