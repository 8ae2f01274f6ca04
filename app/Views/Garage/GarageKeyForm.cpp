// The key detail of the Garage keys pane and its add-bucket-access sheet.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Views/Garage/GarageKeysPane.h"
#include "Views/Garage/GarageParts.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

using garage::GarageKeysModel;
using garage::GKeyBucket;
using garage::GKeyInfo;

// Builds the key's form from a snapshot that ends with rebuildDetail, so the delete lambda at the
// end works on copies. The rename text and the secret are read from the model because they aren't
// part of the key's loaded information.
QWidget* GarageKeysPane::buildForm(const GKeyInfo& info) {
  const FormPage form = startForm(m_model->formEnabled());
  QWidget* body = form.body;
  QVBoxLayout* rows = form.rows;

  QVBoxLayout* key = nullptr;
  rows->addWidget(GarageParts::section(QString(), body, &key));
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("Name"), body));
  // Filled from the model's rename text, not from info.name, so a form rebuilt for another reason,
  // such as a revealed secret, starts from what the model holds.
  auto* name = new QLineEdit(m_model->renameText(), body);
  name->setObjectName(QStringLiteral("renameField"));
  name->setAccessibleName(QStringLiteral("Name"));
  nameRow->addWidget(name, 1);
  auto* rename = new QPushButton(QStringLiteral("Rename"), body);
  rename->setObjectName(QStringLiteral("rename"));
  rename->setEnabled(m_model->canRename());
  nameRow->addWidget(rename);
  key->addLayout(nameRow);
  // The model gets the text first, because canRename is then asked about the new text. The button
  // has to be updated here: the rename text isn't in the snapshot that rebuildDetail compares, so
  // typing alone doesn't rebuild the form.
  connect(name, &QLineEdit::textEdited, this, [this, rename](const QString& text) {
    m_model->setRenameText(text);
    rename->setEnabled(m_model->canRename());
  });
  connect(rename, &QPushButton::clicked, m_model, &GarageKeysModel::doRename);
  // The key is recognised by its name alone, and the warning is only a note: the controls below
  // stay as they are.
  if (GarageKeysModel::isOwnKey(info.name)) {
    QWidget* warning =
        GarageParts::iconNote(QStringLiteral("exclamationmark.shield"), GarageParts::orange(),
                              GarageKeysModel::ownKeyWarning(), body);
    warning->setObjectName(QStringLiteral("ownKey"));
    key->addWidget(warning);
  }
  key->addWidget(
      GarageParts::credential(QStringLiteral("Access key ID"), info.accessKeyId, false, body));
  // The secret is part of the rebuildDetail snapshot. Once reveal has delivered it, the form is
  // rebuilt and this credential takes the place of the button.
  if (m_model->secret()) {
    key->addWidget(GarageParts::credential(QStringLiteral("Secret access key"), *m_model->secret(),
                                           true, body));
  } else {
    auto* reveal = new QPushButton(QStringLiteral("Reveal Secret Key"), body);
    reveal->setObjectName(QStringLiteral("reveal"));
    connect(reveal, &QPushButton::clicked, m_model, &GarageKeysModel::reveal);
    auto* row = new QHBoxLayout;
    row->addWidget(reveal);
    row->addStretch(1);
    key->addLayout(row);
  }
  if (const auto created = garage::GarageTime::text(info.created))
    key->addWidget(GarageParts::valueRow(QStringLiteral("Created"), *created, body));
  // An absent flag counts as not expired.
  const bool expired = info.expired.value_or(false);
  // The date and the flag are independent. A future date reads "Expires", a date with the flag set
  // reads "Expired" and gets the note below as well, and the flag without a date shows the note
  // alone.
  if (const auto expires = garage::GarageTime::text(info.expiration))
    key->addWidget(GarageParts::valueRow(
        expired ? QStringLiteral("Expired") : QStringLiteral("Expires"), *expires, body));
  if (expired)
    key->addWidget(GarageParts::iconNote(QStringLiteral("clock.badge.xmark"), GarageParts::orange(),
                                         QStringLiteral("Expired"), body));
  QCheckBox* create = GarageParts::permBox(
      QStringLiteral("Can create buckets"), info.permissions.createBucket,
      [this](bool on) { m_model->setCreate(on); }, body);
  create->setObjectName(QStringLiteral("createBucket"));
  key->addWidget(create);

  rows->addWidget(bucketsSection(info, body));

  const QString id = info.accessKeyId;
  const QString keyName = info.name;
  // Unlike a bucket, which must be empty, a key can be deleted in any state, so the flag is simply
  // true.
  deleteSection(form, QStringLiteral("Delete Key…"), true,
                [this, id, keyName] { confirmDelete(id, keyName); });
  return finishForm(form);
}

