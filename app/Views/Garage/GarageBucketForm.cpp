// The bucket form of the Garage buckets pane: its sections, built from the model's state.
#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "Helpers/Formats.h"
#include "Views/Garage/GarageBucketsPane.h"
#include "Views/Garage/GarageParts.h"
#include "Views/Widgets/ErrorText.h"
#include "Views/Widgets/PlainText.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {

using garage::GarageBucketsModel;
using garage::GBucketInfo;
using garage::GBucketKey;
using garage::GBucketSummary;

namespace {

// The text is set at construction and the callers connect textEdited, which reports only the
// user's edits, so filling a field never looks like typing to the model.
QLineEdit* field(const QString& text, const QString& placeholder, const QString& name,
                 QWidget* parent) {
  auto* edit = new QLineEdit(text, parent);
  edit->setPlaceholderText(placeholder);
  edit->setObjectName(name);
  return edit;
}

}  // namespace

// Builds the whole form anew between startForm and finishForm; rebuildDetail passes the result to
// showDetail. "shown" is the bucket's entry from the list and "info" its loaded details. Both are
// references to a snapshot local to rebuildDetail, so a lambda that outlives this call must hold
// its own copies.
QWidget* GarageBucketsPane::buildForm(const GBucketSummary& shown, const GBucketInfo& info) {
  // Everything that sends a change; disabled while the selected bucket's information isn't shown.
  const FormPage form = startForm(m_model->formEnabled());
  QWidget* body = form.body;
  QVBoxLayout* rows = form.rows;

  // About the bucket.
  QVBoxLayout* about = nullptr;
  rows->addWidget(GarageParts::section(QString(), body, &about));
  const QString name = shown.displayName();
  about->addWidget(GarageParts::valueRow(QStringLiteral("Name"), visibleName(name), body));
  // The names section below has no rows in this case, so the consequence is spelled out here.
  if (info.globalAliases.isEmpty()) {
    QWidget* none = GarageParts::valueRow(
        QStringLiteral("Global name"),
        QStringLiteral("None: only keys with a local name for it can reach it"), body);
    about->addWidget(none);
  }
  // The loaded date wins and the list's date stands in when it is absent. If neither gives a text,
  // the row is left out.
  if (const auto created = garage::GarageTime::text(info.created ? info.created : shown.created))
    about->addWidget(GarageParts::valueRow(QStringLiteral("Created"), *created, body));
  about->addWidget(
      GarageParts::valueRow(QStringLiteral("Objects"), Fmt::count(info.objects), body));
  about->addWidget(GarageParts::valueRow(QStringLiteral("Size"), Fmt::bytes(info.bytes), body));
  // The count is optional: an absent count and 0 both hide the row, while 3 shows "3" with the
  // Clean Up button beside it.
  if (info.unfinishedUploads && *info.unfinishedUploads > 0) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Unfinished uploads"), body));
    row->addStretch(1);
    row->addWidget(new QLabel(QString::number(*info.unfinishedUploads), body));
    auto* clean = new QPushButton(QStringLiteral("Clean Up"), body);
    clean->setObjectName(QStringLiteral("cleanup"));
    connect(clean, &QPushButton::clicked, m_model, &GarageBucketsModel::cleanup);
    row->addWidget(clean);
    about->addLayout(row);
  }
  // The id: fixed-pitch caption, one line, cut in the middle when the form is narrow.
  auto* idRow = new QHBoxLayout;
  idRow->addWidget(new QLabel(QStringLiteral("ID"), body));
  auto* id = new Style::ValueLabel(info.id, body);
  id->setFont(Style::mono(Style::caption(id->font())));
  id->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  id->setAccessibleName(QStringLiteral("ID"));
  idRow->addWidget(id, 1);
  about->addLayout(idRow);

  rows->addWidget(namesSection(info, body));
  rows->addWidget(keysSection(info, body));
  rows->addWidget(quotasSection(body));
  rows->addWidget(websiteSection(info, body));

  // Copied for the delete lambda, which runs long after "info" is gone.
  const QString bucketId = info.id;
  // With 0 objects the flag is true and no footer follows. With 5 it is false and the footer below
  // tells the user why and what to do first.
  QVBoxLayout* danger = deleteSection(form, QStringLiteral("Delete Bucket…"), info.objects <= 0,
                                      [this, name, bucketId] { askDelete(name, bucketId); });
  if (info.objects > 0)
    danger->addWidget(GarageParts::footer(
        QStringLiteral("Garage only deletes empty buckets. Empty it in the browser first."), body));
  return finishForm(form);
}

