// One end of a job: a picker of the connection (the supported connections in the engine's order,
// each with its icon; "Choose…" while none is set) over a folder field, with a "Choose…" button
// for folders of this computer. Choosing another connection keeps the path.
#pragma once

#include <QWidget>

#include "Records/Location.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vfsapp {

class ConnectionsStore;

class LocationField : public QWidget {
  Q_OBJECT

 public:
  // `name` is the accessible name of the pair ("From", "To").
  LocationField(const ConnectionsStore& connections, const Location& location, const QString& name,
                QWidget* parent = nullptr);

  const Location& location() const { return m_location; }
  void setLocation(const Location& location);

  QComboBox* connectionPicker() const { return m_connection; }
  QLineEdit* folderField() const { return m_folder; }
  QPushButton* chooseButton() const { return m_choose; }

 Q_SIGNALS:
  void locationChanged(const Location& location);

 private:
  void fillConnections();
  void showLocation();
  void chooseFolder();

  const ConnectionsStore& m_connections;
  Location m_location;
  QComboBox* m_connection;
  QLineEdit* m_folder;
  QPushButton* m_choose;
  bool m_filling = false;
};

}  // namespace vfsapp
