#include "platform/desktop/PortalAppearance.h"

#include <QDBusMessage>
#include <utility>

namespace pelmorant {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
const QString kA11yNamespace = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString kHighContrastKey = QStringLiteral("high-contrast");
// A portal that does not answer within this time counts as absent.
constexpr int kPortalTimeoutMilliseconds = 2000;
// The portal's "prefer dark" colour scheme.
constexpr unsigned kPreferDark = 1;

// The portal wraps a setting's value in one or two variants, by its version.
QVariant UnwrapPortalValue(QVariant value) {
  while (value.userType() == qMetaTypeId<QDBusVariant>()) value = qvariant_cast<QDBusVariant>(value).variant();
  return value;
}

}  // namespace

// A connection of its own reads the session bus's address as the environment gives it now.
PortalAppearance::PortalAppearance()
    : bus_(QDBusConnection::connectToBus(
          QDBusConnection::SessionBus,
          QStringLiteral("pelmorant-appearance-%1").arg(reinterpret_cast<quintptr>(this), 0, 16))) {
  if (!bus_.isConnected()) return;
  Take(kAppearanceNamespace, kColorSchemeKey, ReadSetting(kAppearanceNamespace, kColorSchemeKey));
  Take(kA11yNamespace, kHighContrastKey, ReadSetting(kA11yNamespace, kHighContrastKey));
  // The bus takes a subscription only after the connection's first exchange; it delivers the
  // portal's signal on this object's thread, the UI thread.
  bus_.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
               SLOT(OnSettingChanged(QString, QString, QDBusVariant)));
}

PortalAppearance::~PortalAppearance() { QDBusConnection::disconnectFromBus(bus_.name()); }

QVariant PortalAppearance::ReadSetting(const QString& space, const QString& key) const {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
  call << space << key;
  const QDBusMessage reply = bus_.call(call, QDBus::Block, kPortalTimeoutMilliseconds);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return UnwrapPortalValue(reply.arguments().front());
}

bool PortalAppearance::Take(const QString& space, const QString& key, const QVariant& value) {
  if (space == kAppearanceNamespace && key == kColorSchemeKey) {
    look_.Dark = value.toUInt() == kPreferDark;
    return true;
  }
  if (space == kA11yNamespace && key == kHighContrastKey) {
    look_.HighContrast = value.toBool();
    return true;
  }
  return false;
}

void PortalAppearance::OnSettingChanged(const QString& space, const QString& key, const QDBusVariant& value) {
  const DesktopLook before = look_;
  if (Take(space, key, UnwrapPortalValue(value.variant())) && look_ != before && changed_) changed_();
}

std::unique_ptr<DesktopAppearance> MakePortalAppearance() { return std::make_unique<PortalAppearance>(); }

}  // namespace pelmorant
