#include "Views/Garage/GarageBucketsPane.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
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
#include "Views/Widgets/TextPrompt.h"

namespace vfsapp {

using garage::GarageBucketsModel;

GarageBucketsPane::GarageBucketsPane(garage::GarageAPI admin, QWidget* parent)
    : QWidget(parent), m_model(new GarageBucketsModel(std::move(admin), this)) {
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
  m_list->setModel(new GarageParts::GlyphRows(QStringLiteral("shippingbox"), {}, m_list));
  static_cast<GarageParts::GlyphRows*>(m_list->model())->setSourceModel(m_model->list());
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setAccessibleName(QStringLiteral("Buckets"));
  column->addWidget(m_list, 1);
  column->addWidget(Style::divider(left));
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(Style::kSpacing, Style::kSpacing, Style::kSpacing, Style::kSpacing);
  m_new = GarageParts::symbolButton(QStringLiteral("plus"), QStringLiteral("New bucket"), left);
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
  split->setStretchFactor(1, 1);
  split->setSizes({260, 640});

  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (m_syncing) return;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    m_model->setSelection(m_model->buckets().at(rows.first().row()).id);
  });
  connect(m_model->list(), &RecordModel::recordsApplied, this, &GarageBucketsPane::syncSelection);
  connect(m_model, &GarageBucketsModel::selectionChanged, this, &GarageBucketsPane::syncSelection);
  connect(m_model, &GarageBucketsModel::changed, this, &GarageBucketsPane::refresh);
  connect(m_new, &QAbstractButton::clicked, this, &GarageBucketsPane::promptNewBucket);
  refresh();
}

void GarageBucketsPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  m_model->load();
}

QWidget* GarageBucketsPane::form() const {
  return m_shown && m_shown->objectName() == QLatin1String("form") ? m_shown.data() : nullptr;
}

QWidget* GarageBucketsPane::placeholder() const {
  return m_shown && m_shown->objectName() == QLatin1String("placeholder") ? m_shown.data()
                                                                          : nullptr;
}

void GarageBucketsPane::syncSelection() {
  m_syncing = true;
  const auto row =
      m_model->selection() ? m_model->list()->rowOf(*m_model->selection()) : std::nullopt;
  if (row)
    m_list->setCurrentIndex(m_list->model()->index(*row, 0));
  else
    m_list->clearSelection();
  m_syncing = false;
}

void GarageBucketsPane::refresh() {
  m_count->setText(m_model->countText());
  rebuildDetail();
}

void GarageBucketsPane::rebuildDetail() {
  Built now{m_model->info(), m_model->error(), m_model->shown(), m_model->formEnabled(),
            m_model->keys()};
  if (m_built && *m_built == now) return;
  m_built = now;
  QWidget* next = nullptr;
  if (now.shown) {
    next = buildForm(*now.shown, *now.info);
    next->setObjectName(QStringLiteral("form"));
  } else {
    next =
        now.error
            ? AdminParts::emptyState(QStringLiteral("exclamationmark.triangle"),
                                     QStringLiteral("Couldn't load buckets"), *now.error, m_detail)
            : AdminParts::emptyState(QStringLiteral("shippingbox"),
                                     QStringLiteral("Choose a bucket"), QString(), m_detail);
    next->setObjectName(QStringLiteral("placeholder"));
  }
  // Keep the scroll position of a form rebuilt for the same bucket.
  int scrolled = 0;
  if (auto* old = qobject_cast<QScrollArea*>(m_shown.data()))
    scrolled = old->verticalScrollBar()->value();
  m_detail->addWidget(next);
  m_detail->setCurrentWidget(next);
  if (auto* area = qobject_cast<QScrollArea*>(next)) area->verticalScrollBar()->setValue(scrolled);
  if (m_shown) m_shown->deleteLater();
  m_shown = next;
}

