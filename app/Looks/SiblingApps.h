// The two sibling applications that add connections to the sidebar: Vantrel (local storage
// services, source "vantrel") and DodezazAV (Garage instances, source "dodezazav"). Each is
// found through its desktop entry in the XDG application folders; its icon comes from the
// entry's Icon= (a path, or a name the icon theme knows) and it opens as a detached process.
// Nothing is cached: every question reads the folders again.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vfsapp {

class SiblingApps {
 public:
  enum class App { Vantrel, DodezazAV };

  struct Entry {
    QString path;      // the desktop entry file
    QString name;      // Name=
    QString icon;      // Icon=
    QStringList exec;  // Exec= split into the program and its arguments, field codes removed
  };

  // The application's desktop file id ("io.vantrel.Vantrel.desktop").
  static QString desktopId(App app);
  static QString displayName(App app);  // "Vantrel", "DodezazAV"
  static QString key(App app);          // "vantrel", "dodezazav": the folder's expansion key
  static QString noun(App app);         // "service", "Garage instance"
  static QString source(App app);       // the connections' source

  // Searches $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS/applications.
  static std::optional<Entry> find(App app);
  static bool installed(App app) { return find(app).has_value(); }
  // Starts the application detached; nothing happens when it isn't installed.
  static bool open(App app);
  // Exec= split by the desktop entry rules, with field codes (%f, %U, …) removed.
  static QStringList splitExec(const QString& exec);
};

}  // namespace vfsapp
