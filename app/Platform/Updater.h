// Update checking. A build names its update feed with the CMake setting VANTRELFS_UPDATE_FEED;
// without one (the default, a local build) the updater is unconfigured and every check action
// is disabled or hidden.
#pragma once

#include <QObject>
#include <QString>

namespace vfsapp {

class Updater : public QObject {
  Q_OBJECT

 public:
  // The one updater of the run, for the build's feed, made on first use.
  static Updater& shared();
  // Test seam: gives the shared updater another feed (an empty text: none), as if the build had
  // named it; it can't check until the update framework says so again.
  static void resetShared(const QString& feed);
  // An updater for the given feed (an empty text: none). `shared()` uses the build's feed.
  explicit Updater(const QString& feed, QObject* parent = nullptr);

  bool isConfigured() const { return m_configured; }
  bool canCheckForUpdates() const { return m_canCheck; }
  // Every place that offers a check enables it by this rule.
  bool checkEnabled() const { return m_configured && m_canCheck; }
  // What the update framework reports about whether a check can start now.
  void setCanCheckForUpdates(bool can);
  // Starts a check; does nothing unless checkEnabled().
  void checkForUpdates();
  // The two automatic settings, kept in the preferences ("updates.automaticChecks",
  // "updates.automaticDownloads"; both off until the user turns them on). Setting one writes it,
  // then tells settingsChanged, so whoever listens reads the new value.
  bool automaticChecks() const;
  void setAutomaticChecks(bool on);
  bool automaticDownloads() const;
  void setAutomaticDownloads(bool on);

 Q_SIGNALS:
  void canCheckForUpdatesChanged();
  void checkRequested();
  void settingsChanged();

 private:
  void configure(const QString& feed);

  bool m_configured;
  bool m_canCheck = false;
};

}  // namespace vfsapp
