/*
 * Ties a list view and a stack of detail pages to one GarageListDetailModel. The user's pick goes
 * to the model through setSelection; the model's signals come back through syncSelection, which
 * moves the list, and refresh, which sets the count and calls rebuildDetail. startForm opens a
 * page, deleteSection and the caller fill its rows, finishForm closes it, and showDetail swaps it
 * in or shows a placeholder. m_syncing and the model's applying() keep the list's own moves from
 * being taken for the user's. Prompts and confirmations open without blocking and answer through
 * callbacks.
 */
#include "Views/Garage/GarageListPane.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Views/Admin/AdminParts.h"
#include "Views/Garage/GarageParts.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

// Calls neither load() nor refresh(): while this constructor runs, the derived part doesn't exist
// yet, and refresh() would reach the pure virtual rebuildDetail().
GarageListPane::GarageListPane(garage::GarageListDetailModel* model, Words words,
                               std::function<bool(int row)> dimmed, QWidget* parent)
    : QWidget(parent), m_base(model), m_words(std::move(words)) {
  // As its parent, the pane now deletes the model, so nothing else may own it.
  m_base->setParent(this);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setChildrenCollapsible(false);
  outer->addWidget(split);

  auto* left = new QWidget(split);
  left->setMinimumWidth(220);
  left->setMaximumWidth(340);
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_list = new QListView(left);
  // An identity proxy keeps the row numbers, so a row of the list can go straight to idAt() and
  // selectedRow() can go straight to the list, with no mapping.
  auto* rows = new GarageParts::GlyphRows(m_words.glyph, std::move(dimmed), m_list);
  rows->setSourceModel(m_base->rows());
  m_list->setModel(rows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setAccessibleName(m_words.listName);
  column->addWidget(m_list, 1);
  column->addWidget(Style::divider(left));
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(Style::kSpacing, Style::kSpacing, Style::kSpacing, Style::kSpacing);
  m_new = GarageParts::symbolButton(QStringLiteral("plus"), m_words.newItem, left);
  bar->addWidget(m_new);
  bar->addStretch(1);
  m_count = Style::captionLabel(QString(), left);
  m_count->setWordWrap(false);
  bar->addWidget(m_count);
  column->addLayout(bar);

  m_detail = new QStackedWidget(split);
  m_detail->setMinimumWidth(420);
  split->addWidget(left);
  split->addWidget(m_detail);
  // Index 1 is the detail: it takes the extra width when the window grows, while the list stops at
  // 340.
  split->setStretchFactor(1, 1);
  split->setSizes({260, 640});

  // setModel() gives the view a new selection model, so this connection has to come after it.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // A load replacing the rows moves the list's current row to a neighbour of a removed one;
    // only the user's choice selects (after a deletion the model selects the first item).
    if (m_syncing || m_base->applying()) return;
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    // A cleared selection isn't passed on, so the model keeps the item it has.
    if (selected.isEmpty()) return;
    m_base->setSelection(m_base->idAt(selected.first().row()));
  });
  // Applied records may have moved the selected item to another row or removed it, so the list is
  // set again from the model after each load.
  connect(m_base->rows(), &RecordModel::recordsApplied, this, &GarageListPane::syncSelection);
  connect(m_base, &garage::GarageListDetailModel::selectionChanged, this,
          &GarageListPane::syncSelection);
  // A pointer to a virtual member is resolved when the signal fires, so an override of refresh()
  // in a derived pane is what runs.
  connect(m_base, &garage::GarageListDetailModel::changed, this, &GarageListPane::refresh);
}

// Show events come again whenever the pane returns to view, so m_loaded lets only the first one
// load. A load that fails isn't repeated by showing the pane again.
void GarageListPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  m_base->load();
}

// The two kinds of page are told apart by the object name showDetail gives them, so a form must
// not be renamed after it is shown.
QWidget* GarageListPane::form() const {
  return m_shown && m_shown->objectName() == QLatin1String("form") ? m_shown.data() : nullptr;
}

QWidget* GarageListPane::placeholder() const {
  return m_shown && m_shown->objectName() == QLatin1String("placeholder") ? m_shown.data()
                                                                          : nullptr;
}

// Moving the current index emits selectionChanged before the call returns. Without m_syncing the
// handler would send the model's own choice back to it as if the user had made it.
void GarageListPane::syncSelection() {
  m_syncing = true;
  if (const std::optional<int> row = m_base->selectedRow())
    m_list->setCurrentIndex(m_list->model()->index(*row, 0));
  else
    m_list->selectionModel()->clear();  // no current row either, so none moves onto a neighbour
  m_syncing = false;
}

void GarageListPane::refresh() {
  m_count->setText(m_base->countText());
  rebuildDetail();
}

