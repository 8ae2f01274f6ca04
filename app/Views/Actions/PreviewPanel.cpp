/*
 * A separate window that shows the session's current file as an image, text, a PDF page or, for
 * anything else, an icon with details. A change of file in the session reaches follow, which
 * starts an asynchronous read; the result goes to show, which picks the page of the stack. Long
 * text and PDF pages arrive in later steps, so results are checked against m_showing, m_kind or
 * m_pdfAt before they are used. Keys and buttons don't change the file themselves: they ask the
 * session, and its signal brings the new file back here.
 */
#include "Views/Actions/PreviewPanel.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Actions/PdfPages.h"
#include "Actions/PreviewContent.h"
#include "Actions/PreviewSession.h"
#include "Helpers/Formats.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"

namespace vfsapp {

// An image drawn as large as fits, never larger than itself, centred, sharp on HiDPI screens.
class FittedImage : public QWidget {
 public:
  using QWidget::QWidget;
  void setImage(QImage image) {
    m_image = std::move(image);
    update();
  }
  // The room an image has, in device pixels.
  QSize room() const {
    // Twelve units of margin on each side are taken off before scaling to device pixels. A 720 x
    // 540 widget at ratio 2 gives 696 x 516, then 1392 x 1032. The result is never below 1 x 1, so
    // a tiny widget still yields a valid size to render.
    return ((QSizeF(size()) - QSizeF(24, 24)) * devicePixelRatioF()).toSize().expandedTo({1, 1});
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (m_image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dpr = devicePixelRatioF();
    // Dividing by the ratio maps one image pixel to one device pixel: an image 1000 pixels wide
    // takes 500 units at ratio 2.
    QSizeF natural = QSizeF(m_image.size()) / dpr;
    const QSizeF room = QSizeF(size()) - QSizeF(24, 24);
    // Only too large an image is scaled. In a 720 x 540 widget at ratio 1, a 2000 x 1000 image
    // becomes 696 x 348 and is drawn at 12, 96.
    if (natural.width() > room.width() || natural.height() > room.height())
      natural = natural.scaled(room, Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2),
                        natural);
    p.drawImage(target, m_image);
  }

