#pragma once

#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "model/core/CallbackList.h"
#include "model/core/ThreadAffinity.h"
#include "model/core/ValueEquals.h"

namespace pelmorant {

class Observable;

struct PropertyChangedEventArgs {
  std::string_view PropertyName;
};

using PropertyChangedHandler = void(Observable& sender, const PropertyChangedEventArgs& args);

// The base of everything the user interface binds to: a property-changed event and the
// Notify/Set helpers. Notify and Set catch nothing: a failing callback stops that event. An
// observable belongs to one thread (ThreadAffinity): its properties change and its event is
// raised only there.
class Observable {
 public:
  Observable() = default;
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;
  virtual ~Observable() = default;

  // PropertyChanged: any thread may subscribe or unsubscribe at any time.
  SubscriptionToken SubscribePropertyChanged(std::function<PropertyChangedHandler> callback) {
    return propertyChanged_.Add(std::move(callback));
  }
  void UnsubscribePropertyChanged(SubscriptionToken token) { propertyChanged_.Remove(token); }

  // Hands the object over to the calling thread: from now on it belongs there.
  void BindToCurrentThread() { thread_.BindToCurrentThread(); }

 protected:
  // Throws std::logic_error naming `member` when called on a thread the object does not belong to.
  void CheckThread(std::string_view member) const { thread_.Check(member); }

  // Raises PropertyChanged once with `name`, synchronously, in subscription order; on another
  // thread than the object's it throws std::logic_error naming the property.
  void Notify(std::string_view name);
  // One event per name, in order; the callbacks are read afresh before each name.
  void Notify(std::initializer_list<std::string_view> names);

  // Stores `value` into `field` and notifies `name` when they differ (ValueEquals); returns
  // whether it did.
  template <typename T, typename U>
  bool Set(T& field, U&& value, std::string_view name) {
    CheckThread(name);
    if (ValueEquals(field, static_cast<const T&>(value))) return false;
    field = std::forward<U>(value);
    Notify(name);
    return true;
  }

 private:
  CallbackList<PropertyChangedHandler> propertyChanged_;
  ThreadAffinity thread_;
};

}  // namespace pelmorant
