/*
 * Puts the three pages into a tab widget and ties the selected tab to a stored preference. Each
 * page's object name is its tag, and that one string serves for finding a tab and for remembering
 * it. The constructor adds the pages, restores the stored tab and then starts recording changes,
 * in that order.
 */
#include "Views/Settings/SettingsWindow.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "Platform/Preferences.h"
#include "Views/Settings/AboutTab.h"
#include "Views/Settings/GeneralTab.h"
#include "Views/Settings/RcloneTab.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp {

SettingsWindow::SettingsWindow(ConnectionsStore& connections, SettingsService& settings,
                               Updater& updater, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setWindowTitle(tr("VantrelFS Settings"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  m_tabs = new QTabWidget(this);
  layout->addWidget(m_tabs);
  // The pages are made without a parent; addTab below hands them to the tab widget, which then
  // owns and deletes them.
  m_general = new GeneralTab(updater);
  m_rclone = new RcloneTab(settings, connections);
  m_about = new AboutTab(updater);
  const struct {
    QWidget* page;
    const char* tag;
    QString label;
    const char* symbol;
  } tabs[] = {
      {m_general, "general", QStringLiteral("General"), "gearshape"},
      {m_rclone, "rclone", QStringLiteral("rclone"), "externaldrive.connected.to.line.below"},
      {m_about, "about", QStringLiteral("About"), "info.circle"}};
  for (const auto& t : tabs) {
    t.page->setObjectName(QString::fromLatin1(t.tag));
    m_tabs->addTab(t.page, Glyphs::icon(QString::fromLatin1(t.symbol)), t.label);
  }
  // Must come before the connection below. Adding the first page already makes it current, so an
  // earlier connection would overwrite the stored tag with "general" before it was read.
  selectTab(
      Preferences::text(QString::fromLatin1(Preferences::kSettingsTab), QStringLiteral("general")));
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
    Preferences::setText(QString::fromLatin1(Preferences::kSettingsTab),
                         m_tabs->widget(index)->objectName());
  });
  connect(m_general, &GeneralTab::presenceChanged, this, &SettingsWindow::presenceChanged);
  // The extra 16 is the layout's margin of 8 on either side, which leaves 560 for the tab widget.
  setFixedSize(560 + 16, 560 + 16);
}

QPushButton* SettingsWindow::checkButton() const { return m_about->checkButton(); }

void SettingsWindow::selectTab(const QString& tag) {
  for (int i = 0; i < m_tabs->count(); ++i) {
    if (m_tabs->widget(i)->objectName() == tag) {
      m_tabs->setCurrentIndex(i);
      return;
    }
  }
  // Reached when no page carries the tag; index 0 is General because it was added first.
  m_tabs->setCurrentIndex(0);
}

void SettingsWindow::showEvent(QShowEvent* event) {
  // The presence may have changed elsewhere (the tray icon taken away) while this was hidden.
  m_general->showPresence();
  QWidget::showEvent(event);
}

}  // namespace vfsapp
