#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include "platform/desktop/DesktopAppearance.h"

namespace pelmorant {

// The desktop's look as the settings portal serves it (see MakePortalAppearance).
class PortalAppearance final : public QObject, public DesktopAppearance {
  Q_OBJECT

 public:
  PortalAppearance();
  ~PortalAppearance() override;

  DesktopLook Current() const override { return look_; }
  void SetChangeHandler(ChangeHandler handler) override { changed_ = std::move(handler); }

 private slots:
  void OnSettingChanged(const QString& space, const QString& key, const QDBusVariant& value);

 private:
  QVariant ReadSetting(const QString& space, const QString& key) const;
  // Takes one setting into the look; whether it was one of ours.
  bool Take(const QString& space, const QString& key, const QVariant& value);

  QDBusConnection bus_;
  DesktopLook look_;
  ChangeHandler changed_;
};

}  // namespace pelmorant
