#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace pelmorant {

class PictureAddresses;

// The colour of a 32-bit ARGB value: alpha in bits 24 to 31, then red, green and blue.
QColor ArgbBrush(quint32 argb);

// The conversion functions the windows' markup calls, as one QML singleton: pure functions of
// their arguments. Visibility results are bools (true: visible). A text argument may be null,
// which counts as empty. Objects are bound objects (an item row or a nested object).
class Conv : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit Conv(PictureAddresses* pictures, QObject* parent = nullptr);
  static Conv* create(QQmlEngine* engine, QJSEngine* scriptEngine);

  Q_INVOKABLE bool VisibleIf(const QVariant& text) const;
  Q_INVOKABLE bool VisibleIfTrue(bool value) const { return value; }
  Q_INVOKABLE bool CollapsedIfTrue(bool value) const { return !value; }
  Q_INVOKABLE bool VisibleIfSet(const QVariant& value) const { return IsSet(value); }
  Q_INVOKABLE bool CollapsedIfSet(const QVariant& value) const { return !IsSet(value); }
  Q_INVOKABLE bool IsSet(const QVariant& value) const;
  // The enumeration value's member name equals `name` exactly.
  Q_INVOKABLE bool VisibleFor(const QVariant& indicator, const QString& name) const;
  Q_INVOKABLE double Greyed(bool greyed) const { return greyed ? 0.35 : 1.0; }
  Q_INVOKABLE double VolumeValue(const QVariant& volume) const;
  Q_INVOKABLE QString FullScreenText(bool fullScreen) const;
  Q_INVOKABLE QString PlayGlyph(bool playing) const;
  Q_INVOKABLE QString HotkeyButtonName(const QVariant& title, const QVariant& keys) const;
  Q_INVOKABLE QString ResetHotkeyName(const QVariant& title) const;
  Q_INVOKABLE QString RemoveAddOnName(const QVariant& name) const;
  Q_INVOKABLE QString LocateName(const QVariant& name) const;
  Q_INVOKABLE QString ShowName(const QVariant& title) const;
  Q_INVOKABLE QString ActionName(const QVariant& action, const QVariant& name) const;
  Q_INVOKABLE QString GuestAction(const QVariant& action, const QVariant& name) const;
  Q_INVOKABLE QString SavedTextName(const QVariant& title, const QVariant& keys, bool isNext) const;
  Q_INVOKABLE QString FootageDetail(QObject* footage) const;
  Q_INVOKABLE bool SoundIconFor(QObject* footage) const;
  Q_INVOKABLE QColor RgbBrush(const QVariant& text) const;
  Q_INVOKABLE int MineBorder(bool isMine) const { return isMine ? 3 : 1; }
  Q_INVOKABLE double TakenOpacity(bool canChoose, bool isMine) const { return canChoose || isMine ? 1.0 : 0.2; }
  Q_INVOKABLE QString InfoTipLine(const QVariant& text) const;
  Q_INVOKABLE QString InfoTipMore(const QVariant& text) const;
  Q_INVOKABLE QString CommandKeyText(const QVariant& text) const;

  // Addresses of the picture provider's images: null for no picture.
  Q_INVOKABLE QVariant Picture(const QVariant& bytes) const;
  Q_INVOKABLE QVariant ScreenPictureSource(QObject* picture) const;

 private:
  PictureAddresses* pictures_;
};

}  // namespace pelmorant
