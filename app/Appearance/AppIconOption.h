// The application icon the user chose: "orange" (the application's own icon, the default) or one
// of seven coloured variants, each with a light and a dark form.
//
// The choice is the preference "appIcon" (Preferences::kAppIcon), written by whoever changes it
// (the icon picker) before it calls apply(). apply() announces the choice to the desktop icon
// helper (AppIconSignal::post(), once per call) and shows it as the windows' icon, following the
// desktop's light or dark style from then on. The main window calls
// AppIconOption::current().apply() when it first shows.
//
// The icon files are "<Title>.png" and "<Title>-Dark.png" in the AppIcons folder: installed under
// <prefix>/share/vantrelfs/AppIcons, in a build tree under <build>/iconhelper/AppIcons.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace vfsapp {

class AppIconOption {
 public:
  // Every option, in the picker's order (orange first).
  static const QList<AppIconOption>& all();
  // The option whose id is exactly `id` (case counts); none for any other text.
  static std::optional<AppIconOption> fromId(const QString& id);
  static AppIconOption orange() { return all().first(); }
  // The saved option, read anew on every call; "orange" when the preference is missing or names
  // no option.
  static AppIconOption current();

  const QString& id() const { return m_id; }
  // The id with its first letter in upper case ("Grape").
  QString title() const;
  // The option's picture in its light or dark form; a null image for "orange" when the
  // application has no icon of its own, and when the file is missing or unreadable.
  QImage image(bool dark) const;

  // Announces the choice (one signal per call, also when nothing changed) and shows it as the
  // application's icon: "orange" restores the application's own icon; another option's image in
  // the desktop's current style replaces it, and a missing image leaves the icon as it is.
  void apply() const;

  // The folder the icon files are read from (found next to the installed or built application;
  // empty when there is none).
  static QString iconFolder();
  // Test seam: read the icon files from `folder` instead (empty: find them again).
  static void setIconFolder(const QString& folder);
  // Whether the desktop's current style is dark (the palette's window colour is dark).
  static bool desktopIsDark();
  // How many times apply() started following the desktop's style (at most once per run).
  static int observations();

  bool operator==(const AppIconOption& other) const { return m_id == other.m_id; }

 private:
  explicit AppIconOption(QString id) : m_id(std::move(id)) {}
  void show(bool dark) const;
  QString m_id;
};

}  // namespace vfsapp
