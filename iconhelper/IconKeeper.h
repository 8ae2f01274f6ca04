// Keeps the desktop's icon of VantrelFS in line with the icon the user chose in the settings.
//
// The choice is the preference "appIcon" in the application's QSettings domain; the application
// announces each change with the session-bus signal "appIconChanged" (interface and path named by
// the application identifier). For any choice but the default ("orange") the keeper writes a user
// copy of the application's desktop entry whose Icon= names the chosen icon's PNG, the "-Dark"
// file while the desktop prefers a dark colour scheme (the settings portal's
// org.freedesktop.appearance color-scheme), falling back to the light file; the default choice,
// or a choice whose files don't load, removes the copy so the installed icon shows again. The
// keeper never writes or removes a file it didn't create: where the user copy's place holds the
// installed entry itself (an install under ~/.local) or an entry without its marker, it leaves
// that file alone.
#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace vfsicon {

// The signal the application sends after it saved a new choice.
inline constexpr const char* kSignalPath = "/io/vantrel/VantrelFS";
inline constexpr const char* kSignalInterface = "io.vantrel.VantrelFS";
inline constexpr const char* kSignalName = "appIconChanged";
// The keeper's own bus name: one keeper per session.
inline constexpr const char* kBusName = "io.vantrel.VantrelFS.IconHelper";
// The marker of a copy the keeper wrote; only such a copy is ever removed.
inline constexpr const char* kMarkerKey = "X-VantrelFS-IconHelper";

struct Config {
  QString appId;        // the QSettings domain and the desktop entry's name
  QString iconDir;      // <Title>.png and <Title>-Dark.png per choice
  QString sourceEntry;  // the installed desktop entry
  QString userEntry;    // the copy, in the user's applications folder
};

class IconKeeper : public QObject {
  Q_OBJECT

 public:
  explicit IconKeeper(Config config, QObject* parent = nullptr);

  // Listens for the application's signal and the portal's changes; false without a session bus.
  bool listen();

  // The icon file the copy names; empty when there is no copy.
  const QString& shownIcon() const { return m_shown; }
  // The icon file for a choice, given the colour scheme; empty for the default or no loadable file.
  static QString iconFor(const QString& iconDir, const QString& choice, bool dark);
  // The desktop entry `source` with Icon= set to `icon` and the keeper's marker.
  static QString entryWithIcon(const QString& source, const QString& icon);

 public slots:
  // Brings the user copy in line with the current choice and colour scheme.
  void update();

 signals:
  void shownIconChanged();

 private slots:
  void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

 private:
  QString readChoice() const;
  bool portalPrefersDark() const;
  void show(const QString& icon);
  void removeCopy();
  // Whether the user copy's file is the keeper's to write and remove: it doesn't exist or carries
  // the marker, and it isn't the installed entry itself.
  bool ownsCopy() const;

  Config m_config;
  bool m_custom = false;  // the last choice read was not the default
  QString m_shown;
};

}  // namespace vfsicon
