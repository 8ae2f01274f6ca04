#include "Views/Settings/SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "App/AppState.h"
#include "Platform/Preferences.h"
#include "Platform/Updater.h"

namespace vfsapp {

SettingsWindow::SettingsWindow(AppState& state, Updater& updater, QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(tr("VantrelFS Settings"));
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  layout->addWidget(m_tabs);
  m_tabs->addTab(general(updater), tr("General"));
  m_tabs->widget(0)->setObjectName(QStringLiteral("general"));
  m_tabs->addTab(about(state, updater), tr("About"));
  m_tabs->widget(1)->setObjectName(QStringLiteral("about"));
  const QString tab = Preferences::text(QString::fromLatin1(Preferences::kSettingsTab), QStringLiteral("general"));
  m_tabs->setCurrentIndex(tab == QLatin1String("about") ? 1 : 0);
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
    Preferences::setText(QString::fromLatin1(Preferences::kSettingsTab), m_tabs->widget(index)->objectName());
  });
}

QWidget* SettingsWindow::general(Updater& updater) {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  m_presence = new QComboBox(page);
  m_presence->addItem(tr("Window and tray icon"), QStringLiteral("both"));
  m_presence->addItem(tr("Tray icon"), QStringLiteral("menuBar"));
  m_presence->addItem(tr("Window only"), QStringLiteral("dock"));
  m_presence->setCurrentIndex(m_presence->findData(Preferences::appPresence()));
  connect(m_presence, &QComboBox::currentIndexChanged, this, [this] {
    const QString value = m_presence->currentData().toString();
    if (value == Preferences::appPresence()) return;
    Preferences::setText(QString::fromLatin1(Preferences::kAppPresence), value);
    Q_EMIT presenceChanged();
  });
  form->addRow(tr("Show VantrelFS as"), m_presence);
  if (updater.isConfigured()) {
    // The update framework keeps these settings; this build has none to bind them to yet.
    auto* automatic = new QCheckBox(QStringLiteral("Check for updates automatically"), page);
    auto* download = new QCheckBox(QStringLiteral("Download and install them"), page);
    download->setEnabled(false);
    connect(automatic, &QCheckBox::toggled, download, &QWidget::setEnabled);
    form->addRow(automatic);
    form->addRow(download);
  } else {
    auto* note = new QLabel(QStringLiteral("This is a local build, so it doesn't check for updates."), page);
    note->setObjectName(QStringLiteral("updateNote"));
    note->setForegroundRole(QPalette::PlaceholderText);
    form->addRow(note);
  }
  return page;
}

QWidget* SettingsWindow::about(AppState& state, Updater& updater) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* version = new QLabel(page);
  auto showVersion = [version, &state] {
    const auto& hello = state.engine().hello();
    version->setText(QStringLiteral("VantrelFS %1").arg(hello ? hello->version : QString()));
  };
  connect(&state.engine(), &Engine::helloChanged, version, showVersion);
  showVersion();
  column->addWidget(version);
  m_check = new QPushButton(QStringLiteral("Check for Updates…"), page);
  m_check->setToolTip(updater.isConfigured()
                          ? QStringLiteral("Check for a newer VantrelFS")
                          : QStringLiteral("This build doesn't update itself (a local build without an update feed)."));
  auto enable = [this, &updater] { m_check->setEnabled(updater.checkEnabled()); };
  connect(&updater, &Updater::canCheckForUpdatesChanged, m_check, enable);
  enable();
  connect(m_check, &QPushButton::clicked, &updater, &Updater::checkForUpdates);
  column->addWidget(m_check, 0, Qt::AlignLeft);
  column->addStretch(1);
  return page;
}

}  // namespace vfsapp
