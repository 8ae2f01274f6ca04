#include "Views/Widgets/Glyphs.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace vfsapp::Glyphs {
namespace {

const QHash<QString, char32_t>& table() {
  static const QHash<QString, char32_t> rows{
      // transfers, the tray menu and the settings window
      {QStringLiteral("pause.circle"), 0xe036},                 // pause_circle_outline
      {QStringLiteral("pause.circle.fill"), 0xe035},            // pause_circle_filled
      {QStringLiteral("play.circle"), 0xe039},                  // play_circle_outline
      {QStringLiteral("play.circle.fill"), 0xe038},             // play_circle_filled
      {QStringLiteral("arrow.clockwise.circle.fill"), 0xe5d5},  // refresh
      {QStringLiteral("xmark.circle.fill"), 0xe5c9},            // cancel
      {QStringLiteral("checkmark.circle.fill"), 0xe86c},        // check_circle
      {QStringLiteral("xmark.octagon.fill"), 0xe000},           // error
      {QStringLiteral("minus.circle"), 0xe15d},                 // remove_circle_outline
      {QStringLiteral("arrow.right.circle"), 0xe5c8},           // arrow_forward
      {QStringLiteral("arrow.down.circle"), 0xe5db},            // arrow_downward
      {QStringLiteral("doc.text"), 0xe873},                     // description
      {QStringLiteral("safari"), 0xe87a},                       // explore
      // banners and buttons
      {QStringLiteral("exclamationmark.triangle.fill"), 0xe002},  // warning
      {QStringLiteral("xmark"), 0xe5cd},                          // close
      {QStringLiteral("trash"), 0xe872},                          // delete
      {QStringLiteral("plus"), 0xe145},                           // add
      {QStringLiteral("questionmark.circle"), 0xe8fd},            // help_outline
      {QStringLiteral("gearshape"), 0xe8b8},                      // settings
      {QStringLiteral("arrow.up.arrow.down"), 0xe8d5},            // swap_vert
      {QStringLiteral("clock"), 0xe8b5},                          // schedule
      {QStringLiteral("clock.badge.checkmark"), 0xe858},          // alarm_on
      {QStringLiteral("clock.badge.exclamationmark"), 0xe857},    // alarm_off
      {QStringLiteral("eye"), 0xe8f4},                            // visibility
      {QStringLiteral("arrow.triangle.2.circlepath"), 0xe627},    // sync
      // entries and connections
      {QStringLiteral("folder"), 0xe2c7},
      {QStringLiteral("doc"), 0xe873},                                    // description
      {QStringLiteral("shippingbox"), 0xe1a1},                            // inventory_2
      {QStringLiteral("cloud"), 0xe2c2},                                  // cloud_queue
      {QStringLiteral("cloud.fill"), 0xe2bd},                             // cloud
      {QStringLiteral("laptopcomputer"), 0xe31e},                         // laptop
      {QStringLiteral("desktopcomputer"), 0xe30a},                        // computer
      {QStringLiteral("externaldrive.connected.to.line.below"), 0xe1db},  // storage
      {QStringLiteral("server.rack"), 0xe875},                            // dns
      {QStringLiteral("network"), 0xeb2f},                                // lan
      {QStringLiteral("globe"), 0xe894},                                  // language
      {QStringLiteral("lock.shield"), 0xe32a},                            // security
      {QStringLiteral("terminal"), 0xeb8e},
      {QStringLiteral("flame"), 0xef55},  // local_fire_department
      {QStringLiteral("book"), 0xea19},   // menu_book
      // help viewer
      {QStringLiteral("chevron.left"), 0xe5cb},
      {QStringLiteral("chevron.right"), 0xe5cc},
      {QStringLiteral("doc.on.doc"), 0xe14d},                // content_copy
      {QStringLiteral("checkmark"), 0xe5ca},                 // check
      {QStringLiteral("lightbulb"), 0xe90f},                 // lightbulb_outline
      {QStringLiteral("exclamationmark.triangle"), 0xe002},  // warning
      {QStringLiteral("hand.raised"), 0xe925},               // pan_tool
      {QStringLiteral("info.circle"), 0xe88e},               // info
      // Sidebar look icons.
      {QStringLiteral("xserve"), 0xe30d},                          // developer_board
      {QStringLiteral("macmini"), 0xe30c},                         // desktop_windows
      {QStringLiteral("shippingbox.and.arrow.backward"), 0xe169},  // unarchive
      {QStringLiteral("archivebox"), 0xe149},                      // archive
      {QStringLiteral("tray.full"), 0xe97f},                       // all_inbox
      {QStringLiteral("externaldrive"), 0xe1c2},                   // sd_storage
      {QStringLiteral("internaldrive"), 0xe322},                   // memory
      {QStringLiteral("cylinder.split.1x2"), 0xe53b},              // layers
      {QStringLiteral("photo.on.rectangle"), 0xe413},              // photo_library
      {QStringLiteral("film"), 0xe02c},                            // movie
      {QStringLiteral("building.2"), 0xea40},                      // apartment
      {QStringLiteral("house"), 0xe88a},                           // home
      {QStringLiteral("briefcase"), 0xeb3f},                       // business_center
      {QStringLiteral("hammer"), 0xe869},                          // build
      {QStringLiteral("questionmark.square.dashed"), 0xf1c0},      // help_center
      {QStringLiteral("plus.circle"), 0xe148},                     // add_circle_outline
      // The file browser: toolbar, view modes, entries and the bucket picker.
      {QStringLiteral("arrow.up"), 0xe5d8},                            // arrow_upward
      {QStringLiteral("arrow.clockwise"), 0xe5d5},                     // refresh
      {QStringLiteral("folder.badge.plus"), 0xe2cc},                   // create_new_folder
      {QStringLiteral("square.and.arrow.up"), 0xe2c6},                 // file_upload
      {QStringLiteral("square.and.arrow.down"), 0xe2c4},               // file_download
      {QStringLiteral("slider.horizontal.3"), 0xe429},                 // tune
      {QStringLiteral("key.viewfinder"), 0xe0da},                      // vpn_key
      {QStringLiteral("sparkles"), 0xe3e4},                            // flare
      {QStringLiteral("square.grid.2x2"), 0xe8f0},                     // view_module
      {QStringLiteral("list.bullet"), 0xe8ef},                         // view_list
      {QStringLiteral("rectangle.split.3x1"), 0xe8ec},                 // view_column
      {QStringLiteral("rectangle.bottomthird.inset.filled"), 0xe8eb},  // view_carousel
      {QStringLiteral("lock.rectangle.stack"), 0xe897},                // lock
      {QStringLiteral("photo"), 0xe3f4},                               // image
      {QStringLiteral("music.note"), 0xe405},                          // music_note
      {QStringLiteral("doc.zipper"), 0xe149},                          // archive
      {QStringLiteral("doc.richtext"), 0xe415},                        // picture_as_pdf
      // Jobs: run, planned changes, an up-to-date preview.
      {QStringLiteral("play.fill"), 0xe037},           // play_arrow
      {QStringLiteral("plus.circle.fill"), 0xe147},    // add_circle
      {QStringLiteral("pencil.circle.fill"), 0xe3c9},  // edit
      {QStringLiteral("minus.circle.fill"), 0xe15c},   // remove_circle
      {QStringLiteral("checkmark.circle"), 0xe92d},    // check_circle_outline
      {QStringLiteral("app"), 0xe5c3},                 // apps
      {QStringLiteral("photo.badge.plus"), 0xe43e},    // add_photo_alternate
      // The connection editor: its pickers and the Azure Blob preset.
      {QStringLiteral("chevron.down"), 0xe5cf},        // expand_more
      {QStringLiteral("square.stack.3d.up"), 0xe53b},  // layers
      // Storage administration: the buckets pane and the access keys.
      {QStringLiteral("minus"), 0xe15b},           // remove
      {QStringLiteral("key"), 0xe0da},             // vpn_key
      {QStringLiteral("key.horizontal"), 0xe0da},  // vpn_key
      // The disk tools: an item's "Show in File Manager".
      {QStringLiteral("magnifyingglass"), 0xe8b6},  // search
      // Garage administration: the own-key warning and an expired key.
      {QStringLiteral("exclamationmark.shield"), 0xf014},  // gpp_maybe
      {QStringLiteral("clock.badge.xmark"), 0xe426},       // timer_off
  };
  return rows;
}

}  // namespace

