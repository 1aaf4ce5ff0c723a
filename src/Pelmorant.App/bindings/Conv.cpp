#include "Pelmorant.App/bindings/Conv.h"

#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QRegularExpression>
#include <stdexcept>

#include "Pelmorant.App/bindings/BoundValues.h"
#include "Pelmorant.App/bindings/PictureProvider.h"

namespace pelmorant {
namespace {

bool IsPresent(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return false;
  if (value.typeId() == QMetaType::QObjectStar) return value.value<QObject*>() != nullptr;
  return true;
}

QString TextOf(const QVariant& text) { return IsPresent(text) ? text.toString() : QString(); }

QVariant Member(QObject* object, const char* name) {
  const auto* map = qobject_cast<const QQmlPropertyMap*>(object);
  return map ? map->value(QString::fromLatin1(name)) : QVariant();
}

QString MemberName(const QVariant& value) {
  return value.canConvert<BoundEnum>() ? value.value<BoundEnum>().Name : QString();
}

// The first sentence end: a period followed by spaces and then by a character that is neither a
// lower-case letter nor white space.
const QRegularExpression& SentenceEnd() {
  static const QRegularExpression pattern(QStringLiteral("\\. +(?=[^\\p{Ll}\\s])"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

}  // namespace

Conv::Conv(PictureAddresses* pictures, QObject* parent) : QObject(parent), pictures_(pictures) {}

Conv* Conv::create(QQmlEngine* engine, QJSEngine*) {
  auto* provider = dynamic_cast<PictureProvider*>(engine->imageProvider(PictureProvider::kName));
  if (!provider) throw std::logic_error("Conv needs the picture provider: RegisterBindings adds it.");
  return new Conv(&provider->Addresses());
}

bool Conv::VisibleIf(const QVariant& text) const { return !TextOf(text).isEmpty(); }

bool Conv::IsSet(const QVariant& value) const { return IsPresent(value); }

bool Conv::VisibleFor(const QVariant& indicator, const QString& name) const { return MemberName(indicator) == name; }

double Conv::VolumeValue(const QVariant& volume) const { return IsPresent(volume) ? volume.toDouble() : 100.0; }

QString Conv::FullScreenText(bool fullScreen) const {
  return fullScreen ? QStringLiteral("Exit full screen") : QStringLiteral("Full screen");
}

QString Conv::PlayGlyph(bool playing) const { return QString(QChar(playing ? 0xE769 : 0xE768)); }

QString Conv::HotkeyButtonName(const QVariant& title, const QVariant& keys) const {
  return TextOf(title) + QStringLiteral(": ") + TextOf(keys);
}

QString Conv::ResetHotkeyName(const QVariant& title) const { return QStringLiteral("Reset ") + TextOf(title); }

QString Conv::RemoveAddOnName(const QVariant& name) const { return QStringLiteral("Remove ") + TextOf(name); }

QString Conv::LocateName(const QVariant& name) const { return QStringLiteral("Locate ") + TextOf(name); }

QString Conv::ShowName(const QVariant& title) const { return QStringLiteral("Show ") + TextOf(title); }

QString Conv::ActionName(const QVariant& action, const QVariant& name) const {
  return TextOf(action) + QLatin1Char(' ') + TextOf(name);
}

QString Conv::GuestAction(const QVariant& action, const QVariant& name) const { return ActionName(action, name); }

QString Conv::SavedTextName(const QVariant& title, const QVariant& keys, bool isNext) const {
  return TextOf(title) + QStringLiteral(", hotkey ") + TextOf(keys) + (isNext ? QStringLiteral(", next") : QString());
}

QString Conv::FootageDetail(QObject* footage) const {
  if (Member(footage, "IsMissing").toBool()) return QStringLiteral("Missing: the file has moved or been deleted");
  const QString kind = MemberName(Member(footage, "Kind")) == QStringLiteral("Video") ? QStringLiteral("Video")
                                                                                       : QStringLiteral("Sound");
  return kind + QStringLiteral(", ") + TextOf(Member(footage, "LengthText"));
}

bool Conv::SoundIconFor(QObject* footage) const {
  return footage && MemberName(Member(footage, "Kind")) == QStringLiteral("Sound") &&
         !Member(footage, "IsMissing").toBool();
}

QColor ArgbBrush(quint32 argb) { return QColor::fromRgba(static_cast<QRgb>(argb)); }

QColor Conv::RgbBrush(const QVariant& text) const {
  bool ok = false;
  const uint rgb = TextOf(text).mid(1).toUInt(&ok, 16);
  return ok ? ArgbBrush(0xFF000000u | (rgb & 0xFFFFFFu)) : QColor();
}

QString Conv::InfoTipLine(const QVariant& text) const {
  const QString all = TextOf(text);
  const QRegularExpressionMatch end = SentenceEnd().match(all);
  return end.hasMatch() ? all.left(end.capturedStart() + 1) : all;
}

QString Conv::InfoTipMore(const QVariant& text) const {
  const QString all = TextOf(text);
  const QRegularExpressionMatch end = SentenceEnd().match(all);
  return end.hasMatch() ? all.mid(end.capturedEnd()) : QString();
}

QString Conv::CommandKeyText(const QVariant& text) const { return TextOf(text); }

QVariant Conv::Picture(const QVariant& bytes) const {
  const BindBytes encoded = bytes.value<BindBytes>();
  if (!encoded || encoded->empty()) return QVariant::fromValue(nullptr);
  return pictures_->AddressOfEncoded(encoded);
}

QVariant Conv::ScreenPictureSource(QObject* picture) const {
  if (!picture) return QVariant::fromValue(nullptr);
  return pictures_->AddressOfPixels(Member(picture, "Bgra").value<BindBytes>(), Member(picture, "Width").toInt(),
                                    Member(picture, "Height").toInt());
}

}  // namespace pelmorant
