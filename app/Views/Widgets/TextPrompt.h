// A one-field prompt sheet: a headline, a text field (at least 360 wide) with a placeholder, and
// "Cancel" (Escape) beside a default button titled `action` (Return), disabled while the text is
// blank. Return in the field commits whatever the text. It never closes itself on commit: the
// owner closes it (or deletes it) in its handler of committed(). Used for new folders and
// buckets, renames and by other views of the application.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vfsapp {

class TextPrompt : public QDialog {
  Q_OBJECT

 public:
  TextPrompt(const QString& title, const QString& label, const QString& text, const QString& action,
             QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  QLineEdit* field() const { return m_field; }
  QPushButton* actionButton() const { return m_action; }
  QPushButton* cancelButton() const { return m_cancel; }

 Q_SIGNALS:
  // The user confirmed with the button or Return; `text` is the field's text as typed.
  void committed(const QString& text);
  void textEdited(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void commit();
  void updateButton();

  QLabel* m_title;
  QLineEdit* m_field;
  QPushButton* m_cancel;
  QPushButton* m_action;
};

}  // namespace vfsapp
