#include "Views/Garage/GarageKeysPane.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Views/Admin/AdminParts.h"
#include "Views/Garage/GarageParts.h"
#include "Views/Widgets/CopyButton.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"
#include "Views/Widgets/TextPrompt.h"

namespace vfsapp {

using garage::GarageKeysModel;

GarageKeysPane::GarageKeysPane(garage::GarageAPI admin, QWidget* parent)
    : QWidget(parent), m_model(new GarageKeysModel(std::move(admin), this)) {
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
  auto* rows = new GarageParts::GlyphRows(
      QStringLiteral("key"),
      [this](int row) {
        const auto& keys = m_model->keys();
        return row < keys.size() && keys[row].expired.value_or(false);
      },
      m_list);
  rows->setSourceModel(m_model->list());
  m_list->setModel(rows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  m_list->setAccessibleName(QStringLiteral("Keys"));
  column->addWidget(m_list, 1);
  column->addWidget(Style::divider(left));
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(Style::kSpacing, Style::kSpacing, Style::kSpacing, Style::kSpacing);
  m_new = GarageParts::symbolButton(QStringLiteral("plus"), QStringLiteral("New key"), left);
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
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    m_model->setSelection(m_model->keys().at(selected.first().row()).id);
  });
  connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid()) return;
    QMenu* menu = menuFor(m_model->keys().at(index.row()));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(pos));
  });
  connect(m_model->list(), &RecordModel::recordsApplied, this, &GarageKeysPane::syncSelection);
  connect(m_model, &GarageKeysModel::selectionChanged, this, &GarageKeysPane::syncSelection);
  connect(m_model, &GarageKeysModel::changed, this, &GarageKeysPane::refresh);
  connect(m_new, &QAbstractButton::clicked, this, &GarageKeysPane::promptNewKey);
  refresh();
}

void GarageKeysPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_loaded) return;
  m_loaded = true;
  m_model->load();
}

QWidget* GarageKeysPane::form() const {
  return m_shown && m_shown->objectName() == QLatin1String("form") ? m_shown.data() : nullptr;
}

QWidget* GarageKeysPane::placeholder() const {
  return m_shown && m_shown->objectName() == QLatin1String("placeholder") ? m_shown.data()
                                                                          : nullptr;
}

void GarageKeysPane::syncSelection() {
  m_syncing = true;
  const auto row =
      m_model->selection() ? m_model->list()->rowOf(*m_model->selection()) : std::nullopt;
  if (row)
    m_list->setCurrentIndex(m_list->model()->index(*row, 0));
  else
    m_list->clearSelection();
  m_syncing = false;
}

void GarageKeysPane::refresh() {
  m_count->setText(m_model->countText());
  rebuildDetail();
  if (m_model->created() && !m_createdSheet) showCreated();
}

void GarageKeysPane::rebuildDetail() {
  Built now{m_model->info(), m_model->error(), m_model->secret(), m_model->formEnabled()};
  if (m_built && *m_built == now) return;
  m_built = now;
  QWidget* next = nullptr;
  if (now.info) {
    next = buildForm(*now.info);
    next->setObjectName(QStringLiteral("form"));
  } else {
    next = now.error
               ? AdminParts::emptyState(QStringLiteral("exclamationmark.triangle"),
                                        QStringLiteral("Couldn't load keys"), *now.error, m_detail)
               : AdminParts::emptyState(QStringLiteral("key"), QStringLiteral("Choose a key"),
                                        QString(), m_detail);
    next->setObjectName(QStringLiteral("placeholder"));
  }
  int scrolled = 0;
  if (auto* old = qobject_cast<QScrollArea*>(m_shown.data()))
    scrolled = old->verticalScrollBar()->value();
  m_detail->addWidget(next);
  m_detail->setCurrentWidget(next);
  if (auto* area = qobject_cast<QScrollArea*>(next)) area->verticalScrollBar()->setValue(scrolled);
  if (m_shown) m_shown->deleteLater();
  m_shown = next;
}

