/*
 * Holds the state behind the update controls: whether a feed is configured, whether a check may
 * start now, and two stored choices. It performs no check itself; checkForUpdates() only emits a
 * signal for a listener to act on.
 */
#include "Platform/Updater.h"

#include "Platform/Preferences.h"

#ifndef VANTRELFS_UPDATE_FEED
// A build that defines no feed gets an empty one, which leaves the updater unconfigured.
#define VANTRELFS_UPDATE_FEED ""
#endif

namespace vfsapp {

Updater& Updater::shared() {
  static Updater* updater =
      new Updater(QStringLiteral(VANTRELFS_UPDATE_FEED));  // for the whole run
  return *updater;
}

Updater::Updater(const QString& feed, QObject* parent)
    : QObject(parent), m_configured(!feed.trimmed().isEmpty()) {}

// Reconfigures the one instance in place, so references and connections to it stay valid.
void Updater::resetShared(const QString& feed) { shared().configure(feed); }

void Updater::configure(const QString& feed) {
  m_configured = !feed.trimmed().isEmpty();
  // Readiness belonged to the previous feed; the signal goes out only if it was true.
  setCanCheckForUpdates(false);
}

void Updater::setCanCheckForUpdates(bool can) {
  if (can == m_canCheck) return;
  m_canCheck = can;
  Q_EMIT canCheckForUpdatesChanged();
}

void Updater::checkForUpdates() {
  if (checkEnabled()) Q_EMIT checkRequested();
}

namespace {
constexpr const char* kAutomaticChecks = "updates.automaticChecks";
constexpr const char* kAutomaticDownloads = "updates.automaticDownloads";
}  // namespace

// Off until the user has stored a choice.
bool Updater::automaticChecks() const { return Preferences::boolean(kAutomaticChecks, false); }

void Updater::setAutomaticChecks(bool on) {
  Preferences::setBoolean(kAutomaticChecks, on);
  Q_EMIT settingsChanged();
}

bool Updater::automaticDownloads() const {
  return Preferences::boolean(kAutomaticDownloads, false);
}

void Updater::setAutomaticDownloads(bool on) {
  Preferences::setBoolean(kAutomaticDownloads, on);
  Q_EMIT settingsChanged();
}

}  // namespace vfsapp
