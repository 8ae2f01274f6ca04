// The sheet that creates or changes a job: name and mode, the two ends, filters and checksum, the
// schedule, and the last save failure. Widgets only; the rules are JobEditorModel's. "Cancel"
// (Escape) closes at once; the save button (Return) reads "Create Job" or "Save".
#pragma once

#include <QDialog>

#include "Records/Job.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace vfsapp {

class ConnectionsStore;
class JobsService;
class JobEditorModel;
class LocationField;

class JobEditorSheet : public QDialog {
  Q_OBJECT

 public:
  JobEditorSheet(ConnectionsStore& connections, JobsService& jobs, const Job& job,
                 QWidget* parent = nullptr);

  JobEditorModel& model() const { return *m_model; }
  QLineEdit* nameField() const { return m_name; }
  QComboBox* modePicker() const { return m_mode; }
  QLabel* syncWarning() const { return m_syncWarning; }
  LocationField* sourceField() const { return m_source; }
  LocationField* destinationField() const { return m_destination; }
  QPlainTextEdit* includeField() const { return m_include; }
  QPlainTextEdit* excludeField() const { return m_exclude; }
  QCheckBox* checksumBox() const { return m_checksum; }
  QComboBox* runPicker() const { return m_run; }
  QComboBox* everyPicker() const { return m_every; }
  QTimeEdit* timeField() const { return m_time; }
  QLabel* errorLabel() const { return m_error; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }

 private:
  void showModel();
  void fillEvery();

  JobsService& m_jobs;
  JobEditorModel* m_model;
  QLineEdit* m_name;
  QComboBox* m_mode;
  QLabel* m_syncWarning;
  LocationField* m_source;
  LocationField* m_destination;
  QPlainTextEdit* m_include;
  QPlainTextEdit* m_exclude;
  QCheckBox* m_checksum;
  QComboBox* m_run;
  QLabel* m_everyLabel;
  QComboBox* m_every;
  QLabel* m_timeLabel;
  QTimeEdit* m_time;
  QLabel* m_error;
  QPushButton* m_cancel;
  QPushButton* m_save;
};

}  // namespace vfsapp
