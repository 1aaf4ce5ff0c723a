#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <vector>

#include "model/core/ObservableList.h"

namespace pelmorant {

class BoundObject;

// An observable list as a QML list model with one role, "item": for an item that lists its
// bindable members, a row object (a BoundObject updated in full when the row is made, owned by
// the model); for any other item, its value. A removed row, and every row of a reset, stops
// listening to its item at once.
class BoundListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int ItemRole = Qt::UserRole + 1;

  explicit BoundListModel(QObject* parent = nullptr);
  ~BoundListModel() override;

  // Shows `list` from now on (all rows made again); null shows no rows.
  void SetSource(BindList list);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  void OnListChanged(const ListChange& change);
  BoundObject* MakeRow(std::size_t index);
  void Release(BoundObject* row);
  void MakeAllRows();
  void ReleaseAllRows();
  void Unlisten();

  BindList source_;
  std::vector<BoundObject*> rows_;
  SubscriptionToken subscription_ = 0;
};

}  // namespace pelmorant