 private:
  QImage m_image;
};

namespace {

// Text goes into the view in slices of about this many characters, one slice per turn of the
// event loop: each slice is a few milliseconds of work.
constexpr qsizetype kTextSliceChars = 32 * 1024;

// The text cut at line ends into slices of about kTextSliceChars (lines are short already).
QStringList slices(const QString& text) {
  QStringList out;
  qsizetype from = 0;
  while (from < text.size()) {
    qsizetype to = from + kTextSliceChars;
    if (to >= text.size()) {
      out << text.mid(from);
      break;
    }
    // The cut is at the first line end at or after the target size, and that line end is left out;
    // feedText puts it back. Take 70,000 characters with line ends at 32,800 and 65,600: the
    // slices are 32,800, 32,799 and 4,399 long. With no further line end the rest is one slice,
    // and an empty text gives no slices.
    const qsizetype end = text.indexOf(u'\n', to);
    if (end < 0) {
      out << text.mid(from);
      break;
    }
    out << text.mid(from, end - from);
    from = end + 1;
  }
  return out;
}

QToolButton* glyphButton(const QString& symbol, const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(Glyphs::icon(symbol));
  b->setAccessibleName(name);
  b->setToolTip(name);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// The window flag makes this a window of its own although it has a parent, which still deletes it.
// The selection is passed as a function so that Space uses what is selected at that moment.
PreviewPanel::PreviewPanel(PreviewSession& session, std::function<QList<Entry>()> selection,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session), m_selection(std::move(selection)) {
  setWindowTitle(QStringLiteral("Preview"));
  setAccessibleName(QStringLiteral("Preview"));
  resize(720, 540);

  auto* top = new QHBoxLayout;
  m_previous = glyphButton(QStringLiteral("chevron.left"), QStringLiteral("Previous Item"), this);
  m_next = glyphButton(QStringLiteral("chevron.right"), QStringLiteral("Next Item"), this);
  m_counter = new QLabel(this);
  m_title = plainLabel(QString(), this);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_open = new QPushButton(QStringLiteral("Open with Default App"), this);
  m_open->setAutoDefault(false);
  top->addWidget(m_previous);
  top->addWidget(m_next);
  top->addWidget(m_counter);
  top->addSpacing(8);
  top->addWidget(m_title, 1);
  top->addWidget(m_open);

  m_pages = new QStackedWidget(this);
  m_image = new FittedImage(m_pages);
  m_image->setAccessibleName(QStringLiteral("Image"));
  m_text = new QPlainTextEdit(m_pages);
  m_text->setReadOnly(true);
  m_text->setAccessibleName(QStringLiteral("Text"));
  m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Without this, the slices appended later would each be recorded as a step to undo.
  m_text->setUndoRedoEnabled(false);
  m_textNote = plainLabel(QString(), this);
  m_textNote->setForegroundRole(QPalette::PlaceholderText);
  m_textNote->hide();
  m_other = new QWidget(m_pages);
  auto* otherLayout = new QVBoxLayout(m_other);
  otherLayout->addStretch();
  m_otherIcon = new QLabel(m_other);
  m_otherIcon->setAlignment(Qt::AlignCenter);
  m_otherName = plainLabel(QString(), m_other);
  m_otherName->setAlignment(Qt::AlignCenter);
  m_otherName->setFont(bold);
  m_otherKind = new QLabel(m_other);
  m_otherKind->setAlignment(Qt::AlignCenter);
  m_otherKind->setForegroundRole(QPalette::PlaceholderText);
  otherLayout->addWidget(m_otherIcon);
  otherLayout->addWidget(m_otherName);
  otherLayout->addWidget(m_otherKind);
  otherLayout->addStretch();
  m_pages->addWidget(m_image);
  m_pages->addWidget(m_text);
  m_pages->addWidget(m_other);
  m_pdfPages = new PdfPages(this);
  m_pdf = new FittedImage(m_pages);
  m_pdf->setAccessibleName(QStringLiteral("PDF"));
  m_pages->addWidget(m_pdf);
  m_pdfBar = new QWidget(this);
  auto* pdfBar = new QHBoxLayout(m_pdfBar);
  pdfBar->setContentsMargins(0, 0, 0, 0);
  m_pdfPrevious =
      glyphButton(QStringLiteral("chevron.left"), QStringLiteral("Previous Page"), this);
  m_pdfNext = glyphButton(QStringLiteral("chevron.right"), QStringLiteral("Next Page"), this);
  m_pdfPage = new QLabel(m_pdfBar);
  pdfBar->addStretch();
  pdfBar->addWidget(m_pdfPrevious);
  pdfBar->addWidget(m_pdfPage);
  pdfBar->addWidget(m_pdfNext);
  pdfBar->addStretch();
  m_pdfBar->hide();
  connect(m_pdfPrevious, &QToolButton::clicked, this, [this] { turnPdfPage(-1); });
  connect(m_pdfNext, &QToolButton::clicked, this, [this] { turnPdfPage(1); });
  connect(m_pdfPages, &PdfPages::loaded, this, &PreviewPanel::pdfLoaded);
  connect(m_pdfPages, &PdfPages::rendered, this, [this](int page, const QImage& image) {
    // Rendering finishes later, so a page is dropped if the user has turned on or another kind of
    // file is shown by then.
    if (page != m_pdfAt || m_kind != QLatin1String("pdf")) return;
    m_pdf->setImage(image);
    m_pdfDrawn = page;
  });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_pages, 1);
  layout->addWidget(m_textNote);
  layout->addWidget(m_pdfBar);
  setFocusPolicy(Qt::StrongFocus);
  // Clicking these buttons doesn't give them the focus, so the arrow keys and Space keep working
  // on the panel. They can still be reached with Tab.
  for (QWidget* w : {static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_next),
                     static_cast<QWidget*>(m_open)})
    w->setFocusPolicy(Qt::TabFocus);

