// Pictures of the help viewer and of the icon choices (scripts/screenshots):
//   help_screenshot page <out.png> <slug> <height> [search text]   the help window on a page
//   help_screenshot icons <out.png> <icon folder>          every choice's icon, light and dark
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <cstdio>

#include "Views/Help/HelpView.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: help_screenshot page <out.png> <slug> <height> [search] | icons <out.png> "
               "<folder>\n");
  return 2;
}

bool save(const QPixmap& pixmap, const QString& path) {
  if (!pixmap.save(path, "PNG")) {
    std::fprintf(stderr, "help_screenshot: can't write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// Light icons on a light band over dark icons on a dark band, each with its choice's name.
QPixmap iconSheet(const QString& folder) {
  const QStringList titles{"Orange", "Grape",     "Teal",    "Kiwi",
                           "Berry",  "Dandelion", "Glacier", "Flame"};
  const int cell = 120;
  QPixmap sheet(cell * int(titles.size()) + 20, 2 * 150);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.fillRect(QRect(0, 150, sheet.width(), 150), QColor(0x1e, 0x1e, 0x20));
  for (int band = 0; band < 2; ++band) {
    for (int i = 0; i < titles.size(); ++i) {
      const QString file = folder + u'/' + titles.at(i) +
                           (band ? QStringLiteral("-Dark.png") : QStringLiteral(".png"));
      const QRect box(10 + i * cell + (cell - 96) / 2, band * 150 + 14, 96, 96);
      const QPixmap icon(file);
      if (!icon.isNull()) painter.drawPixmap(box, icon);
      painter.setPen(band ? QColor(0xee, 0xee, 0xee) : QColor(0x22, 0x22, 0x22));
      painter.drawText(QRect(10 + i * cell, band * 150 + 114, cell, 24), Qt::AlignCenter,
                       titles.at(i) + (band ? QStringLiteral(" (dark)") : QString()));
    }
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 3) return usage();
  if (args.at(0) == QLatin1String("icons")) return save(iconSheet(args.at(2)), args.at(1)) ? 0 : 1;
  if (args.at(0) != QLatin1String("page") || args.size() < 4) return usage();

  vfsapp::HelpView window;
  window.setWindowTitle(QStringLiteral("VantrelFS Help"));
  window.resize(940, std::max(640, args.at(3).toInt()));
  window.navigator().select(args.at(2));
  if (args.size() > 4) window.searchField()->setText(args.at(4));
  window.show();
  int status = 1;
  // Once the window has been laid out and painted.
  QTimer::singleShot(1500, &app, [&] {
    status = save(window.grab(), args.at(1)) ? 0 : 1;
    app.quit();
  });
  app.exec();
  return status;
}
