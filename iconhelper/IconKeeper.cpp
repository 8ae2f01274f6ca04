#include "IconKeeper.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTextStream>

namespace vfsicon {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal wraps values in variants (Read: a variant in a variant).
QVariant unwrap(QVariant value) {
  for (int i = 0; i < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++i)
    value = qvariant_cast<QDBusVariant>(value).variant();
  return value;
}

// color-scheme: 0 no preference, 1 prefers dark, 2 prefers light.
bool isDarkScheme(const QVariant& value) {
  const QVariant v = unwrap(value);
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  return ok && scheme == 1;
}

// Whether two paths name the same file (through links too); a missing file matches by its path.
bool sameFile(const QString& a, const QString& b) {
  const QFileInfo x(a), y(b);
  const QString cx = x.canonicalFilePath(), cy = y.canonicalFilePath();
  if (!cx.isEmpty() && !cy.isEmpty()) return cx == cy;
  return x.absoluteFilePath() == y.absoluteFilePath();
}

bool carriesMarker(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) &&
         file.readAll().contains(QByteArray(kMarkerKey) + "=true");
}

// A plain file name: letters, digits, "-" and "_" with inner dots; never a path, a hidden
// name, white space or a control character.
bool isPlainName(const QString& name) {
  if (name.isEmpty() || name.size() > 255 || name.startsWith(u'.')) return false;
  for (const QChar c : name)
    if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.')) return false;
  return true;
}

bool loads(const QString& path) {
  if (!QFileInfo(path).isFile()) return false;
  QImageReader reader(path);
  return !reader.read().isNull();
}

}  // namespace

IconKeeper::IconKeeper(Config config, QObject* parent)
    : QObject(parent), m_config(std::move(config)) {}

bool IconKeeper::listen() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  const bool listening = bus.connect(QString(), QString::fromLatin1(kSignalPath),
                                     QString::fromLatin1(kSignalInterface),
                                     QString::fromLatin1(kSignalName), this, SLOT(update()));
  // The slot's argument types are looked up by name: register the variant's before connecting.
  qRegisterMetaType<QDBusVariant>();
  // Changes of the colour scheme, from any sender: they only make the keeper read the scheme
  // from the portal again.
  const bool following =
      bus.connect(QString(), kPortalPath, kPortalInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
  return listening && following;
}

QString IconKeeper::readChoice() const {
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, m_config.appId);
  settings.sync();
  const QVariant value = settings.value(QStringLiteral("appIcon"));
  return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

QString IconKeeper::iconFor(const QString& iconDir, const QString& choice, bool dark) {
  if (choice.isEmpty() || choice == QLatin1String("orange")) return {};
  // A choice is a plain file name: no path, and nothing that would end the Icon= line or start
  // another key in the entry written from it (a name with a line break could add an Exec= line).
  if (!isPlainName(choice)) return {};
  const QString name = choice.left(1).toUpper() + choice.mid(1);
  QStringList candidates;
  if (dark) candidates << name + QStringLiteral("-Dark");
  candidates << name;
  for (const QString& candidate : candidates) {
    const QString path = iconDir + u'/' + candidate + QStringLiteral(".png");
    if (loads(path)) return QFileInfo(path).absoluteFilePath();
  }
  return {};
}

QString IconKeeper::entryWithIcon(const QString& source, const QString& icon) {
  QStringList lines = source.split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  const QString marker = QString::fromLatin1(kMarkerKey) + QStringLiteral("=true");
  QStringList out;
  bool inMain = false;
  bool iconWritten = false;
  auto finishMain = [&] {
    if (!inMain) return;
    if (!iconWritten) out << QStringLiteral("Icon=") + icon;
    out << marker;
    iconWritten = true;
  };
  for (const QString& line : lines) {
    const QString t = line.trimmed();
    if (t.startsWith(u'[')) {
      finishMain();
      inMain = t == QLatin1String("[Desktop Entry]");
    } else if (inMain && t.startsWith(QLatin1String("Icon["))) {
      continue;  // a translated icon would win over the chosen one
    } else if (inMain &&
               (t.startsWith(QLatin1String("Icon=")) || t.startsWith(QLatin1String("Icon ")))) {
      if (!iconWritten) out << QStringLiteral("Icon=") + icon;
      iconWritten = true;
      continue;
    } else if (inMain && t.startsWith(QString::fromLatin1(kMarkerKey))) {
      continue;
    }
    out << line;
  }
  finishMain();
  return out.join(u'\n') + u'\n';
}

bool IconKeeper::portalPrefersDark() const {
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface,
                                                     QStringLiteral("Read"));
  call << kAppearance << kColorScheme;
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  return isDarkScheme(reply.arguments().constFirst());
}

void IconKeeper::settingChanged(const QString& ns, const QString& key, const QDBusVariant&) {
  // The scheme matters only while a custom icon is chosen.
  if (ns == kAppearance && key == kColorScheme && m_custom) update();
}

void IconKeeper::update() {
  const QString choice = readChoice();
  m_custom = !choice.isEmpty() && choice != QLatin1String("orange");
  const QString icon =
      m_custom ? iconFor(m_config.iconDir, choice, portalPrefersDark()) : QString();
  if (icon.isEmpty())
    removeCopy();
  else
    show(icon);
}

bool IconKeeper::ownsCopy() const {
  // Installed under the user's own prefix, the application's entry is where the copy would go:
  // that file, like any entry the keeper didn't write, is never rewritten or removed.
  if (sameFile(m_config.userEntry, m_config.sourceEntry)) return false;
  return !QFileInfo::exists(m_config.userEntry) || carriesMarker(m_config.userEntry);
}

void IconKeeper::show(const QString& icon) {
  if (!ownsCopy()) {
    qWarning("vantrelfs-iconhelper: %s isn't the helper's own copy; the icon stays as installed",
             qPrintable(m_config.userEntry));
    return;
  }
  QFile source(m_config.sourceEntry);
  if (!source.open(QIODevice::ReadOnly)) {
    qWarning("vantrelfs-iconhelper: can't read the desktop entry %s",
             qPrintable(m_config.sourceEntry));
    removeCopy();
    return;
  }
  const QString text = entryWithIcon(QString::fromUtf8(source.readAll()), icon);
  QFile current(m_config.userEntry);
  const bool same =
      current.open(QIODevice::ReadOnly) && QString::fromUtf8(current.readAll()) == text;
  if (!same) {
    QFileInfo(m_config.userEntry).dir().mkpath(QStringLiteral("."));
    QSaveFile out(m_config.userEntry);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
      qWarning("vantrelfs-iconhelper: can't write %s", qPrintable(m_config.userEntry));
      return;
    }
  }
  if (m_shown != icon) {
    m_shown = icon;
    emit shownIconChanged();
  }
}

void IconKeeper::removeCopy() {
  // Only a copy the keeper wrote goes; the installed entry and the user's own entries stay.
  if (QFileInfo::exists(m_config.userEntry) && ownsCopy()) QFile::remove(m_config.userEntry);
  if (!m_shown.isEmpty()) {
    m_shown.clear();
    emit shownIconChanged();
  }
}

}  // namespace vfsicon
