/*
 * Lets the user type a path, offers matching folders and hands the chosen one to a callback. The
 * GoToFolder model holds the text, the suggestions and the highlighted row, and the widgets only
 * mirror it. Typing, hovering and the arrow keys change the model, and its signals redraw the
 * field, the rows and the highlight. Return or a click ends in commit, which closes the dialog and
 * then calls the callback.
 */
#include "Views/Browser/GoToFolderView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "Browser/GoToFolder.h"
#include "Views/Widgets/Glyphs.h"

namespace vfsapp {

namespace {

// "Users  ›  me  ›  Documents" with the typed part of the last segment in bold.
QString crumbHtml(const QString& path, const QString& leaf, bool highlighted,
                  const QPalette& palette) {
  // A highlighted row gets light separators and white text, since it lies on the list's selection
  // colour. Other rows use the palette, so they follow the system's appearance.
  const QStringList parts = GoToFolder::crumbParts(path);
  QColor separator = highlighted ? QColor(235, 235, 235) : palette.color(QPalette::PlaceholderText);
  QString html;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0)
      html += QStringLiteral("<span style=\"color:%1\">&nbsp;&nbsp;\u203A&nbsp;&nbsp;</span>")
                  .arg(separator.name(QColor::HexRgb));
    const QString& part = parts[i];
    // The match ignores case, but the path's own spelling is shown: with "doc" typed, "Documents"
    // gets a bold "Doc" and a plain "uments". The part is cut first and escaped after, so the cut
    // cannot fall inside an escaped character, and a name holding angle brackets is shown as text.
    if (i == parts.size() - 1 && !leaf.isEmpty() && part.toLower().startsWith(leaf.toLower()))
      html += QStringLiteral("<b>") + part.left(leaf.size()).toHtmlEscaped() +
              QStringLiteral("</b>") + part.mid(leaf.size()).toHtmlEscaped();
    else
      html += part.toHtmlEscaped();
  }
  if (highlighted)
    return QStringLiteral("<span style=\"color:#ffffff\">") + html + QStringLiteral("</span>");
  return html;
}

}  // namespace

// The connections are made before the start text goes into the model, so the signals from that
// first setText fill the field and the suggestions like later ones.
GoToFolderView::GoToFolderView(Engine& engine, const QString& connectionId, const QString& start,
                               std::function<void(const QString&)> go, QWidget* parent)
    : QDialog(parent),
      m_model(new GoToFolder(engine, connectionId, this)),
      m_go(std::move(go)),
      m_field(new QLineEdit(this)),
      m_clear(new QToolButton(this)),
      m_suggestionsBox(new QWidget(this)),
      m_list(new QListWidget(m_suggestionsBox)) {
  setWindowTitle(QStringLiteral("Go to Folder"));
  setModal(true);
  m_field->setFrame(false);
  QFont big = m_field->font();
  big.setPointSizeF(big.pointSizeF() * 1.35);
  m_field->setFont(big);
  m_field->setPlaceholderText(m_model->placeholder());
  m_field->setAccessibleName(QStringLiteral("Folder path"));
  // The filter sees the keys before the line edit does. Without it Tab would move the focus away
  // and Return would not reach commit.
  m_field->installEventFilter(this);
  m_clear->setIcon(Glyphs::icon(QStringLiteral("xmark.circle.fill"),
                                palette().color(QPalette::PlaceholderText)));
  m_clear->setAutoRaise(true);
  m_clear->setToolTip(QStringLiteral("Clear"));
  m_clear->setAccessibleName(QStringLiteral("Clear"));
  // The button and the list refuse the focus, so the field keeps it and typing goes on after a
  // click on either.
  m_clear->setFocusPolicy(Qt::NoFocus);

  auto* inputRow = new QWidget(this);
  inputRow->setFixedWidth(640);
  m_suggestionsBox->setFixedWidth(640);
  auto* input = new QHBoxLayout(inputRow);
  input->setContentsMargins(14, 14, 14, 14);
  input->addWidget(m_field, 1);
  input->addWidget(m_clear);

  auto* divider = new QFrame(m_suggestionsBox);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Sunken);
  auto* caption = new QLabel(QStringLiteral("Go to:"), m_suggestionsBox);
  QPalette cp = caption->palette();
  cp.setColor(QPalette::WindowText, cp.color(QPalette::PlaceholderText));
  caption->setPalette(cp);
  caption->setContentsMargins(14, 8, 14, 0);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setMaximumHeight(320);
  m_list->setFocusPolicy(Qt::NoFocus);
  // Without mouse tracking, itemEntered would come only while a button is pressed, and hovering
  // would not move the highlight.
  m_list->setMouseTracking(true);
  m_list->setAccessibleName(QStringLiteral("Suggestions"));
  m_list->setUniformItemSizes(true);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setTextElideMode(Qt::ElideLeft);
  auto* box = new QVBoxLayout(m_suggestionsBox);
  box->setContentsMargins(0, 0, 0, 8);
  box->setSpacing(2);
  box->addWidget(divider);
  box->addWidget(caption);
  box->addWidget(m_list);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(inputRow);
  layout->addWidget(m_suggestionsBox);
  // Ties the dialog to its size hint, so it grows and shrinks as the suggestions box is shown,
  // resized or hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // textEdited comes from the user's typing and not from setText, so text the model writes back to
  // the field does not return to the model.
  connect(m_field, &QLineEdit::textEdited, m_model, &GoToFolder::setText);
  connect(m_clear, &QToolButton::clicked, this, [this] {
    m_field->clear();
    // QLineEdit::clear does not send textEdited, so the model has to be told separately.
    m_model->setText(QString());
  });
  connect(m_model, &GoToFolder::textChanged, this, [this] {
    // Compared first because setText moves the cursor to the end. While the user types in the
    // middle of a path the texts are equal, and the cursor stays where it is.
    if (m_field->text() != m_model->text()) m_field->setText(m_model->text());
    m_clear->setVisible(!m_model->text().isEmpty());
  });
  connect(m_model, &GoToFolder::suggestionsChanged, this, &GoToFolderView::showSuggestions);
  connect(m_model, &GoToFolder::highlightedChanged, this, &GoToFolderView::showHighlight);
  connect(m_list, &QListWidget::itemEntered, this,
          [this](QListWidgetItem* item) { m_model->setHighlighted(m_list->row(item)); });
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    commit(m_model->suggestions().value(m_list->row(item)));
  });

  // Both start hidden and must be set so before setText below, whose signals may show them again.
  m_clear->setVisible(false);
  m_suggestionsBox->setVisible(false);
  m_model->setText(start);
  m_field->setFocus();
}

