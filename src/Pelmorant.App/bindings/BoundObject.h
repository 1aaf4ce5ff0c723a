#pragma once

#include <QQmlPropertyMap>
#include <QString>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "model/core/BindableMembers.h"

namespace pelmorant {

// One view model (or item, or nested object) as a QML object: its bindable members become the
// map's properties. A full update reads every member; a change notice re-reads the member it
// names ("" re-reads every one-way and two-way member, never a one-time one; a name the type does
// not list reads nothing) and raises notified for every notice, so that controls whose shown value
// the map cannot change (a value written back and refused) put themselves back. A nested object is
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

 Q_SIGNALS:
  void notified(const QString& name);

 protected:
  QVariant updateValue(const QString& key, const QVariant& input) override;

 private:
  enum class Pass { Full, Change };

  void OnNotice(std::string_view name);
  void ReadChanging();
  void Read(std::size_t index, Pass pass);
  QVariant Shown(std::size_t index, const BindValue& value, Pass pass);
  QVariant ShownObject(std::size_t index, const BindObject& object, Pass pass);
  QVariant ShownList(std::size_t index, const BindList& list);
  void Unlisten();

  BindObject source_;
  const std::vector<QString>* names_ = nullptr;
  std::vector<QObject*> nested_;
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