std::optional<char32_t> codepoint(const QString& symbol) {
  auto it = table().constFind(symbol);
  if (it == table().constEnd()) return std::nullopt;
  return *it;
}

QStringList symbols() { return table().keys(); }

QString fontFamily() {
  static const QString family = [] {
    int id = QFontDatabase::addApplicationFont(
        QStringLiteral(":/vantrelfs/fonts/MaterialIcons-Regular.ttf"));
    const QStringList families =
        id < 0 ? QStringList{} : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
  }();
  return family;
}

namespace {

// Draws a symbol in `color` at the icon's sizes, for `mode`.
void addGlyph(QIcon& icon, const QString& symbol, QColor color, QIcon::Mode mode) {
  const char32_t cp = codepoint(symbol).value_or(0xe8fd);
  for (int size : {16, 24, 32, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(fontFamily());
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUcs4(&cp, 1));
    painter.end();
    icon.addPixmap(pixmap, mode);
  }
}

}  // namespace

QIcon icon(const QString& symbol, QColor color) {
  if (!color.isValid()) color = QGuiApplication::palette().color(QPalette::WindowText);
  QIcon result;
  addGlyph(result, symbol, color, QIcon::Normal);
  return result;
}

QIcon rowIcon(const QString& symbol, QColor color) {
  QIcon result = icon(symbol, color);
  addGlyph(result, symbol, QGuiApplication::palette().color(QPalette::HighlightedText),
           QIcon::Selected);
  return result;
}

}  // namespace vfsapp::Glyphs
