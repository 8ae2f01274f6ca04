/*
 * Builds the two switches and wires them in a loop through the settings service: a click sends the
 * wanted value, and showState later sets the boxes from what the stores hold. The stores' change
 * signals lead to the same showState, so a change that came from elsewhere is shown too. The boxes
 * hold no state of their own that is read back; the value travels in the click's argument.
 */
#include "Views/Settings/RcloneTab.h"

#include <QCheckBox>
#include <QPointer>

#include "Stores/ConnectionsStore.h"
#include "Stores/SettingsService.h"
#include "Views/Settings/SettingsSection.h"

namespace vfsapp {

RcloneTab::RcloneTab(SettingsService& settings, const ConnectionsStore& connections,
                     QWidget* parent)
    : QWidget(parent), m_settings(settings), m_connections(connections) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  QVBoxLayout* conf =
      addSettingsSection(column, QStringLiteral("rclone.conf"),
                         QStringLiteral("Off, remotes in rclone.conf are used as they are and "
                                        "VantrelFS never changes the file (import "
                                        "one to edit it here). On, they can be edited, renamed and "
                                        "deleted from the sidebar, and the first "
                                        "change keeps a backup as rclone.conf.vantrelfs-backup."),
                         this);
  m_editing = new QCheckBox(QStringLiteral("Allow editing rclone.conf"), this);
  conf->addWidget(m_editing);
  QVBoxLayout* listing =
      addSettingsSection(column, QStringLiteral("Listing"),
                         QStringLiteral("rclone's --fast-list: on S3, R2, B2 and Google Cloud "
                                        "Storage, sync jobs, folder copies, moves, "
                                        "deletes and sizes list a whole tree in a few large "
                                        "requests instead of one per folder. Fewer paid "
                                        "list requests; it holds the whole listing in memory, "
                                        "about 1 GB per few million objects. Browsing "
                                        "a single folder is the same either way."),
                         this);
  m_fastList = new QCheckBox(QStringLiteral("Fewer API calls on bucket storage (fast list)"), this);
  listing->addWidget(m_fastList);
  // Takes up the spare height, which keeps both sections at the top of the tab.
  column->addStretch(1);

  // A user's click starts the change; the switches then show what the engine reports.
  connect(m_editing, &QCheckBox::clicked, this, [this](bool on) {
    // Listening to clicked and not toggled matters: showState calls setChecked, which emits
    // toggled but not clicked, so refreshing a box can't start another write. The callback may run
    // after the tab is gone, hence the QPointer.
    m_settings.setRcloneEditing(on, [self = QPointer<RcloneTab>(this)] {
      if (self) self->showState();
    });
  });
  connect(m_fastList, &QCheckBox::clicked, this, [this](bool on) {
    m_settings.setFastList(on, [self = QPointer<RcloneTab>(this)] {
      if (self) self->showState();
    });
  });
  connect(&connections, &ConnectionsStore::rcloneEditingChanged, this, &RcloneTab::showState);
  connect(&settings.store(), &SettingsStore::changed, this, &RcloneTab::showState);
  // Fills both boxes at once from the stores' present values, without waiting for a first signal.
  showState();
}

void RcloneTab::showState() {
  // A click has already flipped the box by itself; this puts it back if the stored value did not
  // follow.
  m_editing->setChecked(m_connections.rcloneEditing());
  // Inverted: noFastList false shows the box checked, and a click that checks it passes true to
  // setFastList.
  m_fastList->setChecked(!m_settings.store().value().noFastList);
}

}  // namespace vfsapp
