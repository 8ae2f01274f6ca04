/*
 * Connects the list of access keys, its context menu and the key's form to a GarageKeysModel.
 * refresh updates the list pane and also opens the sheet for a newly created key, while
 * rebuildDetail replaces the form when the state it shows has changed. Menu actions carry the id
 * of the key that was clicked, which need not be the selected one, so an action that needs the
 * key's information first selects it and waits.
 */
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
    : GarageKeysPane(new GarageKeysModel(std::move(admin)), parent) {}

GarageKeysPane::GarageKeysPane(GarageKeysModel* model, QWidget* parent)
    : GarageListPane(
          model,
          {QStringLiteral("key"), QStringLiteral("Keys"), QStringLiteral("New key"),
           QStringLiteral("Choose a key"), QStringLiteral("Couldn't load keys")},
          [model](int row) {
            // The parameter "model" is captured because m_model isn't set until the base class is
            // constructed. A row past the end, or a key without an expired flag, counts as not
            // expired.
            const auto& keys = model->keys();
            return row < keys.size() && keys[row].expired.value_or(false);
          },
          parent),
      m_model(model) {
  list()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list(), &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex index = list()->indexAt(pos);
    // A click on the empty part of the list has no key, so no menu opens.
    if (!index.isValid()) return;
    QMenu* menu = menuFor(m_model->keys().at(index.row()));
    // popup returns at once, so the menu has to delete itself when it closes; otherwise one would
    // pile up under the pane for each right-click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list()->viewport()->mapToGlobal(pos));
  });
  connect(newButton(), &QAbstractButton::clicked, this, &GarageKeysPane::promptNewKey);
  refresh();
}

void GarageKeysPane::refresh() {
  GarageListPane::refresh();
  // created stays set until the sheet is finished, so refreshes in between would open another
  // sheet without the test of m_createdSheet.
  if (m_model->created() && !m_createdSheet) showCreated();
}

void GarageKeysPane::rebuildDetail() {
  // The secret is included, so revealing it rebuilds the form even though the key's information is
  // unchanged.
  Built now{m_model->infoGeneration(), m_model->info(), m_model->error(), m_model->secret(),
            m_model->formEnabled()};
  if (m_built && *m_built == now) return;
  m_built = now;
  showDetail(now.info ? buildForm(*now.info) : nullptr);
}

QMenu* GarageKeysPane::menuFor(const garage::GKeySummary& key) {
  auto* menu = new QMenu(this);
  menu->addAction(QStringLiteral("Rename…"), this, [this, key] { promptRename(key); });
  menu->addSeparator();
  const QString id = key.id;
  menu->addAction(QStringLiteral("Copy Access Key ID"), this, [id] { copyText(id, false); });
  // The secret comes through a callback and is copied with the flag true, where the plain key id
  // above uses false.
  menu->addAction(QStringLiteral("Copy Secret Key"), this, [this, id] {
    m_model->copySecret(id, [](const QString& secret) { copyText(secret, true); });
  });
  menu->addSeparator();
  // The permission is read from the loaded information, so the entry is offered only for the key
  // that this information belongs to.
  if (m_model->info() && m_model->info()->accessKeyId == id) {
    QAction* create = menu->addAction(QStringLiteral("Can Create Buckets"));
    create->setCheckable(true);
    create->setChecked(m_model->info()->permissions.createBucket);
    create->setEnabled(m_model->formEnabled());
    connect(create, &QAction::triggered, this, [this](bool on) { m_model->setCreate(on); });
  }
  menu->addAction(QStringLiteral("Add Bucket Access…"), this, [this, id] {
    // For a key that isn't selected, say B while A is shown, B is selected first. Changes that
    // arrive while the form is disabled are ignored, and the first one with the form enabled
    // starts adding the bucket. If the user moves on to C before that, the request is dropped.
    if (m_model->selection() != id) {
      m_model->setSelection(id);
      // Once the key's information is shown, the sheet opens.
      auto* once = new QObject(this);
      // "once" is the context of the connection, so deleting it ends the listening. It uses
      // deleteLater because the lambda is still running on that connection.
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
  openPrompt(QStringLiteral("New Access Key"), QString(), QStringLiteral("Create"),
             [this](const QString& text) { m_model->create(text); });
}

void GarageKeysPane::promptRename(const garage::GKeySummary& key) {
  const QString id = key.id;
  // Renames by the clicked key's id, whereas the form's Rename button works on the model's rename
  // text.
  openPrompt(QStringLiteral("Rename Key"), key.name, QStringLiteral("Rename"),
             [this, id](const QString& text) { m_model->renameKey(id, text); });
}

// Shared by the form's delete button and the context menu; the name is only for the question, and
// the id decides what is deleted.
void GarageKeysPane::confirmDelete(const QString& id, const QString& name) {
  confirm(QStringLiteral("Delete key %1?").arg(visibleName(name)),
          QStringLiteral("Apps using it lose access at once. This can't be undone."),
          QStringLiteral("Delete Key"), [this, id] { m_model->remove(id); });
}

void GarageKeysPane::confirmRemoveBucket(const garage::GKeyBucket& bucket) {
  // The information may be gone by now; the question then shows an empty key name, but the bucket
  // id still stands.
  const QString keyName = m_model->info() ? m_model->info()->name : QString();
  const QString id = bucket.id;
  // Both names are filled in by one arg call, so a key named "a%2" keeps its "%2" instead of
  // having the bucket's name put there.
  confirm(QStringLiteral("Remove %1's access to %2?")
              .arg(visibleName(keyName), visibleName(bucket.name())),
          QStringLiteral("Apps using this key can no longer reach the bucket. Its files stay."),
          QStringLiteral("Remove Access"), [this, id] {
            m_model->setPerms(id, garage::GPerms{true, true, true}, false);
          });
}

// Needs created to be set, which refresh checks before the call. The key is copied, so the sheet's
// contents don't depend on the model keeping it.
void GarageKeysPane::showCreated() {
  const garage::GKeyInfo key = *m_model->created();
  auto* sheet = new QDialog(this);
  sheet->setWindowTitle(QStringLiteral("Key %1 created").arg(visibleName(key.name)));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setFixedWidth(520);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(Style::kSheetMargin, Style::kSheetMargin, Style::kSheetMargin,
                             Style::kSheetMargin);
  column->setSpacing(Style::kSpacingLoose);
  column->addWidget(plainText(
      Style::headlineLabel(QStringLiteral("Key %1 created").arg(visibleName(key.name)), sheet)));
  column->addWidget(Style::secondaryLabel(
      QStringLiteral("Copy the secret now: you can reveal it again here, but apps should store it "
                     "themselves."),
      sheet));
  column->addWidget(
      GarageParts::credential(QStringLiteral("Access key ID"), key.accessKeyId, false, sheet));
  // A missing secret gives an empty field, not a failure.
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
  // Set before the sheet opens, so a refresh from here on finds it and doesn't open a second one.
  m_createdSheet = sheet;
  sheet->open();
}

}  // namespace vfsapp
