/*
 * Edits one Location, a connection id plus a path, through a combo box and a line edit. m_location
 * holds the truth: a user's change is written there first and then announced with locationChanged,
 * while showLocation brings the widgets back in line with it. A change in the store's connections
 * also leads to showLocation, which redraws without emitting, since the location itself is
 * unchanged.
 */
#include "Views/Jobs/LocationField.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "Stores/ConnectionsStore.h"
#include "Looks/BundledIcon.h"
#include "Views/Widgets/FilePickers.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp {
namespace {

QIcon connectionIcon(const ConnectionItem& item) {
  const QString symbol = item.symbol();
  // A bundled image goes first, drawn at 28, twice the picker's icon size of 14; a symbol without
  // one falls back to the glyph.
  if (auto image = BundledIcon::image(symbol, 28)) return QIcon(QPixmap::fromImage(*image));
  return Glyphs::icon(symbol);
}

}  // namespace

LocationField::LocationField(const ConnectionsStore& connections, const Location& location,
                             const QString& name, QWidget* parent)
    : QWidget(parent), m_connections(connections), m_location(location) {
  // Two labelled rows: the connection, then the folder with its chooser.
  auto* rows = new QFormLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  m_connection = new QComboBox(this);
  m_connection->setAccessibleName(name + QStringLiteral(" connection"));
  m_connection->setIconSize(QSize(14, 14));
  rows->addRow(QStringLiteral("Connection"), m_connection);
  auto* row = new QHBoxLayout;
  m_folder = new QLineEdit(this);
  m_folder->setAccessibleName(name + QStringLiteral(" folder"));
  row->addWidget(m_folder, 1);
  m_choose = new QPushButton(QStringLiteral("Choose…"), this);
  m_choose->setAccessibleName(name + QStringLiteral(": choose a folder"));
  row->addWidget(m_choose);
  // QFormLayout gives a text label a buddy when the field is a widget, but not when it is a
  // layout, so this label is tied to the line edit by hand.
  auto* folderLabel = new QLabel(QStringLiteral("Folder"), this);
  folderLabel->setBuddy(m_folder);
  rows->addRow(folderLabel, row);

  // showLocation refills this same combo box from inside its own signal; m_filling makes the
  // nested signals return at once. The refill also drops "Choose…" once a connection is set.
  connect(m_connection, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_filling || index < 0) return;
    const QString id = m_connection->itemData(index).toString();
    if (id == m_location.connection) return;
    m_location.connection = id;  // the path stays as it was
    showLocation();
    Q_EMIT locationChanged(m_location);
  });
  // textEdited fires for the user's typing but not for setText, so showLocation can write the
  // field without an echo.
  connect(m_folder, &QLineEdit::textEdited, this, [this](const QString& text) {
    m_location.path = text;
    Q_EMIT locationChanged(m_location);
  });
  connect(m_choose, &QPushButton::clicked, this, &LocationField::chooseFolder);
  connect(&connections, &ConnectionsStore::connectionsChanged, this, &LocationField::showLocation);
  showLocation();
}

void LocationField::setLocation(const Location& location) {
  if (location == m_location) return;
  m_location = location;
  showLocation();
  Q_EMIT locationChanged(m_location);
}

void LocationField::fillConnections() {
  m_filling = true;
  m_connection->clear();
  if (m_location.connection.isEmpty()) m_connection->addItem(QStringLiteral("Choose…"), QString());
  // An empty id counts as listed because "Choose…" already stands for it. A saved connection that
  // is unsupported is skipped below and so ends up shown by its bare id.
  bool listed = m_location.connection.isEmpty();
  for (const ConnectionItem& item : m_connections.records()) {
    if (!item.supported) continue;
    m_connection->addItem(connectionIcon(item), item.name, item.id);
    listed = listed || item.id == m_location.connection;
  }
  // A saved connection that is no longer listed stays until the user picks another.
  if (!listed) m_connection->addItem(m_location.connection, m_location.connection);
  m_connection->setCurrentIndex(m_connection->findData(m_location.connection));
  m_filling = false;
}

void LocationField::showLocation() {
  fillConnections();
  // setText would move the cursor and clear the undo history, so equal text is left alone, for
  // example when the connections change while the user types.
  if (m_folder->text() != m_location.path) m_folder->setText(m_location.path);
  const bool local = m_location.connection == QLatin1String("local");
  m_folder->setPlaceholderText(local ? QStringLiteral("/home/me/Folder")
                                     : QStringLiteral("bucket/folder"));
  m_choose->setVisible(local);
}

void LocationField::chooseFolder() {
  const auto folder = FilePickers::pickFolder(QStringLiteral("Choose a folder"), this);
  if (!folder) return;  // cancelled: nothing changes
  setLocation({m_location.connection, folder->toLocalFile()});
}

}  // namespace vfsapp
