#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/core/Observable.h"

namespace pelmorant {

class BindMemberList;

// One of the ten saved-text slots: its number, its text (cut to the saved-text limit), the text
// of its hotkey ("Off" without one), whether the list shows it and whether the next-text hotkey
// pastes it now. An edit that changes the text calls `edited`. UI thread.
class SavedTextRow final : public Observable {
 public:
  SavedTextRow(std::int32_t number, std::function<void()> edited) : number_(number), edited_(std::move(edited)) {}

  static const BindMemberList& BindableMembers();

  std::int32_t Number() const { return number_; }
  std::string Title() const { return "Text " + std::to_string(number_); }
  const std::string& Text() const { return text_; }
  const std::string& Keys() const { return keys_; }
  bool IsShown() const { return shown_; }
  bool IsNext() const { return next_; }

  // The user's edit: cut, and when it differs announced and reported as edited.
  void SetText(std::string text);
  // The stored text at start-up, announced but not reported as edited.
  void LoadText(std::string text);
  void SetKeys(std::string keys) { Set(keys_, std::move(keys), "Keys"); }
  void SetShown(bool shown) { Set(shown_, shown, "IsShown"); }
  void SetNext(bool next) { Set(next_, next, "IsNext"); }

 private:
  const std::int32_t number_;
  const std::function<void()> edited_;
  std::string text_;
  std::string keys_;
  bool shown_ = false;
  bool next_ = false;
};

}  // namespace pelmorant
