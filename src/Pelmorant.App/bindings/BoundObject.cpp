#include "Pelmorant.App/bindings/BoundObject.h"

#include <QQmlEngine>
#include <unordered_map>

#include "Pelmorant.App/bindings/BoundListModel.h"
#include "Pelmorant.App/bindings/BoundValues.h"
#include "Pelmorant.App/bindings/UiThreadHandler.h"

namespace pelmorant {
namespace {

// The members' names as QML property names, made once per type (on the UI thread, like every
// use of the bridge).
const std::vector<QString>& NamesOf(const BindMemberList& members) {
  static std::unordered_map<const BindMemberList*, std::vector<QString>> names;
  auto [entry, made] = names.try_emplace(&members);
  if (made) {
    for (const BindMember& member : members.Members()) {
      entry->second.push_back(QString::fromUtf8(member.Name.data(), static_cast<qsizetype>(member.Name.size())));
    }
  }
  return entry->second;
}

// Children made by the bridge stay the bridge's: QML's collector must never delete them.
template <typename T>
T* MakeChild(QObject* parent, auto&&... args) {
  T* child = new T(parent, args...);
  QQmlEngine::setObjectOwnership(child, QQmlEngine::CppOwnership);
  return child;
}

}  // namespace

BoundObject::BoundObject(QObject* parent, const bool* initialized)
    : QQmlPropertyMap(this, parent), initialized_(initialized ? initialized : &ownInitialized_) {}

BoundObject::~BoundObject() { Unlisten(); }

void BoundObject::Unlisten() {
  if (subscription_ != 0) source_.Notifier->UnsubscribePropertyChanged(subscription_);
  subscription_ = 0;
}

void BoundObject::SetSource(BindObject source) {
  if (source == source_) return;
  Unlisten();
  if (source.Members != source_.Members) {
    // Another type: its members are other properties, and the old type's children serve none.
    for (QObject* child : nested_) {
      if (auto* object = qobject_cast<BoundObject*>(child)) object->SetSource({});
      if (auto* list = qobject_cast<BoundListModel*>(child)) list->SetSource(nullptr);
      if (child) child->deleteLater();
    }
    nested_.assign(source.Members ? source.Members->Members().size() : 0, nullptr);
    names_ = source.Members ? &NamesOf(*source.Members) : nullptr;
  }
  source_ = std::move(source);
  if (source_.Notifier) {
    subscription_ = source_.Notifier->SubscribePropertyChanged(
        UiThreadHandler(this, [](BoundObject& self, const Observable&, const PropertyChangedEventArgs& args) {
          self.OnNotice(args.PropertyName);
        }));
  }
}

void BoundObject::Update() {
  if (source_.Members) {
    for (std::size_t index = 0; index < nested_.size(); ++index) Read(index, Pass::Full);
  }
  ownInitialized_ = true;
  NotifyAll();
}

QObject* BoundObject::notifier(const QString& name) {
  auto [entry, made] = notifiersByName_.try_emplace(name.toStdString());
  if (made) {
    entry->second = MakeChild<BoundNotifier>(this);
    notifiers_.push_back(entry->second);
  }
  return entry->second;
}

void BoundObject::NotifyAll() {
  // A handler may ask for another notifier: only those made before this notice hear it.
  const std::size_t count = notifiers_.size();
  for (std::size_t index = 0; index < count; ++index) Q_EMIT notifiers_[index]->notified();
}

void BoundObject::ReadChanging() {
  const auto members = source_.Members->Members();
  for (std::size_t index = 0; index < members.size(); ++index) {
    if (members[index].Mode != BindMode::OneTime) Read(index, Pass::Change);
  }
}

void BoundObject::OnNotice(std::string_view name) {
  if (!source_.Members) return;
  if (name.empty()) {
    ReadChanging();
    NotifyAll();
    return;
  }
  if (const auto index = source_.Members->Find(name)) {
    if (source_.Members->Members()[*index].Mode != BindMode::OneTime) Read(*index, Pass::Change);
  }
  if (const auto found = notifiersByName_.find(name); found != notifiersByName_.end()) Q_EMIT found->second->notified();
}

void BoundObject::Read(std::size_t index, Pass pass) {
  const BindMember& member = source_.Members->Members()[index];
  insert((*names_)[index], Shown(index, member.Get(source_.Object.get()), pass));
}

QVariant BoundObject::Shown(std::size_t index, const BindValue& value, Pass pass) {
  if (const auto* object = std::get_if<BindObject>(&value)) return ShownObject(index, *object, pass);
  if (const auto* list = std::get_if<BindList>(&value)) return ShownList(index, *list);
  // A member that held an object or a list and now holds null stops its child listening.
  if (auto* object = qobject_cast<BoundObject*>(nested_[index])) object->SetSource({});
  if (auto* list = qobject_cast<BoundListModel*>(nested_[index])) list->SetSource(nullptr);
  return ToVariant(value);
}

QVariant BoundObject::ShownObject(std::size_t index, const BindObject& object, Pass pass) {
  auto* child = qobject_cast<BoundObject*>(nested_[index]);
  if (!child) nested_[index] = child = MakeChild<BoundObject>(this, initialized_);
  const bool another = !(child->Source() == object);
  child->SetSource(object);
  if (another || pass == Pass::Full) {
    child->Update();
  } else {
    child->OnNotice({});
  }
  return QVariant::fromValue<QObject*>(child);
}

QVariant BoundObject::ShownList(std::size_t index, const BindList& list) {
  auto* child = qobject_cast<BoundListModel*>(nested_[index]);
  if (!child) nested_[index] = child = MakeChild<BoundListModel>(this);
  child->SetSource(list);
  return QVariant::fromValue<QObject*>(child);
}

QVariant BoundObject::updateValue(const QString& key, const QVariant& input) {
  const auto index = source_.Members ? source_.Members->Find(key.toStdString()) : std::nullopt;
  if (!index || !*initialized_) return value(key);
  const BindMember& member = source_.Members->Members()[*index];
  if (member.Mode != BindMode::TwoWay) return value(key);
  if (const auto written = FromVariant(input)) member.Set(source_.Object.get(), *written);
  return Shown(*index, member.Get(source_.Object.get()), Pass::Change);
}

}  // namespace pelmorant
