// The panels the browser shows in place of a listing: the empty-folder panel over an empty list
// (or a small progress indicator while a first listing loads) and the bucket picker, shown while
// the connection's keys can't list its buckets.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace vfsapp {

class BrowserState;

class EmptyFolderPanel : public QWidget {
  Q_OBJECT

 public:
  EmptyFolderPanel(BrowserState& state, QWidget* parent);
  // Shows the panel, the progress indicator or nothing, by the browser's state.
  void refresh();
  QString title() const;

 private:
  BrowserState& m_state;
  QLabel* m_symbol;
  QLabel* m_title;
  QLabel* m_hint;
  QProgressBar* m_progress;
};

class BucketPickerView : public QWidget {
  Q_OBJECT

 public:
  // `open` gets the bucket name typed or picked.
  BucketPickerView(QString connectionId, std::function<void(const QString&)> open,
                   QWidget* parent = nullptr);

  // Reads the remembered buckets again (when the picker comes on screen).
  void reloadRecent();
  QLineEdit* nameField() const { return m_name; }
  QPushButton* openButton() const { return m_open; }
  // The typed name trimmed of spaces and "/" at both ends.
  static QString trimmedName(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void go();

  const QString m_connection;
  std::function<void(const QString&)> m_openBucket;
  QLineEdit* m_name;
  QPushButton* m_open;
  QWidget* m_recent;
  QVBoxLayout* m_recentRows;
};

}  // namespace vfsapp