QWidget* GarageBucketsPane::namesSection(const GBucketInfo& info, QWidget* parent) {
  QVBoxLayout* column = nullptr;
  QGroupBox* box = GarageParts::section(QStringLiteral("Names"), parent, &column);
  auto* header = new QHBoxLayout;
  header->addStretch(1);
  auto* add = new QPushButton(QStringLiteral("Add Name…"), box);
  add->setFlat(true);
  add->setObjectName(QStringLiteral("addName"));
  connect(add, &QPushButton::clicked, this, &GarageBucketsPane::promptName);
  header->addWidget(add);
  column->addLayout(header);
  // Asked once for all rows, so the minus buttons are enabled or disabled together. They aren't
  // updated in place; a new state shows when the form is rebuilt.
  const bool removable = m_model->canRemoveName();
  for (const QString& alias : info.globalAliases) {
    auto* row = new QHBoxLayout;
    auto* text = plainLabel(visibleName(alias), box);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Object names carry the raw alias so that a lookup matches exactly, while visibleName is used
    // just for the text on screen.
    text->setObjectName(QStringLiteral("name:") + alias);
    row->addWidget(text);
    row->addStretch(1);
    QAbstractButton* minus = GarageParts::symbolButton(
        QStringLiteral("minus.circle"),
        QStringLiteral("Remove the name %1").arg(visibleName(alias)), box);
    minus->setObjectName(QStringLiteral("removeName:") + alias);
    minus->setEnabled(removable);
    // The alias is captured by value because the loop reference points into "info". The button
    // only asks; the model is called after the confirmation.
    connect(minus, &QAbstractButton::clicked, this, [this, alias] { confirmRemoveName(alias); });
    row->addWidget(minus);
    column->addLayout(row);
  }
  column->addWidget(GarageParts::footer(
      QStringLiteral("Every name reaches the same bucket: apps can use any of them, and removing "
                     "one doesn't touch the files."),
      box));
  return box;
}

QWidget* GarageBucketsPane::keysSection(const GBucketInfo& info, QWidget* parent) {
  QVBoxLayout* column = nullptr;
  QGroupBox* box = GarageParts::section(QStringLiteral("Keys with access"), parent, &column);
  for (const GBucketKey& key : info.keys) {
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(visibleName(key.shownName()), box));
    const QString local = GarageBucketsModel::localNamesText(key);
    // The caption with the key's local names appears only when there are some, so a key without
    // them shows just its own name.
    if (!local.isEmpty()) row->addWidget(plainText(Style::captionLabel(visibleName(local), box)));
    row->addStretch(1);
    const QString id = key.accessKeyId;
    // Ticking a permission goes straight to the model with the key's id and the flag that changed,
    // with no Save step. Removing all access goes through a confirmation first, which needs the
    // key's shown name as well as its id, so the whole key is captured.
    GarageParts::accessControls(
        row, QStringLiteral("key:") + id, key.permissions,
        [this, id](int flag, bool on) { m_model->togglePerm(id, flag, on); },
        QStringLiteral("removeKey:") + id,
        QStringLiteral("Remove %1's access").arg(visibleName(key.shownName())),
        [this, key] { confirmRemoveAccess(key); }, box);
    column->addLayout(row);
  }
  // This list comes from the model, not from "info". The snapshot in rebuildDetail includes the
  // model's keys, so the menu is rebuilt when they change. With no key left to offer, the button
  // isn't created.
  const QList<garage::GKeySummary> others = m_model->keysWithoutAccess();
  if (!others.isEmpty()) {
    auto* give = new QToolButton(box);
    give->setText(QStringLiteral("Give a Key Access"));
    give->setObjectName(QStringLiteral("giveAccess"));
    give->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(give);
    for (const garage::GKeySummary& key : others) {
      const QString id = key.id;
      menu->addAction(menuText(visibleName(key.shownName())), this, [this, id] {
        // The flags are read, write and owner in that order, so a key picked here gets read and
        // write but not ownership. The final true grants; confirmRemoveAccess passes false to take
        // away. Ownership can then be ticked in the key's row.
        m_model->setPerms(id, garage::GPerms{true, true, false}, true);
      });
    }
    give->setMenu(menu);
    auto* row = new QHBoxLayout;
    row->addWidget(give);
    row->addStretch(1);
    column->addLayout(row);
  }
  return box;
}