void GarageBucketsPane::promptNewBucket() {
  auto* prompt = new TextPrompt(QStringLiteral("New Bucket"), QStringLiteral("Name"), QString(),
                                QStringLiteral("Create"), this);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  connect(prompt, &TextPrompt::committed, this, [this, prompt](const QString& text) {
    prompt->close();
    m_model->create(text);
  });
  m_prompt = prompt;
  prompt->open();
}

void GarageBucketsPane::promptName() {
  auto* prompt = new TextPrompt(QStringLiteral("Add a Name"), QStringLiteral("Name"), QString(),
                                QStringLiteral("Add"), this);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  connect(prompt, &TextPrompt::committed, this, [this, prompt](const QString& text) {
    prompt->close();
    m_model->alias(text, true);
  });
  m_prompt = prompt;
  prompt->open();
}

void GarageBucketsPane::confirmRemoveName(const QString& name) {
  auto* box =
      new QMessageBox(QMessageBox::Warning, QStringLiteral("Remove the name %1?").arg(name),
                      QStringLiteral("Remove the name %1?").arg(name), QMessageBox::NoButton, this);
  box->setInformativeText(QStringLiteral(
      "Apps using this name stop finding the bucket. Its files and other names stay."));
  plainText(box);
  QPushButton* remove = box->addButton(QStringLiteral("Remove Name"), QMessageBox::DestructiveRole);
  remove->setIcon(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()));
  QPushButton* cancel = box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::buttonClicked, this, [this, remove, name](QAbstractButton* b) {
    if (b == remove) m_model->alias(name, false);
  });
  m_confirm = box;
  box->open();
}

void GarageBucketsPane::confirmRemoveAccess(const garage::GBucketKey& key) {
  const QString title = QStringLiteral("Remove %1's access?").arg(key.shownName());
  auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
  box->setInformativeText(
      QStringLiteral("Apps using this key can no longer reach the bucket. Its files stay."));
  plainText(box);
  QPushButton* remove =
      box->addButton(QStringLiteral("Remove Access"), QMessageBox::DestructiveRole);
  remove->setIcon(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()));
  QPushButton* cancel = box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  const QString id = key.accessKeyId;
  connect(box, &QMessageBox::buttonClicked, this, [this, remove, id](QAbstractButton* b) {
    if (b == remove) m_model->setPerms(id, garage::GPerms{true, true, true}, false);
  });
  m_confirm = box;
  box->open();
}

void GarageBucketsPane::askDelete(const QString& name, const QString& id) {
  auto* alert = new QDialog(this);
  alert->setWindowTitle(QStringLiteral("Delete %1?").arg(name));
  alert->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(alert);
  column->setContentsMargins(Style::kSheetMargin, Style::kSheetMargin, Style::kSheetMargin,
                             Style::kSheetMargin);
  column->addWidget(plainText(Style::headlineLabel(QStringLiteral("Delete %1?").arg(name), alert)));
  column->addWidget(plainLabel(QStringLiteral("Type %1 to delete it.").arg(name), alert));
  auto* field = new QLineEdit(alert);
  field->setPlaceholderText(QStringLiteral("Type the bucket's name"));
  field->setObjectName(QStringLiteral("confirmName"));
  column->addWidget(field);
  auto* buttons = new QDialogButtonBox(alert);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  QPushButton* remove = GarageParts::destructiveButton(QStringLiteral("Delete"), alert);
  buttons->addButton(remove, QDialogButtonBox::DestructiveRole);
  remove->setEnabled(false);
  remove->setAutoDefault(false);
  cancel->setDefault(true);
  column->addWidget(buttons);
  connect(field, &QLineEdit::textChanged, remove,
          [remove, name](const QString& text) { remove->setEnabled(text == name); });
  connect(cancel, &QPushButton::clicked, alert, &QDialog::reject);
  connect(remove, &QPushButton::clicked, this, [this, alert, field, name, id] {
    if (field->text() != name) return;
    alert->accept();
    m_model->remove(id);
  });
  m_deleteAlert = alert;
  alert->open();
}

}  // namespace vfsapp
