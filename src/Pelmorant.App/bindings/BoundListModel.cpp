#include "Pelmorant.App/bindings/BoundListModel.h"

#include <QQmlEngine>

#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/bindings/BoundValues.h"
#include "Pelmorant.App/bindings/UiThreadHandler.h"

namespace pelmorant {

BoundListModel::BoundListModel(QObject* parent) : QAbstractListModel(parent) {}

BoundListModel::~BoundListModel() { Unlisten(); }

void BoundListModel::Unlisten() {
  if (subscription_ != 0) source_->UnsubscribeListChanged(subscription_);
  subscription_ = 0;
}

void BoundListModel::SetSource(BindList list) {
  if (list == source_) return;
  beginResetModel();
  Unlisten();
  ReleaseAllRows();
  source_ = std::move(list);
  if (source_) {
    subscription_ = source_->SubscribeListChanged(
        UiThreadHandler(this, [](BoundListModel& self, const ListChange& change) { self.OnListChanged(change); }));
  }
  MakeAllRows();
  endResetModel();
}

BoundObject* BoundListModel::MakeRow(std::size_t index) {
  const BindValue item = source_->ItemAt(index);
  const auto* object = std::get_if<BindObject>(&item);
  if (!object) return nullptr;
  auto* row = new BoundObject(this);
  QQmlEngine::setObjectOwnership(row, QQmlEngine::CppOwnership);
  row->SetSource(*object);
  row->Update();
  return row;
}

void BoundListModel::Release(BoundObject* row) {
  if (!row) return;
  row->SetSource({});
  // QML may still read the row while its delegate goes away: it is deleted by the event loop.
  row->deleteLater();
}

void BoundListModel::MakeAllRows() {
  const std::size_t count = source_ ? source_->Count() : 0;
  for (std::size_t index = 0; index < count; ++index) rows_.push_back(MakeRow(index));
}

void BoundListModel::ReleaseAllRows() {
  for (BoundObject* row : rows_) Release(row);
  rows_.clear();
}

void BoundListModel::OnListChanged(const ListChange& change) {
  const int from = static_cast<int>(change.Index);
  const auto at = rows_.begin() + static_cast<std::ptrdiff_t>(change.Index);
  switch (change.Kind) {
    case ListChangeKind::Insert:
      beginInsertRows({}, from, from);
      rows_.insert(at, MakeRow(change.Index));
      endInsertRows();
      break;
    case ListChangeKind::Remove:
      beginRemoveRows({}, from, from);
      Release(*at);
      rows_.erase(at);
      endRemoveRows();
      break;
    case ListChangeKind::Move: {
      const int to = static_cast<int>(change.ToIndex);
      beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
      BoundObject* row = *at;
      rows_.erase(at);
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(change.ToIndex), row);
      endMoveRows();
      break;
    }
    case ListChangeKind::Replace:
      // One row's new item, announced as that row's change so that views keep their current row.
      Release(*at);
      *at = MakeRow(change.Index);
      emit dataChanged(index(from), index(from), {ItemRole});
      break;
    case ListChangeKind::Reset:
      beginResetModel();
      ReleaseAllRows();
      MakeAllRows();
      endResetModel();
      break;
  }
}

int BoundListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant BoundListModel::data(const QModelIndex& index, int role) const {
  if (role != ItemRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (BoundObject* object = rows_[row]) return QVariant::fromValue<QObject*>(object);
  return ToVariant(source_->ItemAt(row));
}

QHash<int, QByteArray> BoundListModel::roleNames() const { return {{ItemRole, "item"}}; }

}  // namespace pelmorant