QWidget* GarageKeysPane::bucketsSection(const GKeyInfo& info, QWidget* parent) {
  QVBoxLayout* column = nullptr;
  QGroupBox* box = GarageParts::section(QStringLiteral("Buckets"), parent, &column);
  auto* header = new QHBoxLayout;
  header->addStretch(1);
  auto* add = new QPushButton(QStringLiteral("Add Bucket…"), box);
  add->setFlat(true);
  add->setObjectName(QStringLiteral("addBucket"));
  // The sheet is handed over as a callback, so the model decides when it opens.
  connect(add, &QPushButton::clicked, this,
          [this] { m_model->startAddBucket([this] { showAddBucket(); }); });
  header->addWidget(add);
  column->addLayout(header);
  if (info.buckets.isEmpty())
    column->addWidget(Style::secondaryLabel(QStringLiteral("No access to any bucket."), box));
  for (const GKeyBucket& bucket : info.buckets) {
    auto* row = new QHBoxLayout;
    row->setSpacing(Style::kSpacingLoose);
    auto* name = plainLabel(visibleName(bucket.name()), box);
    // The row's controls get the same "bucket:" prefix with the id, which ties label and controls
    // to one bucket even when two buckets show the same name.
    name->setObjectName(QStringLiteral("bucket:") + bucket.id);
    row->addWidget(name);
    row->addStretch(1);
    const QString id = bucket.id;
    // A toggled permission is sent at once for this bucket's id, while removal asks first. The
    // bucket is captured whole because the question also needs its name.
    GarageParts::accessControls(
        row, QStringLiteral("bucket:") + id, bucket.permissions,
        [this, id](int flag, bool on) { m_model->togglePerm(id, flag, on); },
        QStringLiteral("removeBucket:") + id,
        QStringLiteral("Remove this key's access to %1").arg(visibleName(bucket.name())),
        [this, bucket] { confirmRemoveBucket(bucket); }, box);
    column->addLayout(row);
  }
  column->addWidget(GarageParts::footer(
      QStringLiteral("Read lists and downloads, Write uploads and deletes, Owner also changes the "
                     "bucket's settings and aliases."),
      box));
  return box;
}

// Runs as the callback of startAddBucket, possibly after the key's information has gone, so it
// checks again and then works on a copy.
void GarageKeysPane::showAddBucket() {
  if (!m_model->info()) return;
  const GKeyInfo info = *m_model->info();
  auto* sheet = new QDialog(this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setFixedWidth(440);
  const QString title = QStringLiteral("Give %1 access to a bucket").arg(visibleName(info.name));
  sheet->setWindowTitle(title);
  auto* column = new QVBoxLayout(sheet);
  column->setContentsMargins(Style::kSheetMargin, Style::kSheetMargin, Style::kSheetMargin,
                             Style::kSheetMargin);
  column->setSpacing(Style::kSpacingLoose);
  column->addWidget(plainText(Style::headlineLabel(title, sheet)));
  auto* form = new QFormLayout;
  auto* picker = new QComboBox(sheet);
  picker->setObjectName(QStringLiteral("bucket"));
  // The first entry carries an empty id, which is how the code below tells that no bucket has been
  // chosen.
  picker->addItem(QStringLiteral("Choose…"), QString());
  const QList<garage::GBucketSummary> choices = m_model->addChoices();
  for (const garage::GBucketSummary& b : choices)
    picker->addItem(visibleName(b.displayName()), b.id);
  form->addRow(QStringLiteral("Bucket"), picker);
  auto* access = new QHBoxLayout;
  access->setSpacing(14);
  // The order must stay read, write, owner, because the indexes below fill GPerms by position. "i
  // < 2" ticks Read and Write and leaves Owner off.
  QCheckBox* boxes[3];
  const char* labels[] = {"Read", "Write", "Owner"};
  for (int i = 0; i < 3; ++i) {
    boxes[i] = new QCheckBox(QString::fromLatin1(labels[i]), sheet);
    boxes[i]->setChecked(i < 2);
    access->addWidget(boxes[i]);
  }
  access->addStretch(1);
  form->addRow(QStringLiteral("Access"), access);
  column->addLayout(form);
  // The sheet still opens with nothing to choose. The picker then has only its empty entry, so Add
  // stays disabled and this caption explains why.
  if (choices.isEmpty())
    column->addWidget(
        Style::captionLabel(QStringLiteral("This key already reaches every bucket."), sheet));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), sheet);
  auto* add = new QPushButton(QStringLiteral("Add"), sheet);
  add->setDefault(true);
  row->addWidget(cancel);
  row->addWidget(add);
  column->addLayout(row);
  // Capturing the array copies its three pointers, so the lambda stays usable after this function
  // returns. The boxes themselves belong to the sheet.
  auto flags = [boxes] {
    return garage::GPerms{boxes[0]->isChecked(), boxes[1]->isChecked(), boxes[2]->isChecked()};
  };
  // Add needs a bucket and at least one permission: a bucket with only Owner ticked is enough, a
  // bucket with all three boxes cleared is not.
  auto update = [picker, add, flags] {
    const garage::GPerms f = flags();
    add->setEnabled(!picker->currentData().toString().isEmpty() && (f.read || f.write || f.owner));
  };
  // The boxes and the picker got their first values before the connections below exist, so the
  // starting state is set by hand. No bucket is chosen yet, so Add starts disabled.
  update();
  connect(picker, &QComboBox::currentIndexChanged, sheet, update);
  for (QCheckBox* b : boxes) connect(b, &QCheckBox::toggled, sheet, update);
  connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
  // The choice is read before the sheet is accepted, because accepting closes it and it deletes
  // itself on close. The conditions for enabling Add are checked once more, so nothing is sent for
  // an incomplete choice.
  connect(add, &QPushButton::clicked, this, [this, sheet, picker, flags] {
    const QString bucket = picker->currentData().toString();
    const garage::GPerms f = flags();
    if (bucket.isEmpty() || !(f.read || f.write || f.owner)) return;
    sheet->accept();
    m_model->setPerms(bucket, f, true);
  });
  m_addSheet = sheet;
  // open returns at once; the lambdas above do the rest when the user answers.
  sheet->open();
}

}  // namespace vfsapp
