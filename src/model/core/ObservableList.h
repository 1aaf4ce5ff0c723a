#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/core/BindValue.h"
#include "model/core/CallbackList.h"
#include "model/core/ThreadAffinity.h"

namespace pelmorant {

enum class ListChangeKind { Insert, Remove, Move, Reset, Replace };

// One change of an observable list: an item inserted at Index, removed from Index, moved from
// Index to ToIndex (the index it has after the move), replaced at Index by another, or every
// item replaced (Reset).
struct ListChange {
  ListChangeKind Kind = ListChangeKind::Reset;
  std::size_t Index = 0;
  std::size_t ToIndex = 0;
};

using ListChangedHandler = void(const ListChange& change);

// What a window needs of any observable list: its items as bindable values and its change
// notices. A list belongs to one thread (ThreadAffinity): it changes and notifies only there.
class ObservableListBase {
 public:
  ObservableListBase() = default;
  ObservableListBase(const ObservableListBase&) = delete;
  ObservableListBase& operator=(const ObservableListBase&) = delete;
  virtual ~ObservableListBase() = default;

  virtual std::size_t Count() const = 0;
  // Throws std::out_of_range for an index at or past Count().
  virtual BindValue ItemAt(std::size_t index) const = 0;

  // ListChanged: any thread may subscribe or unsubscribe at any time.
  SubscriptionToken SubscribeListChanged(std::function<ListChangedHandler> callback) {
    return listChanged_.Add(std::move(callback));
  }
  void UnsubscribeListChanged(SubscriptionToken token) { listChanged_.Remove(token); }

  // Hands the list over to the calling thread: from now on it belongs there.
  void BindToCurrentThread() { thread_.BindToCurrentThread(); }

 protected:
  void CheckThread(std::string_view member) const { thread_.Check(member); }
  // Raises ListChanged synchronously, in subscription order.
  void Notify(const ListChange& change);

 private:
  CallbackList<ListChangedHandler> listChanged_;
  ThreadAffinity thread_;
};

// A list a window shows as rows: every change notifies the one change it made. The window binds
// it once; its owner changes it and never replaces it.
template <typename T>
class ObservableList : public ObservableListBase {
 public:
  std::size_t Count() const override { return items_.size(); }
  BindValue ItemAt(std::size_t index) const override { return ToBindValue(items_.at(index)); }
  const std::vector<T>& Items() const { return items_; }

  void Insert(std::size_t index, T item) {
    CheckThread("Insert");
    if (index > items_.size()) throw std::out_of_range("index");
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    Notify({ListChangeKind::Insert, index, index});
  }
  void Add(T item) { Insert(items_.size(), std::move(item)); }

  void RemoveAt(std::size_t index) {
    CheckThread("RemoveAt");
    if (index >= items_.size()) throw std::out_of_range("index");
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    Notify({ListChangeKind::Remove, index, index});
  }

  // Puts `item` in the place of the item at `index`; the other items stay where they are.
  void Replace(std::size_t index, T item) {
    CheckThread("Replace");
    if (index >= items_.size()) throw std::out_of_range("index");
    items_[index] = std::move(item);
    Notify({ListChangeKind::Replace, index, index});
  }

  // Moves the item at `from` so that it stands at `to` afterwards.
  void Move(std::size_t from, std::size_t to) {
    CheckThread("Move");
    if (from >= items_.size()) throw std::out_of_range("from");
    if (to >= items_.size()) throw std::out_of_range("to");
    if (from == to) return;
    T item = std::move(items_[from]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(from));
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
    Notify({ListChangeKind::Move, from, to});
  }

  // Makes the list hold `rows` in their order with the fewest notices, matching items by
  // `key` (a member or a function of the item, of the pointee for shared pointers, which must not
  // be null): an item whose key is gone is removed, a new key is inserted, an item in another
  // place is moved, and one that differs from its row (by value) is replaced; equal items stay
  // untouched and announce nothing.
  template <typename Key>
  void Assign(std::vector<T> rows, Key key) {
    CheckThread("Assign");
    const auto keyOf = [&key](const T& item) { return std::invoke(key, ValueOf(item)); };
    for (std::size_t index = items_.size(); index-- > 0;) {
      const auto itemKey = keyOf(items_[index]);
      const bool kept = std::any_of(rows.begin(), rows.end(), [&](const T& row) { return keyOf(row) == itemKey; });
      if (!kept) RemoveAt(index);
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
      const auto rowKey = keyOf(rows[index]);
      std::size_t found = index;
      while (found < items_.size() && !(keyOf(items_[found]) == rowKey)) ++found;
      if (found == items_.size()) {
        Insert(index, std::move(rows[index]));
        continue;
      }
      Move(found, index);
      if (!(ValueOf(items_[index]) == ValueOf(rows[index]))) Replace(index, std::move(rows[index]));
    }
  }

  // Replaces every item at once.
  void Reset(std::vector<T> items) {
    CheckThread("Reset");
    items_ = std::move(items);
    Notify({ListChangeKind::Reset, 0, 0});
  }
  void Clear() { Reset({}); }

 private:
  static const auto& ValueOf(const T& item) {
    if constexpr (detail::IsSharedPtr<T>::value) {
      return *item;
    } else {
      return item;
    }
  }

  std::vector<T> items_;
};

}  // namespace pelmorant
