// The preview panel: a window of its own (not modal) that shows the preview session's current
// file (an image fitted into the panel, a PDF, text, or the file's icon, kind and size with
// "Open with Default App") and pages through its items with the arrow keys. Space closes it as
// the browser's space key does; Escape and the window's close button close it while a fetch
// still running may open it again.
//
// Nothing here lays out more than a screenful at once on the window's thread: text goes into
// the view in slices between events (lines were already broken where very long), and a PDF is
// opened and drawn on a thread of its own (PdfPages), one page at a time with its own page
// buttons (Page Up and Page Down).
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

  // What is drawn now: "image", "pdf", "text", "other" or "" while reading (a PDF counts as
  // shown once it is open; its page follows).
  QString shownKind() const { return m_kind; }
  // The PDF page drawn now (0-based), or -1 while none is.
  int drawnPdfPage() const { return m_pdfDrawn; }
  // A PDF is being opened on its own thread.
  bool openingPdf() const;
  // Text still waiting to be handed to the text view (it goes in slices between events).
  bool fillingText() const { return !m_textRest.isEmpty(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void follow();
  void show(const PreviewContent& content);
  void page(int step);
  void updateCounter();
  void showText(const PreviewContent& content);
  void feedText();
  void turnPdfPage(int step);
  void updatePdfPage();
  void fillOther(const PreviewContent& content);
  void pdfLoaded();
  void drawPdfPage();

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
  QLabel* m_textNote;
  QStringList m_textRest;  // slices of the text not yet in the view, in order
  class PdfPages* m_pdfPages;
  class FittedImage* m_pdf;
  int m_pdfAt = 0;              // the page shown or being drawn
  int m_pdfDrawn = -1;          // the page drawn now
  QWidget* m_pdfBar = nullptr;  // page buttons and "Page 1 of 12"
  QToolButton* m_pdfPrevious = nullptr;
  QToolButton* m_pdfNext = nullptr;
  QLabel* m_pdfPage = nullptr;
  QWidget* m_other;
  QLabel* m_otherIcon;
  QLabel* m_otherName;
  QLabel* m_otherKind;
  QString m_kind;
  QString m_showing;  // the path whose content is read or shown
  bool m_closingBySession = false;
};

}  // namespace vfsapp
