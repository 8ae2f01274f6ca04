/*
 * Builds the scrolling General settings page in its constructor: where the app appears, its icon,
 * its accent color and its updates. A click on a presence card writes the preference, sets the
 * marks again from the stored value and emits presenceChanged if the value is new. The update
 * checkboxes write to the Updater and are filled again from it on its settingsChanged signal. An
 * updater that isn't configured gets a note in place of those controls.
 */
#include "Views/Settings/GeneralTab.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include "Platform/PlatformWords.h"
#include "Platform/Preferences.h"
#include "Platform/Updater.h"
#include "Stores/AccentStore.h"
#include "Views/Appearance/AccentPicker.h"
#include "Views/Appearance/AppIconPicker.h"
#include "Views/Settings/PresenceCard.h"
#include "Views/Settings/SettingsSection.h"

namespace vfsapp {

GeneralTab::GeneralTab(Updater& updater, QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  // Has no parent until setWidget at the end hands it to the scroll area, which then owns it and
  // the controls in it.
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 14, 16, 14);

  // Show VantrelFS in
  QVBoxLayout* presence =
      addSettingsSection(column, QStringLiteral("Show VantrelFS in"),
                         PlatformWords::word("The menu bar shows transfers in progress and sync "
                                             "jobs, and opens your connections. Transfers and "
                                             "scheduled jobs carry on while the window is closed."),
                         page);
  auto* cards = new QHBoxLayout;
  cards->setSpacing(10);
  cards->setContentsMargins(0, 4, 0, 4);
  // The first text is stored as the preference and compared with it; the second is the card's
  // title.
  const QList<std::pair<QString, QString>> kinds{
      {QStringLiteral("both"), PlatformWords::word("Dock and menu bar")},
      {QStringLiteral("menuBar"), PlatformWords::word("Menu bar only")},
      {QStringLiteral("dock"), PlatformWords::word("Dock only")}};
  for (const auto& [value, title] : kinds) {
    auto* card = new PresenceCard(value, title, page);
    m_cards << card;
    cards->addWidget(card, 1);
    // The init-capture copies the string into the lambda: a structured binding can't be captured
    // by name before C++20, and the list is gone by the time of a click.
    connect(card, &PresenceCard::clicked, this, [this, value = value] {
      // Must be read before setText, or the comparison would see the value just written.
      const bool changed = Preferences::appPresence() != value;
      Preferences::setText(QString::fromLatin1(Preferences::kAppPresence), value);
      showPresence();
      if (changed) Q_EMIT presenceChanged();
    });
  }
  presence->addLayout(cards);
  showPresence();

  // App Icon
  QVBoxLayout* icon = addSettingsSection(
      column, QStringLiteral("App Icon"),
      PlatformWords::word(
          "macOS lets an app change its icon only in the Dock. Keep VantrelFS in the Dock to see "
          "the "
          "color while it isn't running; the Finder and Launchpad keep showing the built-in icon."),
      page);
  icon->addWidget(new AppIconPicker(page));

  // Accent Color
  QVBoxLayout* accent =
      addSettingsSection(column, QStringLiteral("Accent Color"),
                         QStringLiteral("Selections, folders and sidebar icons. System follows %1.")
                             .arg(PlatformWords::word("your Mac's accent color")),
                         page);
  accent->addWidget(new AccentPicker(AccentStore::shared(), page));

  // Updates
  QVBoxLayout* updates =
      addSettingsSection(column, QStringLiteral("Updates"),
                         QStringLiteral("Transfers and sync jobs in progress finish first; "
                                        "scheduled jobs keep their schedule through an "
                                        "update."),
                         page);
  if (updater.isConfigured()) {
    // The updater keeps these two settings; the boxes show and write them.
    auto* automatic = new QCheckBox(QStringLiteral("Check for updates automatically"), page);
    automatic->setObjectName(QStringLiteral("automaticChecks"));
    auto* download = new QCheckBox(QStringLiteral("Download and install them"), page);
    download->setObjectName(QStringLiteral("automaticDownloads"));
    auto show = [&updater, automatic, download] {
      // Without the blockers setChecked would emit toggled and so send the value just read back to
      // the updater.
      const QSignalBlocker a(automatic), d(download);
      automatic->setChecked(updater.automaticChecks());
      download->setChecked(updater.automaticDownloads());
      // Automatic downloads can be chosen only while automatic checks are on.
      download->setEnabled(updater.automaticChecks());
    };
    show();
    connect(&updater, &Updater::settingsChanged, this, show);
    connect(automatic, &QCheckBox::toggled, &updater, &Updater::setAutomaticChecks);
    connect(download, &QCheckBox::toggled, &updater, &Updater::setAutomaticDownloads);
    updates->addWidget(automatic);
    updates->addWidget(download);
    // Made only in this branch, so m_checkNow gets no button when the updater isn't configured.
    m_checkNow = new QPushButton(QStringLiteral("Check Now"), page);
    auto enable = [this, &updater] { m_checkNow->setEnabled(updater.canCheckForUpdates()); };
    connect(&updater, &Updater::canCheckForUpdatesChanged, m_checkNow, enable);
    enable();
    connect(m_checkNow, &QPushButton::clicked, &updater, &Updater::checkForUpdates);
    updates->addWidget(m_checkNow, 0, Qt::AlignLeft);
  } else {
    auto* note =
        new QLabel(QStringLiteral("This is a local build, so it doesn't check for updates."), page);
    note->setObjectName(QStringLiteral("updateNote"));
    note->setForegroundRole(QPalette::PlaceholderText);
    updates->addWidget(note);
  }
  // Takes the spare height so the sections stay at the top.
  column->addStretch(1);
  setWidget(page);
}

// Gives nullptr when no card has this value.
PresenceCard* GeneralTab::card(const QString& value) const {
  for (PresenceCard* c : m_cards)
    if (c->value() == value) return c;
  return nullptr;
}

// The marks come from the stored value alone; one that matches none of the cards leaves all three
// unmarked.
void GeneralTab::showPresence() {
  const QString stored = Preferences::appPresence();
  for (PresenceCard* c : m_cards) c->setChecked(c->value() == stored);
}

}  // namespace vfsapp
