#include "Views/Shell/TrayMenu.h"

#include "App/AppState.h"
#include "Platform/Updater.h"
#include "Views/Shell/Commands.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp {

TrayMenu::TrayMenu(AppState& state, Commands& commands, Updater& updater, QWidget* parent) : QMenu(parent) {
  Q_UNUSED(state);
  m_open = addAction(QStringLiteral("Open VantrelFS"));
  connect(m_open, &QAction::triggered, this, &TrayMenu::openWindowRequested);
  addAction(commands.newConnection);
  addSeparator();
  addAction(commands.settings);
  if (updater.isConfigured()) {
    m_check = addAction(QStringLiteral("Check for Updates…"));
    m_check->setEnabled(updater.canCheckForUpdates());
    connect(&updater, &Updater::canCheckForUpdatesChanged, this,
            [this, &updater] { m_check->setEnabled(updater.canCheckForUpdates()); });
    connect(m_check, &QAction::triggered, &updater, &Updater::checkForUpdates);
  }
  addSeparator();
  addAction(commands.quit);
}

bool TrayMenu::needsAttention(const AppState& state) {
  for (const Transfer& t : state.transfers().records())
    if (t.state == QLatin1String("failed")) return true;
  for (const Job& j : state.jobs().records())
    if (j.lastRun && !j.lastRun->ok) return true;
  return false;
}

QIcon TrayMenu::icon(bool attention) {
  return attention ? Glyphs::icon(QStringLiteral("exclamationmark.triangle.fill"), QColor(255, 149, 0))
                   : Glyphs::icon(QStringLiteral("externaldrive.connected.to.line.below"), QColor(0x3A, 0x7B, 0xD5));
}

}  // namespace vfsapp
