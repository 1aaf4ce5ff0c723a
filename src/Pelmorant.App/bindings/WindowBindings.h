#pragma once

#include <QObject>

#include "model/core/BindValue.h"

namespace pelmorant {

class BoundObject;

// The binding set of one window: its two data roots, `ViewModel` and `Chooser`, as QML reads
// them. A root set from C++ shows in QML from the next full update on (null until then, so the
// markup's fallbacks hold); QML writes reach the view models only after the first full update
// has ended. The window asks for a full update after it sets a root, and its first activation
// runs one when none has run yet.
class WindowBindings : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* ViewModel READ ViewModel NOTIFY RootsChanged)
  Q_PROPERTY(QObject* Chooser READ Chooser NOTIFY RootsChanged)

 public:
  explicit WindowBindings(QObject* parent = nullptr);

  void SetViewModel(BindObject viewModel);
  void SetChooser(BindObject chooser);
  // Reads every member of both roots, nested objects and lists included.
  void Update();
  void WindowActivated();

  QObject* ViewModel() const;
  QObject* Chooser() const;

 Q_SIGNALS:
  void RootsChanged();

 private:
  static QObject* Shown(BoundObject* root);

  bool initialized_ = false;
  BoundObject* viewModel_;
  BoundObject* chooser_;
  bool shown_ = false;
};

}  // namespace pelmorant
