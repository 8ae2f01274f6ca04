#include "Platform/Preferences.h"

#include <QCoreApplication>

#include "Platform/AppIdentity.h"
#include "Platform/PreferencesWriter.h"

namespace vfsapp::Preferences {

namespace {

std::unique_ptr<QSettings> openFile() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     AppIdentity::appId());
}

PreferencesWriter* makeWriter() {
  // The file is opened once before the writer exists: Qt's own table of open files is then made
  // first and goes last, after the writer has saved its last changes at exit.
  openFile();
  return new PreferencesWriter(openFile);
}

PreferencesWriter& writer() {
  static const std::unique_ptr<PreferencesWriter> shared(makeWriter());
  static const bool flushedAtQuit = [] {
    qAddPostRoutine([] { writer().flush(); });
    return true;
  }();
  Q_UNUSED(flushedAtQuit);
  return *shared;
}

QVariant read(const QString& key) { return writer().value(key); }

}  // namespace

QString startKey(const QString& connectionId) { return QStringLiteral("start.") + connectionId; }
QString bucketsKey(const QString& connectionId) {
  return QStringLiteral("buckets.") + connectionId;
}

namespace {

// The store as open() hands it out: what its holder writes is saved when it goes, and the
// writer reads the file again from then on.
class OpenedSettings : public QSettings {
 public:
  OpenedSettings()
      : QSettings(QSettings::NativeFormat, QSettings::UserScope, AppIdentity::appId()) {}
  ~OpenedSettings() override {
    sync();
    writer().forgetReads();
  }
};

}  // namespace

std::unique_ptr<QSettings> open() {
  writer().flush();
  writer().forgetReads();
  return std::make_unique<OpenedSettings>();
}

void flush() { writer().flush(); }

void remove(const QString& key) { writer().remove(key); }

std::optional<QByteArray> data(const char* key) {
  const QVariant v = read(QString::fromLatin1(key));
  if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
  return v.toByteArray();
}

void setData(const char* key, const QByteArray& value) {
  writer().set(QString::fromLatin1(key), value);
}

bool boolean(const char* key, bool fallback) {
  const QVariant v = read(QString::fromLatin1(key));
  return v.isValid() ? v.toBool() : fallback;
}

void setBoolean(const char* key, bool value) { writer().set(QString::fromLatin1(key), value); }

QString text(const QString& key, const QString& fallback) {
  const QVariant v = read(key);
  return v.isValid() ? v.toString() : fallback;
}

void setText(const QString& key, const QString& value) { writer().set(key, value); }

QStringList textList(const QString& key) {
  const QVariant v = read(key);
  if (!v.isValid()) return {};
  if (v.typeId() == QMetaType::QString) return {v.toString()};
  return v.toStringList();
}

void setTextList(const QString& key, const QStringList& value) { writer().set(key, value); }

QString appPresence() {
  const QString v = text(QString::fromLatin1(kAppPresence));
  if (v == QLatin1String("menuBar") || v == QLatin1String("dock")) return v;
  return QStringLiteral("both");
}

}  // namespace vfsapp::Preferences
