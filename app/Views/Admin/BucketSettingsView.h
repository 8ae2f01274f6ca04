// The bucket settings sheet over a BucketSettingsModel, 720 × 600: the bucket's name and the
// subtitle with a small spinner while a save is in flight, the tabs (CORS, Lifecycle, Policy,
// Versioning, and Public Access on R2) once the settings are loaded, the message line (the
// failure in red, or the last save's confirmation in green), "Reload" (reads the settings again,
// giving up unsaved edits) and "Done" (Escape).
#pragma once

#include <QDialog>

#include "Admin/BucketSettingsModel.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace vfsapp {

class BucketSettingsView : public QDialog {
  Q_OBJECT

 public:
  BucketSettingsView(Engine& engine, const ConnectionItem& connection, const QString& bucket,
                     QWidget* parent = nullptr);

  BucketSettingsModel& model() const { return *m_model; }
  QTabWidget* tabs() const { return m_tabs; }
  QLabel* subtitleLabel() const { return m_subtitle; }
  QLabel* errorLabel() const { return m_error; }
  QLabel* savedLabel() const { return m_savedText; }
  QPushButton* doneButton() const { return m_done; }
  QPushButton* reloadButton() const { return m_reload; }
  bool showsSpinner() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void buildTabs();

  BucketSettingsModel* m_model;
  QLabel* m_subtitle;
  QWidget* m_working;
  QStackedWidget* m_content;
  QWidget* m_loadingPage;
  QTabWidget* m_tabs = nullptr;
  QLabel* m_error;
  QWidget* m_saved;
  QLabel* m_savedText;
  QPushButton* m_done;
  QPushButton* m_reload;
};

}  // namespace vfsapp
