/*
 * Connects the bucket list and form to a GarageBucketsModel. rebuildDetail takes a snapshot of the
 * model's state and replaces the form only when it differs from the last one. User actions take
 * the other direction: the form's buttons open a prompt, a confirmation or the typed-name alert,
 * and the model is called once the user agrees.
 */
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

// The model is created before delegating because the private constructor needs the same pointer
// twice, for the base class and for m_model.
GarageBucketsPane::GarageBucketsPane(garage::GarageAPI admin, QWidget* parent)
    : GarageBucketsPane(new GarageBucketsModel(std::move(admin)), parent) {}

GarageBucketsPane::GarageBucketsPane(GarageBucketsModel* model, QWidget* parent)
    : GarageListPane(
          model,
          {QStringLiteral("shippingbox"), QStringLiteral("Buckets"), QStringLiteral("New bucket"),
           QStringLiteral("Choose a bucket"), QStringLiteral("Couldn't load buckets")},
          {}, parent),
      m_model(model) {
  connect(newButton(), &QAbstractButton::clicked, this, &GarageBucketsPane::promptNewBucket);
  // Called here and not left to the base constructor, where the override of rebuildDetail wouldn't
  // be reached yet and m_model wouldn't be set.
  refresh();
}

void GarageBucketsPane::rebuildDetail() {
  Built now{m_model->infoGeneration(), m_model->info(),        m_model->error(),
            m_model->shown(),          m_model->formEnabled(), m_model->keys()};
  // The generation is part of the comparison, so going from 4 to 5 rebuilds the form even if the
  // loaded information is equal.
  if (m_built && *m_built == now) return;
  m_built = now;
  // "info" is read whenever "shown" is set, so the model must provide both together.
  showDetail(now.shown ? buildForm(*now.shown, *now.info) : nullptr);
}

void GarageBucketsPane::promptNewBucket() {
  openPrompt(QStringLiteral("New Bucket"), QString(), QStringLiteral("Create"),
             [this](const QString& text) { m_model->create(text); });
}

// The flag given to alias picks the direction: true adds the name here, false removes it in
// confirmRemoveName.
void GarageBucketsPane::promptName() {
  openPrompt(QStringLiteral("Add a Name"), QString(), QStringLiteral("Add"),
             [this](const QString& text) { m_model->alias(text, true); });
}

void GarageBucketsPane::confirmRemoveName(const QString& name) {
  confirm(QStringLiteral("Remove the name %1?").arg(visibleName(name)),
          QStringLiteral(
              "Apps using this name stop finding the bucket. Its files and other names stay."),
          QStringLiteral("Remove Name"), [this, name] { m_model->alias(name, false); });
}

void GarageBucketsPane::confirmRemoveAccess(const garage::GBucketKey& key) {
  const QString id = key.accessKeyId;
  confirm(QStringLiteral("Remove %1's access?").arg(visibleName(key.shownName())),
          QStringLiteral("Apps using this key can no longer reach the bucket. Its files stay."),
          QStringLiteral("Remove Access"), [this, id] {
            // All three flags with false take away read, write and owner, whichever of them the
            // key holds.
            m_model->setPerms(id, garage::GPerms{true, true, true}, false);
          });
}

// The id is fixed when the alert opens, so a later change of selection can't redirect the
// deletion. The name serves only for the texts and the typing check.
void GarageBucketsPane::askDelete(const QString& name, const QString& id) {
  auto* alert = new QDialog(this);
  // The name as shown: its direction overrides visible. What must be typed is the name itself.
  const QString shown = visibleName(name);
  alert->setWindowTitle(QStringLiteral("Delete %1?").arg(shown));
  alert->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(alert);
  column->setContentsMargins(Style::kSheetMargin, Style::kSheetMargin, Style::kSheetMargin,
                             Style::kSheetMargin);
  column->addWidget(
      plainText(Style::headlineLabel(QStringLiteral("Delete %1?").arg(shown), alert)));
  column->addWidget(plainLabel(QStringLiteral("Type %1 to delete it.").arg(shown), alert));
  auto* field = new QLineEdit(alert);
  field->setPlaceholderText(QStringLiteral("Type the bucket's name"));
  field->setObjectName(QStringLiteral("confirmName"));
  column->addWidget(field);
  auto* buttons = new QDialogButtonBox(alert);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  QPushButton* remove = GarageParts::destructiveButton(QStringLiteral("Delete"), alert);
  buttons->addButton(remove, QDialogButtonBox::DestructiveRole);
  // The field starts empty, so Delete starts disabled. Cancel is the default button, so Enter
  // doesn't delete.
  remove->setEnabled(false);
  remove->setAutoDefault(false);
  cancel->setDefault(true);
  column->addWidget(buttons);
  // The match is exact: for "photos", neither "Photos" nor "photos " with a space enables the
  // button.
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
