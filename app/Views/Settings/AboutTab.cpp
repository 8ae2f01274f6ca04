/*
 * Builds the About page once in the constructor and afterwards refreshes just the icon and the
 * credits line. The two show functions fill labels that the constructor has made, so they run at
 * its end, again whenever the tab is shown and, for the icon, when the palette changes. The update
 * button takes its enabled state from the Updater passed in and forwards clicks to it; the tab
 * doesn't own that object. The version and the notices path come from static functions that use
 * build-time macros, the latter also looking at the disk.
 */
#include "Views/Settings/AboutTab.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Appearance/AppIconOption.h"
#include "Platform/Updater.h"
#include "Views/Shell/Commands.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

#ifndef VANTRELFS_VERSION
// Each of these guards lets a value from the build win; the fallback keeps the code compiling
// without one.
#define VANTRELFS_VERSION ""
#endif
#ifndef VANTRELFS_BUILD_NUMBER
#define VANTRELFS_BUILD_NUMBER ""
#endif
#ifndef VANTRELFS_NOTICES_BUILD
#define VANTRELFS_NOTICES_BUILD ""
#endif

namespace vfsapp {

// A macro whose text is empty shows as "?": version 2.1 with no build number gives "2.1 (?)".
QString AboutTab::version() {
  auto orUnknown = [](const char* value) {
    return *value ? QString::fromUtf8(value) : QStringLiteral("?");
  };
  return orUnknown(VANTRELFS_VERSION) + QStringLiteral(" (") + orUnknown(VANTRELFS_BUILD_NUMBER) +
         u')';
}

QString AboutTab::noticesFile() {
  // Relative to the program's own folder, not the working directory: /opt/app/bin leads to
  // /opt/app/share/vantrelfs.
  const QString installed =
      QDir(QCoreApplication::applicationDirPath())
          .filePath(QStringLiteral("../share/vantrelfs/THIRD_PARTY_NOTICES.txt"));
  if (QFileInfo(installed).isFile()) return QFileInfo(installed).canonicalFilePath();
  const QString built = QString::fromUtf8(VANTRELFS_NOTICES_BUILD);
  if (!built.isEmpty() && QFileInfo(built).isFile()) return built;
  return {};
}

AboutTab::AboutTab(Updater& updater, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(18);
  // This stretch and the one at the end share the spare height, which centres the column.
  column->addStretch(1);

  auto* identity = new QVBoxLayout;
  identity->setSpacing(10);
  m_icon = new QLabel(this);
  m_icon->setAlignment(Qt::AlignCenter);
  m_icon->setAccessibleName(QStringLiteral("VantrelFS icon"));
  auto* shadow = new QGraphicsDropShadowEffect(m_icon);
  shadow->setColor(QColor(0, 0, 0, 77));
  shadow->setBlurRadius(20);
  shadow->setOffset(0, 6);
  m_icon->setGraphicsEffect(shadow);
  identity->addWidget(m_icon);
  auto* name = new QLabel(QStringLiteral("VantrelFS"), this);
  QFont title = name->font();
  title.setPointSizeF(title.pointSizeF() * 1.7);
  title.setWeight(QFont::Black);
  name->setFont(title);
  name->setAlignment(Qt::AlignCenter);
  identity->addWidget(name);

  auto* versionRow = new QHBoxLayout;
  versionRow->setSpacing(8);
  versionRow->addStretch(1);
  m_version = new QLabel(QStringLiteral("Version ") + version(), this);
  // A palette role rather than a fixed color, so the text follows a change of theme.
  m_version->setForegroundRole(QPalette::PlaceholderText);
  m_version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  versionRow->addWidget(m_version);
  m_check = new QPushButton(QStringLiteral("Check for Updates…"), this);
  m_check->setFlat(true);
  m_check->setCursor(Qt::PointingHandCursor);
  m_check->setStyleSheet(
      QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0 2px; }"
                     "QPushButton:disabled { color: palette(mid); }"));
  m_check->setToolTip(
      updater.isConfigured()
          ? QStringLiteral("Check for a newer VantrelFS")
          : QStringLiteral(
                "This build doesn't update itself (a local build without an update feed)."));
  // The signal tells only of later changes, so the lambda also runs once by hand below. With
  // m_check as the context, the connection ends with the button.
  auto enable = [this, &updater] { m_check->setEnabled(updater.checkEnabled()); };
  connect(&updater, &Updater::canCheckForUpdatesChanged, m_check, enable);
  enable();
  connect(m_check, &QPushButton::clicked, &updater, &Updater::checkForUpdates);
  versionRow->addWidget(m_check);
  versionRow->addStretch(1);
  identity->addLayout(versionRow);
  column->addLayout(identity);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  auto* website =
      new QPushButton(Glyphs::icon(QStringLiteral("safari")), QStringLiteral("Website"), this);
  website->setDefault(true);
  website->setMinimumHeight(32);
  connect(website, &QPushButton::clicked, this,
          [] { QDesktopServices::openUrl(Commands::websiteAddress()); });
  m_notices = new QPushButton(Glyphs::icon(QStringLiteral("doc.text")),
                              QStringLiteral("Third-Party Notices…"), this);
  m_notices->setMinimumHeight(32);
  // The file is looked up at each click, and nothing is opened when none is found.
  connect(m_notices, &QPushButton::clicked, this, [] {
    const QString file = noticesFile();
    if (!file.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  });
  // Holds both buttons at equal width and at most 360 pixels together; the stretches of 1, 2 and 1
  // keep it in the middle of the row.
  auto* buttonBox = new QWidget(this);
  buttonBox->setMaximumWidth(360);
  auto* buttonRow = new QHBoxLayout(buttonBox);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->addWidget(website, 1);
  buttonRow->addWidget(m_notices, 1);
  buttons->addStretch(1);
  buttons->addWidget(buttonBox, 2);
  buttons->addStretch(1);
  column->addLayout(buttons);

  m_credits = new QLabel(this);
  m_credits->setWordWrap(true);
  m_credits->setAlignment(Qt::AlignCenter);
  m_credits->setFont(Style::caption(m_credits->font()));
  Style::setTone(m_credits, Style::Tone::Tertiary);
  column->addWidget(m_credits);
  column->addStretch(1);
  showIcon();
  showCredits();
}

void AboutTab::showCredits() {
  m_credits->setText(
      QStringLiteral("Made for people who keep their files in many places. \u00A9 %1 Vantrel")
          .arg(QDate::currentDate().year()));
}

void AboutTab::showIcon() {
  const bool dark = AppIconOption::desktopIsDark();
  QImage image = AppIconOption::current().image(dark);
  QPixmap pixmap;
  const qreal ratio = devicePixelRatioF();
  // The image is scaled in device pixels: at ratio 2 it is fitted into 192 by 192, and the ratio
  // set below brings that back to 96 by 96 on screen. A null image falls back to the window icon,
  // which keeps its own ratio.
  if (!image.isNull())
    pixmap = QPixmap::fromImage(
        image.scaled(QSize(96, 96) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  else
    pixmap = QApplication::windowIcon().pixmap(QSize(96, 96));
  pixmap.setDevicePixelRatio(image.isNull() ? pixmap.devicePixelRatio() : ratio);
  m_icon->setPixmap(pixmap);
}

void AboutTab::showEvent(QShowEvent* event) {
  // The icon and the year are read when the tab comes on screen.
  showIcon();
  showCredits();
  QWidget::showEvent(event);
}

// The icon's image depends on whether the desktop is dark, so a new palette may call for the other
// one.
void AboutTab::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) showIcon();
  QWidget::changeEvent(event);
}

}  // namespace vfsapp
