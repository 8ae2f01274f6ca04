// The go-to-folder sheet: a field for a path on the browser's connection and, under it, the
// folders that match what was typed ("Go to:"). Down and Up move the highlight (wrapping), Tab
// completes, Return goes to the highlighted folder (else the typed path), Escape closes.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace vfsapp {

class Engine;
class GoToFolder;

class GoToFolderView : public QDialog {
  Q_OBJECT

 public:
  GoToFolderView(Engine& engine, const QString& connectionId, const QString& start,
                 std::function<void(const QString&)> go, QWidget* parent = nullptr);

  GoToFolder& model() const { return *m_model; }
  QLineEdit* field() const { return m_field; }
  QListWidget* list() const { return m_list; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void commit(const QString& path);
  void showSuggestions();
  void showHighlight();

  GoToFolder* m_model;
  std::function<void(const QString&)> m_go;
  QLineEdit* m_field;
  QToolButton* m_clear;
  QWidget* m_suggestionsBox;
  QListWidget* m_list;
};

}  // namespace vfsapp
