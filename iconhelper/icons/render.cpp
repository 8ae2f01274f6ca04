// Build step: renders the application icon of every choice, light and dark, from the master SVG.
//   appicon_render <master.svg> <output folder>
// writes <Title>.png and <Title>-Dark.png (256 x 256) for each choice, "Orange" (the default,
// the application's own icon) included.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

struct Tint {
  const char* title;
  const char* top;
  const char* bottom;
};

// The choices in the settings' order.
constexpr Tint kTints[] = {
    {"Orange", "#ffb347", "#ef6c00"},  {"Grape", "#b388ff", "#6a3dc8"},
    {"Teal", "#4dd6c8", "#00897b"},    {"Kiwi", "#a5d65a", "#4f8f16"},
    {"Berry", "#f76b9c", "#c2185b"},   {"Dandelion", "#ffe066", "#f2a900"},
    {"Glacier", "#9fdcf7", "#3b8fd4"}, {"Flame", "#ff8a50", "#d32f2f"},
};

QByteArray fill(QByteArray svg, const char* top, const char* bottom, const char* folder,
                const char* arrow) {
  return svg.replace("@TOP@", top)
      .replace("@BOTTOM@", bottom)
      .replace("@FOLDER@", folder)
      .replace("@ARROW@", arrow);
}

bool render(const QByteArray& svg, const QString& path) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return false;
  QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  painter.end();
  return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: appicon_render <master.svg> <output folder>\n");
    return 2;
  }
  QFile master(QString::fromLocal8Bit(argv[1]));
  if (!master.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "appicon_render: can't read %s\n", argv[1]);
    return 1;
  }
  const QByteArray svg = master.readAll();
  const QString out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);
  for (const Tint& tint : kTints) {
    const QString name = out + u'/' + QString::fromLatin1(tint.title);
    // Light: the tint as the tile, a white folder; dark: a graphite tile, the folder in the tint.
    if (!render(fill(svg, tint.top, tint.bottom, "#ffffff", tint.bottom),
                name + QStringLiteral(".png")) ||
        !render(fill(svg, "#3a3a3e", "#1c1c1f", tint.top, "#1c1c1f"),
                name + QStringLiteral("-Dark.png"))) {
      std::fprintf(stderr, "appicon_render: can't render %s\n", tint.title);
      return 1;
    }
  }
  return 0;
}
