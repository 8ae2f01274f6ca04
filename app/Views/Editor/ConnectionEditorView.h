// The connection editor sheet: a window-modal dialog owned by the main window, showing the
// provider picker until a provider is chosen and then that provider's form. Test and save run
// through EditorActions and finish even when the sheet has closed. Emits `closed()` once,
// whenever the sheet closes (Cancel, Escape, a successful save, or the window's close button).
#pragma once

#include <QDialog>

#include "Editor/EditorActions.h"
#include "Editor/EditorTarget.h"

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace vfsapp {

class EditorForm;
class EditorModel;

class ConnectionEditorView : public QDialog {
  Q_OBJECT

 public:
  ConnectionEditorView(const EditorServices& services, EditorTarget target,
                       QWidget* parent = nullptr);
  ~ConnectionEditorView() override;

  const EditorTarget& target() const { return m_target; }
  EditorModel& model() const { return *m_model; }
  EditorForm* form() const { return m_form; }

  // The buttons' actions, as the buttons run them.
  void test();
  void save();

 Q_SIGNALS:
  void closed();

 protected:
  void done(int result) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* makePicker();
  QWidget* makeFormPage();
  void fillCards();
  void showFace();
  void updateButtons();

  const EditorServices m_services;
  EditorTarget m_target;
  EditorModel* m_model;
  QStackedWidget* m_faces = nullptr;
  QWidget* m_cardsHolder = nullptr;
  QGridLayout* m_cards = nullptr;
  EditorForm* m_form = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_test = nullptr;
  QProgressBar* m_busy = nullptr;
  QPushButton* m_primary = nullptr;
  QPushButton* m_pickerCancel = nullptr;
  bool m_closed = false;
};

}  // namespace vfsapp
