// The share-link sheet over a ShareLink: the lifetime picker, the link with its Copy button, the
// error in red, "Done" (Escape) and "Create Link"/"Create New Link" (Return). 520 wide.
#pragma once

#include <QDialog>

#include "Actions/ShareLink.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

namespace vfsapp {

class LinkSheet : public QDialog {
  Q_OBJECT

 public:
  // Owns `link`.
  explicit LinkSheet(ShareLink* link, QWidget* parent = nullptr);

  ShareLink& link() const { return *m_link; }
  QComboBox* expiryPicker() const { return m_expiry; }
  QPushButton* createButton() const { return m_create; }
  QPushButton* doneButton() const { return m_done; }
  // The link, read-only and selectable.
  QTextEdit* urlField() const { return m_url; }
  QLabel* errorLabel() const { return m_error; }

 private:
  void refresh();

  ShareLink* m_link;
  QComboBox* m_expiry;
  QFrame* m_box;
  QTextEdit* m_url;
  QPushButton* m_copy;
  QLabel* m_error;
  QPushButton* m_done;
  QPushButton* m_create;
};

}  // namespace vfsapp
