// The browser's inspector column: the info panel over an InfoModel. It draws the model's
// sections and, on an S3-type connection, the header and metadata editor; it only forwards the
// user's edits to the model. The editor's fields stay where they are while the user types.
#pragma once

#include <QList>
#include <QMap>
#include <QScrollArea>

#include "Actions/InfoModel.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;
class QToolButton;
class QVBoxLayout;
class QGroupBox;

namespace vfsapp {

class InfoPanel : public QScrollArea {
  Q_OBJECT

 public:
  InfoPanel(InfoModel& model, QWidget* parent = nullptr);

  InfoModel& model() const { return m_model; }
  QLineEdit* headerField(InfoModel::Header header) const { return m_headers.value(int(header)); }
  QLineEdit* newKeyField() const { return m_newKey; }
  QLineEdit* newValueField() const { return m_newValue; }
  QToolButton* addButton() const { return m_add; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* revertButton() const { return m_revert; }
  // The error text shown; empty when none.
  QString errorText() const;

 private:
  void refresh();
  void rebuildSections();
  void rebuildMetadataRows();
  QGroupBox* section(const InfoModel::Section& s);

  InfoModel& m_model;
  QVBoxLayout* m_layout;
  QWidget* m_heading;
  QLabel* m_icon;
  QLabel* m_name;
  QLabel* m_kind;
  QWidget* m_sections;  // rebuilt on every change: the read-only parts
  QVBoxLayout* m_sectionsLayout;
  QWidget* m_editor;
  QMap<int, QLineEdit*> m_headers;
  QGroupBox* m_metadataBox;
  QFormLayout* m_metadataRows;
  QStringList m_shownKeys;
  QLineEdit* m_newKey;
  QLineEdit* m_newValue;
  QToolButton* m_add;
  QWidget* m_objectBox;
  QVBoxLayout* m_objectLayout;
  QPushButton* m_revert;
  QPushButton* m_save;
  QProgressBar* m_spinner;
  QLabel* m_error;
};

}  // namespace vfsapp
