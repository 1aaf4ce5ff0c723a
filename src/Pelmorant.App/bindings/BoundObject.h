#pragma once

#include <QQmlPropertyMap>
#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/core/BindableMembers.h"

namespace pelmorant {

// What QML hears of one member's notices: notified() after every notice that names the member, and
// after every notice of all members ("" and a full update).
class BoundNotifier : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 Q_SIGNALS:
  void notified();
};

// One view model (or item, or nested object) as a QML object: its bindable members become the
// map's properties. A full update reads every member; a change notice re-reads the member it
// names ("" re-reads every one-way and two-way member, never a one-time one; a name the type does
// not list reads nothing) and raises the notifier of that name (or every notifier for ""), so that
// controls whose shown value the map cannot change (a value written back and refused) put
// themselves back. Each notice reaches only the handlers of its member: a view model that changes
// one member every frame runs no other control's handler. A nested object is
// a child BoundObject and a list a child BoundListModel, re-pointed when the member holds another
// one; a null member is null. QML writes reach the setter of a two-way member only after the first
// full update of the binding set, and the property then holds the getter's value.
class BoundObject : public QQmlPropertyMap {
  Q_OBJECT

 public:
  // `initialized`: the flag of the binding set this object belongs to, true from the end of its
  // first full update; null for an object that is its own binding set (a list row).
  explicit BoundObject(QObject* parent = nullptr, const bool* initialized = nullptr);
  ~BoundObject() override;

  // Listens to `source` from now on (and no longer to the previous one); reads nothing.
  void SetSource(BindObject source);
  const BindObject& Source() const { return source_; }

  // Reads every member, one-time ones included, and nested objects and lists in full.
  void Update();

  // The notifier of the member `name` (any name, listed or not), made on the first request and
  // kept while this object lives, whatever source it shows.
  Q_INVOKABLE QObject* notifier(const QString& name);

 protected:
  QVariant updateValue(const QString& key, const QVariant& input) override;

 private:
  enum class Pass { Full, Change };

  // Hashes a member's name as a string or a view of one, so that a notice finds its notifier
  // without a copy of the name.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };

  void OnNotice(std::string_view name);
  void NotifyAll();
  void ReadChanging();
  void Read(std::size_t index, Pass pass);
  QVariant Shown(std::size_t index, const BindValue& value, Pass pass);
  QVariant ShownObject(std::size_t index, const BindObject& object, Pass pass);
  QVariant ShownList(std::size_t index, const BindList& list);
  void Unlisten();

  BindObject source_;
  const std::vector<QString>* names_ = nullptr;
  std::vector<QObject*> nested_;
  // In the order they were made, and by name; never removed before this object is gone.
  std::vector<BoundNotifier*> notifiers_;
  std::unordered_map<std::string, BoundNotifier*, NameHash, std::equal_to<>> notifiersByName_;
  SubscriptionToken subscription_ = 0;
  bool ownInitialized_ = false;
  const bool* initialized_;
};

// The item behind a row object of a list or a nested object when it is a `Row` (told by its member
// list), else null.
template <typename Row>
std::shared_ptr<Row> BoundItemOf(const QObject* object) {
  const auto* bound = qobject_cast<const BoundObject*>(object);
  if (!bound || bound->Source().Members != &Row::BindableMembers()) return nullptr;
  return std::static_pointer_cast<Row>(bound->Source().Object);
}

}  // namespace pelmorant
