// The saved texts of the main view model (the ten slots the text hotkeys paste, and the next one
// in turn) and the state of the Text tab: the rewrite hotkey, the text model and the rewrite
// presets.
#include <memory>

#include "model/rewrite/TextRewriter.h"
#include "model/settings/SavedTextSettings.h"
#include "model/text/LineEndings.h"
#include "viewmodels/main/HotkeySentence.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

constexpr std::string_view kRewriteWhat = "copies the text selected in any app and opens Rewrite with AI.";
constexpr std::string_view kNextTextWhat = "pastes the next text into the app you are in.";

// Relies on the slot actions standing in a row in HotkeyAction, in slot order: number 1 gives
// Text1 itself, number 3 the value two after it.
HotkeyAction SlotAction(std::int32_t number) {
  return static_cast<HotkeyAction>(static_cast<std::int32_t>(HotkeyAction::Text1) + number - 1);
}

}  // namespace

// Rows are added in number order, so the row with number n sits at index n - 1; TakeText and
// NextTextNotPasted count on that. weak_from_this() is empty until a shared_ptr owns the view
// model, so a call from the constructor would give the rows a callback that does nothing.
void MainViewModel::MakeSavedTextRows() {
  // A row the window still holds after the view model went edits nothing more.
  const auto edited = [weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->OnTextEdited();
  };
  for (std::int32_t number = 1; number <= static_cast<std::int32_t>(SavedTextSettings::kSlots); ++number) {
    savedTexts_->Add(std::make_shared<SavedTextRow>(number, edited));
  }
}

const std::shared_ptr<MainViewModel::SavedTextList>& MainViewModel::SavedTexts() const {
  CheckThread("SavedTexts");
  return savedTexts_;
}

bool MainViewModel::CanAddText() const {
  CheckThread("CanAddText");
  for (const std::shared_ptr<SavedTextRow>& row : savedTexts_->Items()) {
    if (!row->IsShown()) return true;
  }
  return false;
}

// Shows the first hidden row instead of making a new one, so the list keeps its length. With Texts
// 1 and 3 shown, it returns the row of Text 2. The result is null when every row is already shown.
std::shared_ptr<SavedTextRow> MainViewModel::AddText() {
  CheckThread("AddText");
  for (const std::shared_ptr<SavedTextRow>& row : savedTexts_->Items()) {
    if (row->IsShown()) continue;
    row->SetShown(true);
    Notify("CanAddText");
    return row;
  }
  return nullptr;
}

void MainViewModel::InitializeTexts() {
  CheckThread("InitializeTexts");
  // Missing preferences or texts fall back to the defaults, and Valid() runs on either before the
  // rows index into the list.
  const SavedTextSettings texts = (preferences_ && preferences_->Texts ? *preferences_->Texts : SavedTextSettings{}).Valid();
  for (const std::shared_ptr<SavedTextRow>& row : savedTexts_->Items()) {
    row->LoadText(texts.Texts->at(static_cast<std::size_t>(row->Number() - 1)));
    // An empty slot starts hidden, so a row that was added but left empty is gone after the next
    // load.
    row->SetShown(!row->Text().empty());
  }
  Notify("CanAddText");
  RefreshNextText();
}

// Saves the whole list in row order, with empty texts kept as empty strings so that each later
// text keeps its number. The other preferences are carried over by copying them first. Without
// preferences nothing is saved, but the next mark is still renewed, since an edit can fill or
// empty the slot it stands on.
void MainViewModel::OnTextEdited() {
  CheckThread("OnTextEdited");
  if (preferences_) {
    auto texts = std::make_shared<std::vector<std::string>>();
    for (const std::shared_ptr<SavedTextRow>& row : savedTexts_->Items()) texts->push_back(row->Text());
    AppPreferences next = *preferences_;
    next.Texts = SavedTextSettings{std::move(texts)};
    SavePreferences(std::move(next));
  }
  RefreshNextText();
}

// Takes one slot by its number and leaves the turn of TakeNextText where it was. A number outside
// 1 to kSlots gives nothing and logs nothing; an empty slot gives nothing and logs it.
std::optional<std::string> MainViewModel::TakeText(std::int32_t number) {
  CheckThread("TakeText");
  if (number < 1 || number > static_cast<std::int32_t>(SavedTextSettings::kSlots)) return std::nullopt;
  const std::string& text = savedTexts_->Items()[static_cast<std::size_t>(number - 1)]->Text();
  if (text.empty()) {
    Log("Text " + std::to_string(number) + " is empty: nothing pasted.");
    return std::nullopt;
  }
  return LineEndingsToLf(text);
}

// Searches from nextText_ onwards without wrapping round. After the last slot was taken, nextText_
// equals the row count, the loop does not run and the result is empty until RestartTexts sets it
// to 0.
std::optional<std::size_t> MainViewModel::NextTextIndex() const {
  const auto& rows = savedTexts_->Items();
  for (std::size_t i = nextText_; i < rows.size(); ++i) {
    if (!rows[i]->Text().empty()) return i;
  }
  return std::nullopt;
}

// Moves the turn on before the paste has happened; NextTextNotPasted takes it back when the paste
// fails. With texts in slots 1 and 4 and nextText_ at 1, the index found is 3, nextText_ becomes 4
// and Text 4 is returned.
std::optional<MainViewModel::TakenText> MainViewModel::TakeNextText() {
  CheckThread("TakeNextText");
  const std::optional<std::size_t> index = NextTextIndex();
  if (!index) {
    Log("Next text: nothing left to paste (Restart begins again at Text 1).");
    return std::nullopt;
  }
  nextText_ = *index + 1;
  RefreshNextText();
  const SavedTextRow& row = *savedTexts_->Items()[*index];
  return TakenText{row.Number(), LineEndingsToLf(row.Text())};
}