// Builds the rows from nothing on each change. They are made in plain colours, and showHighlight
// at the end colours the highlighted one.
void GoToFolderView::showSuggestions() {
  m_list->clear();
  const QStringList& s = m_model->suggestions();
  const QString leaf = m_model->split().second;
  for (qsizetype i = 0; i < s.size(); ++i) {
    auto* item = new QListWidgetItem(m_list);
    auto* label = new QLabel(crumbHtml(s[i], leaf, false, palette()), m_list);
    label->setContentsMargins(10, 4, 10, 4);
    label->setTextFormat(Qt::RichText);
    // The label covers its row, so it lets the mouse through. Otherwise the list would get neither
    // the hover nor the click.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    item->setData(Qt::AccessibleTextRole, s[i]);
    item->setSizeHint(QSize(600, label->sizeHint().height()));
    m_list->setItemWidget(item, label);
  }
  m_suggestionsBox->setVisible(!s.isEmpty());
  if (!s.isEmpty()) {
    const int rows = int(qMin<qsizetype>(s.size(), 12));
    // The list fits its rows up to a limit. With rows 24 high, 3 suggestions give 3 * 24 + 4 = 76.
    // With rows 30 high, 12 would give 364, which is held at 320, and the rest scrolls. The height
    // is taken from row 0, so the list must not be empty here.
    m_list->setFixedHeight(qMin(320, rows * m_list->sizeHintForRow(0) + 4));
  }
  showHighlight();
}

// Goes through the rows one by one rather than just the new one, since the row that lost the
// highlight must get its normal colours back.
void GoToFolderView::showHighlight() {
  const int row = m_model->highlighted();
  const QString leaf = m_model->split().second;
  for (int i = 0; i < m_list->count(); ++i) {
    auto* label = qobject_cast<QLabel*>(m_list->itemWidget(m_list->item(i)));
    if (!label) continue;
    const bool on = i == row;
    label->setText(crumbHtml(m_model->suggestions().value(i), leaf, on, palette()));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText,
               on ? QColor(Qt::white) : palette().color(QPalette::WindowText));
    label->setPalette(p);
  }
  // The list's own selection draws the highlight under the row's text.
  if (row >= 0 && row < m_list->count()) {
    // Nothing listens to the list's current row, so setting it does not feed back into the model.
    // A highlight outside the list skips this step.
    m_list->setCurrentRow(row);
    m_list->scrollToItem(m_list->item(row));
  }
}

// The path is worked out first, then the dialog is accepted, and the callback runs last, when the
// sheet is already closed. An empty callback is allowed.
void GoToFolderView::commit(const QString& path) {
  const QString chosen = GoToFolder::commitPath(path, m_model->isLocal());
  accept();
  if (m_go) m_go(chosen);
}

bool GoToFolderView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_field && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // With suggestions listed, Return takes the highlighted one, not the typed text. The text
        // counts only when the list is empty.
        commit(m_model->suggestions().isEmpty()
                   ? m_model->text()
                   : m_model->suggestions().value(m_model->highlighted()));
        return true;
      case Qt::Key_Down:
        m_model->move(1);
        return true;
      case Qt::Key_Up:
        m_model->move(-1);
        return true;
      // Returning true stops the key here, otherwise Tab would also move the focus on.
      case Qt::Key_Tab:
        m_model->complete();
        return true;
      case Qt::Key_Escape:
        reject();
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vfsapp
