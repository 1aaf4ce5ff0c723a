#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/desktop/DesktopAppearance.h"
#include "support/ScopedEnvironment.h"
#include "support/SpawnedProgram.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

using testing::ScopedEnvironment;
using testing::SpawnedProgram;
using testing::TempFolder;

const QString kFakePortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFakePortalSettings = QStringLiteral("org.freedesktop.portal.Settings");

// The desktop's settings portal: answers Read for the settings it holds (a value in a variant in
// a variant, as the portal's first version does) and an error for the others.
class FakeSettingsPortal final : public QDBusVirtualObject {
 public:
  explicit FakeSettingsPortal(std::map<std::pair<QString, QString>, QVariant> settings)
      : settings_(std::move(settings)) {}

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kFakePortalSettings || message.member() != QLatin1String("Read")) return false;
    const auto key = std::make_pair(message.arguments().value(0).toString(), message.arguments().value(1).toString());
    std::lock_guard lock(mutex_);
    const auto found = settings_.find(key);
    if (found == settings_.end()) {
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                               QStringLiteral("Requested setting not found")));
    } else {
      const QVariant inner = QVariant::fromValue(QDBusVariant(found->second));
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<QString, QString>, QVariant> settings_;
};

// A private session bus; the portal, when a test brings one, answers from a thread of its own
// while the caller waits for it.
class PortalAppearanceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "pelmorant-appearance-tests";
    static char* argv[] = {name, nullptr};
    application_ = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete application_;
    application_ = nullptr;
  }

  PortalAppearanceTest() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(folder_.Path() / "bus")) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the session bus did not start");
    }
    thread_.start();
  }
  ~PortalAppearanceTest() override {
    if (portal_) {
      QDBusConnection(kPortalConnection).unregisterObject(kFakePortalPath);
      QDBusConnection::disconnectFromBus(kPortalConnection);
    }
    thread_.quit();
    thread_.wait();
  }

  void StartPortal(std::map<std::pair<QString, QString>, QVariant> settings) {
    portal_ = std::make_unique<FakeSettingsPortal>(std::move(settings));
    portal_->moveToThread(&thread_);
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(address_), kPortalConnection);
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(connection.registerVirtualObject(kFakePortalPath, portal_.get()));
  }
  static inline QCoreApplication* application_ = nullptr;
  static inline const QString kPortalConnection = QStringLiteral("fake-settings-portal");
  TempFolder folder_;
  std::string address_ = "unix:path=" + (folder_.Path() / "bus").string();
  SpawnedProgram bus_{"/usr/bin/dbus-daemon", {"--session", "--nofork", "--address=" + address_}};
  ScopedEnvironment environment_{{"DBUS_SESSION_BUS_ADDRESS", address_}};
  QThread thread_;
  std::unique_ptr<FakeSettingsPortal> portal_;
};

const QString kAppearanceSpace = QStringLiteral("org.freedesktop.appearance");
const QString kHighContrastSpace = QStringLiteral("org.gnome.desktop.a11y.interface");

TEST_F(PortalAppearanceTest, ReadsTheColourSchemeAndHighContrast) {
  StartPortal({{{kAppearanceSpace, QStringLiteral("color-scheme")}, QVariant::fromValue(1u)},
               {{kHighContrastSpace, QStringLiteral("high-contrast")}, true}});
  EXPECT_EQ(MakePortalAppearance()->Current(), (DesktopLook{true, true}));
}

TEST_F(PortalAppearanceTest, APortalWithoutTheSettingsOrNoPortalIsLightWithoutHighContrast) {
  EXPECT_EQ(MakePortalAppearance()->Current(), DesktopLook{});
  StartPortal({{{kAppearanceSpace, QStringLiteral("color-scheme")}, QVariant::fromValue(2u)}});
  EXPECT_EQ(MakePortalAppearance()->Current(), DesktopLook{});
  ScopedEnvironment noBus({{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}});
  EXPECT_EQ(MakePortalAppearance()->Current(), DesktopLook{});
}

}  // namespace
}  // namespace pelmorant