QMenu* GarageKeysPane::menuFor(const garage::GKeySummary& key) {
  auto* menu = new QMenu(this);
  menu->addAction(QStringLiteral("Rename…"), this, [this, key] { promptRename(key); });
  menu->addSeparator();
  const QString id = key.id;
  menu->addAction(QStringLiteral("Copy Access Key ID"), this, [id] { copyText(id, false); });
  menu->addAction(QStringLiteral("Copy Secret Key"), this, [this, id] {
    m_model->copySecret(id, [](const QString& secret) { copyText(secret, true); });
  });
  menu->addSeparator();
  if (m_model->info() && m_model->info()->accessKeyId == id) {
    QAction* create = menu->addAction(QStringLiteral("Can Create Buckets"));
    create->setCheckable(true);
    create->setChecked(m_model->info()->permissions.createBucket);
    create->setEnabled(m_model->formEnabled());
    connect(create, &QAction::triggered, this, [this](bool on) { m_model->setCreate(on); });
  }
  menu->addAction(QStringLiteral("Add Bucket Access…"), this, [this, id] {
    if (m_model->selection() != id) {
      m_model->setSelection(id);
      // Once the key's information is shown, the sheet opens.
      auto* once = new QObject(this);
      connect(m_model, &GarageKeysModel::changed, once, [this, once, id] {
        if (m_model->selection() != id) {
          once->deleteLater();
        } else if (m_model->formEnabled()) {
          once->deleteLater();
          m_model->startAddBucket([this] { showAddBucket(); });
        }
      });
      return;
    }
    m_model->startAddBucket([this] { showAddBucket(); });
  });
  menu->addSeparator();
  QAction* remove = menu->addAction(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()),
                                    QStringLiteral("Delete…"));
  const QString name = key.name;
  connect(remove, &QAction::triggered, this, [this, id, name] { confirmDelete(id, name); });
  return menu;
}

void GarageKeysPane::promptNewKey() {
  auto* prompt = new TextPrompt(QStringLiteral("New Access Key"), QStringLiteral("Name"), QString(),
                                QStringLiteral("Create"), this);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  connect(prompt, &TextPrompt::committed, this, [this, prompt](const QString& text) {
    prompt->close();
    m_model->create(text);
  });
  m_prompt = prompt;
  prompt->open();
}

void GarageKeysPane::promptRename(const garage::GKeySummary& key) {
  auto* prompt = new TextPrompt(QStringLiteral("Rename Key"), QStringLiteral("Name"), key.name,
                                QStringLiteral("Rename"), this);
  prompt->setAttribute(Qt::WA_DeleteOnClose);
  const QString id = key.id;
  connect(prompt, &TextPrompt::committed, this, [this, prompt, id](const QString& text) {
    prompt->close();
    m_model->renameKey(id, text);
  });
  m_prompt = prompt;
  prompt->open();
}

void GarageKeysPane::confirmDelete(const QString& id, const QString& name) {
  const QString title = QStringLiteral("Delete key %1?").arg(name);
  auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
  box->setInformativeText(
      QStringLiteral("Apps using it lose access at once. This can't be undone."));
  plainText(box);
  QPushButton* remove = box->addButton(QStringLiteral("Delete Key"), QMessageBox::DestructiveRole);
  remove->setIcon(Glyphs::icon(QStringLiteral("trash"), ErrorText::color()));
  QPushButton* cancel = box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::buttonClicked, this, [this, remove, id](QAbstractButton* b) {
    if (b == remove) m_model->remove(id);
  });
  m_confirm = box;
  box->open();
}

void GarageKeysPane::confirmRemoveBucket(const garage::GKeyBucket& bucket) {
  const QString keyName = m_model->info() ? m_model->info()->name : QString();
  const QString title = QStringLiteral("Remove %1's access to %2?").arg(keyName, bucket.name());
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
  const QString id = bucket.id;
  connect(box, &QMessageBox::buttonClicked, this, [this, remove, id](QAbstractButton* b) {
    if (b == remove) m_model->setPerms(id, garage::GPerms{true, true, true}, false);
  });
  m_confirm = box;
  box->open();
}

void GarageKeysPane::showCreated() {
  const garage::GKeyInfo key = *m_model->created();
  auto* sheet = new QDialog(this);
  sheet->setWindowTitle(QStringLiteral("Key %1 created").arg(key.name));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setFixedWidth(520);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(Style::kSheetMargin, Style::kSheetMargin, Style::kSheetMargin,
                             Style::kSheetMargin);
  column->setSpacing(Style::kSpacingLoose);
  column->addWidget(
      plainText(Style::headlineLabel(QStringLiteral("Key %1 created").arg(key.name), sheet)));
  column->addWidget(Style::secondaryLabel(
      QStringLiteral("Copy the secret now: you can reveal it again here, but apps should store it "
                     "themselves."),
      sheet));
  column->addWidget(
      GarageParts::credential(QStringLiteral("Access key ID"), key.accessKeyId, false, sheet));
  column->addWidget(GarageParts::credential(QStringLiteral("Secret access key"),
                                            key.secretAccessKey.value_or(QString()), true, sheet));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* done = new QPushButton(QStringLiteral("Done"), sheet);
  done->setDefault(true);
  row->addWidget(done);
  column->addLayout(row);
  connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
  // Closing the sheet in any way forgets the secret.
  connect(sheet, &QDialog::finished, this, [this] { m_model->clearCreated(); });
  m_createdSheet = sheet;
  sheet->open();
}

}  // namespace vfsapp