// The fields start from the model's texts and write back to them, so the model holds the edited
// values between building the form and saving.
QWidget* GarageBucketsPane::quotasSection(QWidget* parent) {
  QVBoxLayout* column = nullptr;
  QGroupBox* box = GarageParts::section(QStringLiteral("Quotas"), parent, &column);
  auto* form = new QFormLayout;
  QLineEdit* size =
      field(m_model->maxSizeGB(), QStringLiteral("no limit"), QStringLiteral("maxSize"), box);
  QLineEdit* objects =
      field(m_model->maxObjects(), QStringLiteral("no limit"), QStringLiteral("maxObjects"), box);
  form->addRow(QStringLiteral("Max size (GB)"), size);
  form->addRow(QStringLiteral("Max objects"), objects);
  column->addLayout(form);
  // Each edit is passed on as plain text. saveQuotas is given no field contents, so without these
  // two connections it would not see what was typed.
  connect(size, &QLineEdit::textEdited, m_model, &GarageBucketsModel::setMaxSizeGB);
  connect(objects, &QLineEdit::textEdited, m_model, &GarageBucketsModel::setMaxObjects);
  auto* save = new QPushButton(QStringLiteral("Save Quotas"), box);
  save->setObjectName(QStringLiteral("saveQuotas"));
  connect(save, &QPushButton::clicked, m_model, &GarageBucketsModel::saveQuotas);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(save);
  column->addLayout(row);
  return box;
}

QWidget* GarageBucketsPane::websiteSection(const GBucketInfo& info, QWidget* parent) {
  QVBoxLayout* column = nullptr;
  QGroupBox* box = GarageParts::section(QStringLiteral("Website"), parent, &column);
  // The box starts from the loaded state, and toggling it calls the model at once.
  QCheckBox* serve = GarageParts::permBox(
      QStringLiteral("Serve as a website"), info.websiteAccess,
      [this](bool on) { m_model->setWebsite(on); }, box);
  serve->setObjectName(QStringLiteral("website"));
  column->addWidget(serve);
  // The document fields depend on the loaded state, not on the checkbox. Ticking the box therefore
  // doesn't reveal them by itself: they appear when the form is rebuilt from information that says
  // the site is on.
  if (info.websiteAccess) {
    auto* form = new QFormLayout;
    QLineEdit* index = field(m_model->index(), QString(), QStringLiteral("index"), box);
    QLineEdit* error =
        field(m_model->errorDoc(), QStringLiteral("none"), QStringLiteral("errorDoc"), box);
    form->addRow(QStringLiteral("Index document"), index);
    form->addRow(QStringLiteral("Error document"), error);
    column->addLayout(form);
    connect(index, &QLineEdit::textEdited, m_model, &GarageBucketsModel::setIndex);
    connect(error, &QLineEdit::textEdited, m_model, &GarageBucketsModel::setErrorDoc);
    auto* save = new QPushButton(QStringLiteral("Save Website Settings"), box);
    save->setObjectName(QStringLiteral("saveWebsite"));
    // Saving makes the same call as ticking the box. The site is already on here, and the texts
    // that setIndex and setErrorDoc stored beforehand are what the user has changed.
    connect(save, &QPushButton::clicked, this, [this] { m_model->setWebsite(true); });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(save);
    column->addLayout(row);
  }
  column->addWidget(GarageParts::footer(
      QStringLiteral("Garage serves the bucket on its web endpoint, by the bucket's global name."),
      box));
  return box;
}

}  // namespace vfsapp
