#include "Views/Jobs/LocationField.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "Stores/ConnectionsStore.h"
#include "Looks/BundledIcon.h"
#include "Views/Widgets/FilePickers.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp {
namespace {

QIcon connectionIcon(const ConnectionItem& item) {
  const QString symbol = item.symbol();
  if (auto image = BundledIcon::image(symbol, 28)) return QIcon(QPixmap::fromImage(*image));
  return Glyphs::icon(symbol);
}

}  // namespace

LocationField::LocationField(const ConnectionsStore& connections, const Location& location,
                             const QString& name, QWidget* parent)
    : QWidget(parent), m_connections(connections), m_location(location) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  m_connection = new QComboBox(this);
  m_connection->setAccessibleName(name + QStringLiteral(" connection"));
  m_connection->setToolTip(QStringLiteral("Connection"));
  m_connection->setIconSize(QSize(14, 14));
  column->addWidget(m_connection);
  auto* row = new QHBoxLayout;
  m_folder = new QLineEdit(this);
  m_folder->setAccessibleName(name + QStringLiteral(" folder"));
  m_folder->setToolTip(QStringLiteral("Folder"));
  row->addWidget(m_folder, 1);
  m_choose = new QPushButton(QStringLiteral("Choose…"), this);
  m_choose->setAccessibleName(name + QStringLiteral(": choose a folder"));
  row->addWidget(m_choose);
  column->addLayout(row);

  connect(m_connection, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_filling || index < 0) return;
    const QString id = m_connection->itemData(index).toString();
    if (id == m_location.connection) return;
    m_location.connection = id;  // the path stays as it was
    showLocation();
    Q_EMIT locationChanged(m_location);
  });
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