  connect(m_previous, &QToolButton::clicked, this, [this] { page(-1); });
  connect(m_next, &QToolButton::clicked, this, [this] { page(1); });
  connect(m_open, &QPushButton::clicked, this, [this] {
    if (m_session.current()) QDesktopServices::openUrl(*m_session.current());
  });
  connect(&m_session, &PreviewSession::currentChanged, this, &PreviewPanel::follow);
  connect(&m_session, &PreviewSession::itemsChanged, this, &PreviewPanel::updateCounter);
  follow();
}

PreviewPanel::~PreviewPanel() = default;

bool PreviewPanel::openingPdf() const { return m_pdfPages->loading(); }

// Brings the window in line with the session: no current file hides it, and a new one is read and
// shown. The same path isn't read again, so a window hidden and reopened on the same file comes
// back with the contents it had.
void PreviewPanel::follow() {
  updateCounter();
  if (!m_session.current()) {
    m_closingBySession = true;
    hide();
    m_closingBySession = false;
    return;
  }
  const QString path = m_session.current()->toLocalFile();
  if (path != m_showing) {
    m_showing = path;
    // Until the new content is in, no kind is set, which turns the PDF methods into no-ops.
    m_kind.clear();
    m_title->setText(QFileInfo(path).fileName());
    setWindowTitle(QFileInfo(path).fileName());
    const QSize bound = QSize(2048, 2048);
    PreviewContent::readAsync(path, bound, this, [this](PreviewContent content) {
      // Reads can overtake each other when the user steps through files quickly; only the one for
      // the latest path is shown.
      if (content.path == m_showing) show(content);
    });
  }
  if (!isVisible()) {
    // Qualified because the show that takes a PreviewContent hides the inherited one.
    QWidget::show();
    raise();
    activateWindow();
  }
}

// First drops everything left from the previous file, so pending text slices and an old PDF page
// can't show up under the new one, then switches to the page for this kind.
void PreviewPanel::show(const PreviewContent& c) {
  m_textRest.clear();
  m_textNote->hide();
  m_pdfBar->hide();
  m_pdfPages->close();
  m_pdf->setImage({});
  m_pdfDrawn = -1;
  switch (c.kind) {
    case PreviewContent::Kind::Image:
      m_image->setImage(c.image);
      m_pages->setCurrentWidget(m_image);
      m_kind = QStringLiteral("image");
      return;
    case PreviewContent::Kind::Text:
      showText(c);
      return;
    case PreviewContent::Kind::Pdf:
      // Opened on the document's own thread: the window shows it once it is open, or the file's
      // icon, kind and size when it can't be read.
      fillOther(c);
      // m_kind stays empty here until pdfLoaded sets it, so page turning and drawing wait for the
      // document to be open.
      m_pdfAt = 0;
      m_pages->setCurrentWidget(m_pdf);
      m_pdfPages->open(c.path);
      return;
    case PreviewContent::Kind::Other:
      break;
  }
  fillOther(c);
  m_pages->setCurrentWidget(m_other);
  m_kind = QStringLiteral("other");
}

// Fills the fallback page without switching to it. The icon is the theme's for the exact type,
// then the theme's generic one, then a built-in glyph for themes that have neither. Folders show
// no size.
void PreviewPanel::fillOther(const PreviewContent& c) {
  QMimeDatabase db;
  const QMimeType mime = db.mimeTypeForName(c.mimeType);
  QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
  if (icon.isNull())
    icon = Glyphs::icon(c.isDir ? QStringLiteral("folder") : QStringLiteral("doc"));
  m_otherIcon->setPixmap(icon.pixmap(QSize(96, 96), devicePixelRatioF()));
  m_otherName->setText(c.name);
  m_otherKind->setText(
      c.isDir ? c.kindName : QStringLiteral("%1 \u2014 %2").arg(c.kindName, Fmt::bytes(c.size)));
}

// The first slice is set at once so that the start of the file is readable immediately; the rest
// is queued for feedText. Empty text clears the view.
void PreviewPanel::showText(const PreviewContent& c) {
  QStringList parts = slices(c.text);
  m_text->setPlainText(parts.isEmpty() ? QString() : parts.takeFirst());
  m_textRest = parts;
  if (!m_textRest.isEmpty()) QTimer::singleShot(0, this, &PreviewPanel::feedText);
  m_textNote->setText(QStringLiteral("Lines longer than %1 characters are shown broken.")
                          .arg(QLocale().toString(qlonglong(PreviewContent::kMaxLineChars))));
  m_textNote->setVisible(c.linesBroken);
  m_pages->setCurrentWidget(m_text);
  m_kind = QStringLiteral("text");
}

// Appends one slice and schedules itself while more remain, giving the event loop a turn in
// between. If another text has replaced the first, a timer still pending takes the next slice of
// the new one, which keeps the order intact.
void PreviewPanel::feedText() {
  if (m_textRest.isEmpty()) return;  // another file came in the meantime
  // A cursor of its own leaves the view's cursor and scroll position to the reader.
  QTextCursor end(m_text->document());
  end.movePosition(QTextCursor::End);
  end.insertText(QStringLiteral("\n") + m_textRest.takeFirst());
  if (!m_textRest.isEmpty()) QTimer::singleShot(0, this, &PreviewPanel::feedText);
}

// The result of an earlier file is ignored by comparing paths. The fallback page was already
// filled when opening began, so a failure only has to switch to it.
void PreviewPanel::pdfLoaded() {
  if (m_pdfPages->path() != m_showing) return;
  if (m_pdfPages->pageCount() < 1) {
    // Not a PDF that can be shown: its icon, kind and size instead.
    m_pages->setCurrentWidget(m_other);
    m_kind = QStringLiteral("other");
    return;
  }
  m_pdfBar->show();
  m_kind = QStringLiteral("pdf");
  updatePdfPage();
  drawPdfPage();
}

void PreviewPanel::drawPdfPage() {
  if (m_kind != QLatin1String("pdf")) return;
  // The request uses the size at this moment, and the image comes back through the rendered
  // signal.
  m_pdfPages->render(m_pdfAt, m_pdf->room());
}

// Steps past either end are ignored: on the first page, a step of -1 gives -1 and returns. The old
// page stays visible until the new one is rendered.
void PreviewPanel::turnPdfPage(int step) {
  if (m_kind != QLatin1String("pdf")) return;
  const int next = m_pdfAt + step;
  if (next < 0 || next >= m_pdfPages->pageCount()) return;
  m_pdfAt = next;
  updatePdfPage();
  drawPdfPage();
}

void PreviewPanel::updatePdfPage() {
  const int count = m_pdfPages->pageCount();
  // m_pdfAt counts from zero, so the first of three pages reads "Page 1 of 3".
  m_pdfPage->setText(QStringLiteral("Page %1 of %2")
                         .arg(QLocale().toString(m_pdfAt + 1), QLocale().toString(count)));
  m_pdfPrevious->setEnabled(m_pdfAt > 0);
  m_pdfNext->setEnabled(m_pdfAt + 1 < count);
}

// Only tells the session which file is next; follow does the rest. At the ends nothing happens,
// with no wrapping around. A current file that isn't in the list has index -1, so a step forward
// goes to the first item.
void PreviewPanel::page(int step) {
  const QList<QUrl>& items = m_session.items();
  if (items.isEmpty() || !m_session.current()) return;
  const qsizetype at = items.indexOf(*m_session.current());
  const qsizetype next = at + step;
  if (next >= 0 && next < items.size()) m_session.setCurrent(items[next]);
}

// The text appears only when there are several items and the current one is among them, as "2 of
// 5" for index 1. The arrows are disabled at the ends to match the limits in page.
void PreviewPanel::updateCounter() {
  const QList<QUrl>& items = m_session.items();
  const qsizetype at = m_session.current() ? items.indexOf(*m_session.current()) : -1;
  m_counter->setText(items.size() > 1 && at >= 0
                         ? QStringLiteral("%1 of %2").arg(at + 1).arg(items.size())
                         : QString());
  m_previous->setEnabled(at > 0);
  m_next->setEnabled(at >= 0 && at + 1 < items.size());
}

// Arrow keys move between files and Page Up and Page Down between PDF pages. Space and Escape go
// to the session, whose signal then updates the window. Other keys keep their normal handling.
void PreviewPanel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      return page(-1);
    case Qt::Key_Right:
    case Qt::Key_Down:
      return page(1);
    case Qt::Key_PageUp:
      return turnPdfPage(-1);
    case Qt::Key_PageDown:
      return turnPdfPage(1);
    case Qt::Key_Space:
      return m_session.toggle(m_selection ? m_selection() : QList<Entry>{});
    case Qt::Key_Escape:
      return m_session.panelClosed();
    default:
      QWidget::keyPressEvent(event);
  }
}

void PreviewPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The page is drawn again for the new room once the window settles on a size.
  if (m_kind == QLatin1String("pdf")) QTimer::singleShot(0, this, &PreviewPanel::drawPdfPage);
}

// Closing hides the window without deleting it, so the same panel can be shown again by follow
// when the session next has a file.
void PreviewPanel::closeEvent(QCloseEvent* event) {
  // The user closed the window: the session forgets the current file (a fetch carries on).
  if (!m_closingBySession) m_session.panelClosed();
  QWidget::closeEvent(event);
}

}  // namespace vfsapp
