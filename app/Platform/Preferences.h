// The application's own preferences: QSettings in the application identifier's domain
// (~/.config/io.vantrel.VantrelFS.conf), under the keys every part of the application shares.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vfsapp::Preferences {

// Keys.
inline constexpr const char* kSidebar = "sidebar";                // bytes of a JSON document
inline constexpr const char* kAppPresence = "appPresence";        // "both", "menuBar", "dock"
inline constexpr const char* kShowHidden = "browser.showHidden";  // bool
inline constexpr const char* kViewMode = "browser.viewMode";
inline constexpr const char* kSortKey = "browser.sortKey";
inline constexpr const char* kSortAscending = "browser.sortAscending";
inline constexpr const char* kAccentColor = "accentColor";
inline constexpr const char* kAppIcon = "appIcon";
inline constexpr const char* kSettingsTab = "settingsTab";
// Per connection: "start.<connection id>", "buckets.<connection id>".
QString startKey(const QString& connectionId);
QString bucketsKey(const QString& connectionId);

// The preference store of the application, with every change made through the functions below
// saved first. A write through it goes to the file at once, on the calling thread.
std::unique_ptr<QSettings> open();

// The functions below read and write through one writer of the process: a write returns at once
// and a read in this process sees it at once; the file is saved on the writer's own thread, the
// newest value of each key once, and at the latest when the application object goes (or the
// process exits). flush() waits until every write so far is in the file.
void flush();
void remove(const QString& key);

// A data value (bytes) stored under key; none when the key is missing or holds another kind.
std::optional<QByteArray> data(const char* key);
void setData(const char* key, const QByteArray& value);

bool boolean(const char* key, bool fallback);
void setBoolean(const char* key, bool value);
QString text(const QString& key, const QString& fallback = {});
void setText(const QString& key, const QString& value);
// A list of texts: a one-element list reads back as a text from the INI file, an empty list as
// nothing; both come back as lists here.
QStringList textList(const QString& key);
void setTextList(const QString& key, const QStringList& value);

// "appPresence": "both" (the default, also for unknown values), "menuBar" or "dock".
QString appPresence();

}  // namespace vfsapp::Preferences
