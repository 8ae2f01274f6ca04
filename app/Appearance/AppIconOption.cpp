#include "Appearance/AppIconOption.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

#include "Platform/AppIconSignal.h"
#include "Platform/Preferences.h"

namespace vfsapp {
namespace {

QString& folderOverride() {
  static QString folder;
  return folder;
}

// The icon the application started with ("orange"), taken before the first change.
std::optional<QIcon>& ownIcon() {
  static std::optional<QIcon> icon;
  return icon;
}

int& observationCount() {
  static int count = 0;
  return count;
}

// Follows the desktop's style: on a palette change of the application, shows the saved option
// again in the new style (nothing for "orange").
class StyleFollower : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
      // The palette is read once the change is complete.
      QTimer::singleShot(0, this, [] {
        const AppIconOption option = AppIconOption::current();
        if (option == AppIconOption::orange()) return;
        const QImage image = option.image(AppIconOption::desktopIsDark());
        if (!image.isNull()) QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
      });
    }
    return false;
  }
};

}  // namespace

const QList<AppIconOption>& AppIconOption::all() {
  static const QList<AppIconOption> options = [] {
    QList<AppIconOption> out;
    for (const char* id :
         {"orange", "grape", "teal", "kiwi", "berry", "dandelion", "glacier", "flame"})
      out.append(AppIconOption(QString::fromLatin1(id)));
    return out;
  }();
  return options;
}

std::optional<AppIconOption> AppIconOption::fromId(const QString& id) {
  for (const AppIconOption& o : all())
    if (o.m_id == id) return o;
  return std::nullopt;
}

AppIconOption AppIconOption::current() {
  return fromId(Preferences::text(QString::fromLatin1(Preferences::kAppIcon))).value_or(orange());
}

QString AppIconOption::title() const { return m_id.left(1).toUpper() + m_id.mid(1); }

QString AppIconOption::iconFolder() {
  if (!folderOverride().isEmpty()) return folderOverride();
  if (const QString env = qEnvironmentVariable("VANTRELFS_APPICONS"); !env.isEmpty()) return env;
  if (!QCoreApplication::instance()) return {};
  // Installed: <prefix>/bin/VantrelFS and <prefix>/share/vantrelfs/AppIcons. A build tree: the
  // icon helper's folder renders them into <build>/iconhelper/AppIcons.
  QDir dir(QCoreApplication::applicationDirPath());
  if (QFileInfo::exists(dir.filePath(QStringLiteral("../share/vantrelfs/AppIcons"))))
    return QDir::cleanPath(dir.filePath(QStringLiteral("../share/vantrelfs/AppIcons")));
  for (int up = 0; up < 5; ++up) {
    const QString candidate = dir.filePath(QStringLiteral("iconhelper/AppIcons"));
    if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
    if (!dir.cdUp()) break;
  }
  return {};
}

void AppIconOption::setIconFolder(const QString& folder) { folderOverride() = folder; }

QImage AppIconOption::image(bool dark) const {
  if (*this == orange()) {
    const QIcon icon = ownIcon() ? *ownIcon() : QGuiApplication::windowIcon();
    if (!icon.isNull()) return icon.pixmap(128).toImage();
    // No icon set on the application: the rendered default, when the build has one.
  }
  const QString folder = iconFolder();
  if (folder.isEmpty()) return {};
  QImageReader reader(QDir(folder).filePath(title() + (dark ? QStringLiteral("-Dark") : QString()) +
                                            QStringLiteral(".png")));
  return reader.read();
}

bool AppIconOption::desktopIsDark() {
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  return window.lightness() < 128;
}

int AppIconOption::observations() { return observationCount(); }

void AppIconOption::show(bool dark) const {
  if (!ownIcon()) ownIcon() = QGuiApplication::windowIcon();
  if (*this == orange()) {
    QGuiApplication::setWindowIcon(*ownIcon());
    return;
  }
  const QImage picture = image(dark);
  if (!picture.isNull()) QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
}

void AppIconOption::apply() const {
  // The helper reads the preference from another process: post() writes it to disk first.
  AppIconSignal::post();
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    show(desktopIsDark());
    static StyleFollower* follower = nullptr;
    if (!follower) {
      follower = new StyleFollower(qApp);
      qApp->installEventFilter(follower);
      ++observationCount();
    }
  }
}

}  // namespace vfsapp
