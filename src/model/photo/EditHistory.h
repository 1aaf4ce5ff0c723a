#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pelmorant {

// The undo and redo list of one open picture: immutable states with the current one at the
// index, the saved one at the saved index (-1 once it was thrown away), and a one-step
// take-back of the last push. `Equal` tells a push that changes nothing.
template <typename T, typename Equal = std::equal_to<T>>
class EditHistory {
 public:
  // Only the initial state, current; savedIndex -1 counts it unsaved (a picture with no file).
  explicit EditHistory(T initial, std::ptrdiff_t savedIndex = 0, Equal equal = Equal())
      : savedIndex_(savedIndex), equal_(std::move(equal)) {
    states_.push_back(std::move(initial));
  }

  const T& Current() const { return states_[static_cast<std::size_t>(index_)]; }
  bool CanUndo() const { return index_ > 0; }
  bool CanRedo() const { return index_ < static_cast<std::ptrdiff_t>(states_.size()) - 1; }
  bool IsSaved() const { return index_ == savedIndex_; }

  // The states and the current index, for inspection.
  const std::vector<T>& States() const { return states_; }
  std::ptrdiff_t Index() const { return index_; }
  std::ptrdiff_t SavedIndex() const { return savedIndex_; }

  // Makes the state current after the current one, dropping the redo states (and the saved mark
  // when it was among them). False, changing nothing, when it equals the current state.
  bool Push(T state) {
    if (equal_(state, Current())) return false;
    const auto tail = states_.begin() + index_ + 1;
    takeBack_ =
        TakeBack{std::vector<T>(std::make_move_iterator(tail), std::make_move_iterator(states_.end())), savedIndex_};
    states_.erase(tail, states_.end());
    if (savedIndex_ > index_) savedIndex_ = -1;
    states_.push_back(std::move(state));
    ++index_;
    return true;
  }

  // Leaves the history exactly as it was before the last push, redo states and saved mark
  // included. False when there is nothing to take back (after an undo, redo or save too).
  bool Retract() {
    if (!takeBack_) return false;
    TakeBack takeBack = std::move(*takeBack_);
    takeBack_.reset();
    states_.pop_back();
    --index_;
    for (T& state : takeBack.RedoTail) states_.push_back(std::move(state));
    savedIndex_ = takeBack.SavedIndex;
    return true;
  }

  bool Undo() {
    if (!CanUndo()) return false;
    takeBack_.reset();
    --index_;
    return true;
  }

  bool Redo() {
    if (!CanRedo()) return false;
    takeBack_.reset();
    ++index_;
    return true;
  }

  // The current state becomes the saved one.
  void MarkSaved() {
    takeBack_.reset();
    savedIndex_ = index_;
  }

 private:
  struct TakeBack {
    std::vector<T> RedoTail;
    std::ptrdiff_t SavedIndex;
  };

  std::vector<T> states_;
  std::ptrdiff_t index_ = 0;
  std::ptrdiff_t savedIndex_;
  std::optional<TakeBack> takeBack_;
  Equal equal_;
};

// Equality of the objects two pointers point at (two nulls are equal): states are held by
// pointer and compared by their own equality.
struct PointeeEquals {
  template <typename P>
  bool operator()(const P& a, const P& b) const {
    return a == b || (a && b && *a == *b);
  }
};

}  // namespace pelmorant