// Swaps the detail page. The new page is in the stack and current before the old one goes, and
// m_shown has to point at the old one until its scroll position has been read.
void GarageListPane::showDetail(QWidget* form) {
  QWidget* next = form;
  if (next) {
    next->setObjectName(QStringLiteral("form"));
  } else {
    // With no error the placeholder asks for a choice; with one it carries the failure title and
    // the error text.
    const std::optional<QString>& error = m_base->error();
    next = error ? AdminParts::emptyState(QStringLiteral("exclamationmark.triangle"),
                                          m_words.failed, *error, m_detail)
                 : AdminParts::emptyState(m_words.glyph, m_words.choose, QString(), m_detail);
    next->setObjectName(QStringLiteral("placeholder"));
  }
  // Keep the scroll position of a form rebuilt for the same item.
  int scrolled = 0;
  // A page that isn't a scroll area leaves this at 0, so the form after it starts at the top.
  if (auto* old = qobject_cast<QScrollArea*>(m_shown.data()))
    scrolled = old->verticalScrollBar()->value();
  m_detail->addWidget(next);
  m_detail->setCurrentWidget(next);
  if (auto* area = qobject_cast<QScrollArea*>(next)) area->verticalScrollBar()->setValue(scrolled);
  // Deleted later, not at once: the rebuild may have been started by a button on the old page,
  // which must outlive its own signal.
  if (m_shown) m_shown->deleteLater();
  m_shown = next;
  // A new error text is scrolled into view: it is the form's last section, often below the fold
  // of the button that caused it.
  const std::optional<QString> error = form ? m_base->error() : std::nullopt;
  // Only a text that differs from the last one scrolls, so a rebuild with the same error leaves
  // the user's position alone. A form without an error, or a placeholder, resets m_shownError, so
  // the same text coming back after that scrolls again.
  if (error && error != m_shownError) {
    QPointer<QScrollArea> area = qobject_cast<QScrollArea*>(next);
    QPointer<QWidget> label = next->findChild<QWidget*>(QStringLiteral("error"));
    if (area && label)
      QMetaObject::invokeMethod(
          area,
          [area, label] {
            // Another rebuild may have deleted the page before this queued call runs; the
            // QPointers are null then.
            if (!area || !label) return;
            // The new page's layout and the scroll range first, then the scroll.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (QLayout* layout = area->widget()->layout()) layout->activate();
            area->ensureWidgetVisible(label);
          },
          Qt::QueuedConnection);
  }
  m_shownError = error;
}

GarageListPane::FormPage GarageListPane::startForm(bool enabled) {
  FormPage form;
  form.scroll = new QScrollArea(m_detail);
  form.scroll->setWidgetResizable(true);
  form.scroll->setFrameShape(QFrame::NoFrame);
  form.page = new QWidget(form.scroll);
  form.outer = new QVBoxLayout(form.page);
  form.outer->setContentsMargins(Style::kMargin, Style::kMargin, Style::kMargin, Style::kMargin);
  form.outer->setSpacing(Style::kSpacingLoose);
  // The body is a widget of its own so that one setEnabled covers all its controls, while the
  // error that finishForm puts on the page beside it stays enabled.
  form.body = new QWidget(form.page);
  form.body->setObjectName(QStringLiteral("body"));
  form.body->setEnabled(enabled);
  form.rows = new QVBoxLayout(form.body);
  form.rows->setContentsMargins(0, 0, 0, 0);
  form.rows->setSpacing(Style::kSpacingLoose);
  return form;
}

QVBoxLayout* GarageListPane::deleteSection(const FormPage& form, const QString& text, bool enabled,
                                           std::function<void()> clicked) {
  QVBoxLayout* danger = nullptr;
  // section() sets danger, which is null until this call.
  form.rows->addWidget(GarageParts::section(QString(), form.body, &danger));
  QPushButton* remove = GarageParts::destructiveButton(text, form.body);
  remove->setObjectName(QStringLiteral("delete"));
  remove->setEnabled(enabled);
  connect(remove, &QPushButton::clicked, this, [clicked] { clicked(); });
  auto* removeRow = new QHBoxLayout;
  removeRow->addWidget(remove);
  removeRow->addStretch(1);
  danger->addLayout(removeRow);
  return danger;
}

// Call it once, after the last section. The stretch comes after the error, so body and error stay
// together at the top of a tall pane.
QWidget* GarageListPane::finishForm(const FormPage& form) {
  form.outer->addWidget(form.body);
  if (m_base->error()) {
    QLabel* error = ErrorText::label(form.page);
    error->setObjectName(QStringLiteral("error"));
    error->setText(*m_base->error());
    form.outer->addWidget(error);
  }
  form.outer->addStretch(1);
  form.scroll->setWidget(form.page);
  return form.scroll;
}

void GarageListPane::openPrompt(const QString& title, const QString& text, const QString& button,
                                std::function<void(const QString&)> committed) {
  auto* prompt = new TextPrompt(title, QStringLiteral("Name"), text, button, this);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  connect(prompt, &TextPrompt::committed, this, [prompt, committed](const QString& typed) {
    // Closing deletes the prompt only once control is back in the event loop, so `typed` is still
    // valid for committed(), which runs with the prompt already gone from the screen.
    prompt->close();
    committed(typed);
  });
  m_prompt = prompt;
  prompt->open();
}

void GarageListPane::confirm(const QString& title, const QString& informative,
                             const QString& button, std::function<void()> confirmed) {
  auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
  box->setInformativeText(informative);
  plainText(box);
  QPushButton* destructive = box->addButton(button, QMessageBox::DestructiveRole);
  destructive->setIcon(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()));
  QPushButton* cancel = box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Cancel arrives here too, so the clicked button is compared before anything is run.
  connect(box, &QMessageBox::buttonClicked, this,
          [destructive, confirmed](QAbstractButton* clicked) {
            if (clicked == destructive) confirmed();
          });
  m_confirm = box;
  box->open();
}

}  // namespace vfsapp
