// The preview panel: a window of its own (not modal) that shows the preview session's current
// file (an image fitted into the panel, a PDF, text, or the file's icon, kind and size with
// "Open with Default App") and pages through its items with the arrow keys. Space closes it as
// the browser's space key does; Escape and the window's close button close it while a fetch
// still running may open it again.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "Records/Listing.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace vfsapp {

class PreviewSession;
struct PreviewContent;

class PreviewPanel : public QWidget {
  Q_OBJECT

 public:
  // Follows `session` for as long as both live; `entriesForToggle` gives the browser's selection
  // for the space key.
  PreviewPanel(PreviewSession& session, std::function<QList<Entry>()> selection,
               QWidget* parent = nullptr);
  ~PreviewPanel() override;

  // What is drawn now: "image", "pdf", "text", "other" or "" while reading.
  QString shownKind() const { return m_kind; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void follow();
  void show(const PreviewContent& content);
  void page(int step);
  void updateCounter();

  PreviewSession& m_session;
  std::function<QList<Entry>()> m_selection;
  QToolButton* m_previous;
  QToolButton* m_next;
  QLabel* m_counter;
  QLabel* m_title;
  QPushButton* m_open;
  QStackedWidget* m_pages;
  class FittedImage* m_image;
  QPlainTextEdit* m_text;
  QWidget* m_pdf = nullptr;
  QObject* m_pdfDocument = nullptr;  // the PDF view's document
  QWidget* m_other;
  QLabel* m_otherIcon;
  QLabel* m_otherName;
  QLabel* m_otherKind;
  QString m_kind;
  QString m_showing;  // the path whose content is read or shown
  bool m_closingBySession = false;
};

}  // namespace vfsapp