// Puts the turn back on a text that TakeNextText handed out. After Text 4 was taken, nextText_ is
// 4, so number 4 (index 3) sets it to 3 and Text 4 comes next again. An index at or beyond
// nextText_ is ignored: after a restart nextText_ is 0, and a late report must not move the turn
// forward.
void MainViewModel::NextTextNotPasted(std::int32_t number) {
  CheckThread("NextTextNotPasted");
  const std::int32_t index = number - 1;
  if (index < 0 || index >= static_cast<std::int32_t>(SavedTextSettings::kSlots) ||
      static_cast<std::size_t>(index) >= nextText_) {
    return;
  }
  nextText_ = static_cast<std::size_t>(index);
  RefreshNextText();
}

void MainViewModel::RefreshNextText() {
  CheckThread("RefreshNextText");
  const std::optional<std::size_t> next = NextTextIndex();
  const auto& rows = savedTexts_->Items();
  // An empty optional equals no index, so with nothing left to paste every row loses its mark.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i]->SetNext(next == i);
  Notify("NextTextStatus");
}

void MainViewModel::RestartTexts() {
  CheckThread("RestartTexts");
  nextText_ = 0;
  RefreshNextText();
}

std::string MainViewModel::NextTextStatus() const {
  CheckThread("NextTextStatus");
  // The index counts from 0 and the shown number from 1. Without a next text, the loop below tells
  // a finished list from one that has no texts at all.
  if (const std::optional<std::size_t> next = NextTextIndex()) return "Next: Text " + std::to_string(*next + 1);
  for (const std::shared_ptr<SavedTextRow>& row : savedTexts_->Items()) {
    if (!row->Text().empty()) return "All pasted. Restart to begin again at Text 1.";
  }
  return "No texts yet: press Add text.";
}

// The rows hold their key text as a copy, so this has to run after each change of the hotkeys; the
// next-text sentence is built on demand and only needs announcing.
void MainViewModel::RefreshTextHotkeys() {
  CheckThread("RefreshTextHotkeys");
  for (const std::shared_ptr<SavedTextRow>& row : savedTexts_->Items()) {
    const Hotkey hotkey = hotkeys_.Get(SlotAction(row->Number()));
    row->SetKeys(hotkey.IsEmpty() ? std::string("Off") : hotkey.Describe());
  }
  Notify("NextTextHotkeyText");
}

std::string MainViewModel::RewriteHotkeyText() const {
  CheckThread("RewriteHotkeyText");
  return HotkeySentence(hotkeys_, HotkeyAction::RewriteText, kRewriteWhat);
}

std::string MainViewModel::NextTextHotkeyText() const {
  CheckThread("NextTextHotkeyText");
  return HotkeySentence(hotkeys_, HotkeyAction::NextText, kNextTextWhat);
}

// The order of textShortcuts_ matters: the rewrite row is at 0 and the grab-text row at 1, and
// at() throws if the row is not there yet.
const std::shared_ptr<ShortcutRow>& MainViewModel::RewriteShortcut() const {
  CheckThread("RewriteShortcut");
  return textShortcuts_->Items().at(0);
}

const std::shared_ptr<ShortcutRow>& MainViewModel::GrabTextShortcut() const {
  CheckThread("GrabTextShortcut");
  return textShortcuts_->Items().at(1);
}

RewriteSettings MainViewModel::Rewrite() const {
  CheckThread("Rewrite");
  return (preferences_ && preferences_->Rewrite ? *preferences_->Rewrite : RewriteSettings{}).Valid();
}

// Returns false without preferences, when there is nothing to save into. Otherwise the settings
// pass through Valid() before they are stored, as they do when Rewrite() reads them.
bool MainViewModel::SaveRewrite(const RewriteSettings& settings) {
  CheckThread("SaveRewrite");
  if (!preferences_) return false;
  AppPreferences next = *preferences_;
  next.Rewrite = settings.Valid();
  SavePreferences(std::move(next));
  return true;
}

// Empty until SetRewriteBlocked has given a callback. A block's message comes before the model's
// name, which is asked for only when rewriting can run.
std::string MainViewModel::RewriteModelText() const {
  CheckThread("RewriteModelText");
  if (!rewriteBlocked_) return {};
  if (const RewriteBlock block = rewriteBlocked_(); block != RewriteBlock::None) {
    return TextRewriter::Message(block).value_or(std::string());
  }
  const std::optional<std::string> name = textModelName_ ? textModelName_() : std::nullopt;
  if (!name) return "Uses the text model on this computer: your text never leaves it.";
  return "Uses " + *name + ", on this computer: your text never leaves it.";
}

bool MainViewModel::RewriteNeedsModel() const {
  CheckThread("RewriteNeedsModel");
  return rewriteBlocked_ && rewriteBlocked_() == RewriteBlock::NeedsModel;
}

// Both values are asked from the callbacks at each read and not kept here, so bound views learn of
// a change only through this call.
void MainViewModel::RefreshTextTab() {
  CheckThread("RefreshTextTab");
  Notify({"RewriteModelText", "RewriteNeedsModel"});
}

void MainViewModel::SetRewriteBlocked(std::function<RewriteBlock()> blocked) {
  CheckThread("SetRewriteBlocked");
  rewriteBlocked_ = std::move(blocked);
}

void MainViewModel::SetTextModelName(std::function<std::optional<std::string>()> name) {
  CheckThread("SetTextModelName");
  textModelName_ = std::move(name);
}

}  // namespace pelmorant
