// The modal layer of the browser: each modal field of BrowserState presents one sheet while it
// is set, and closing the sheet (any way) clears the field. New folder and rename prompts clear
// their field before the operation starts, so a failure never reopens them.
#include <QMessageBox>
#include <QPushButton>

#include "App/AppState.h"
#include "Browser/BrowserState.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/GoToFolderView.h"
#include "Views/Browser/MoveConfirmSheet.h"
#include "Views/Widgets/TextPrompt.h"

namespace vfsapp {

void BrowserView::presentSheet(const QString& key, bool wanted,
                               const std::function<QWidget*()>& make) {
  QPointer<QWidget>& open = m_sheets[key];
  if (!wanted) {
    if (open) open->close();
    return;
  }
  if (open) return;
  QWidget* sheet = make();
  if (!sheet) return;
  open = sheet;
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  if (auto* dialog = qobject_cast<QDialog*>(sheet))
    dialog->open();
  else
    sheet->show();
}

void BrowserView::updateSheets() {
  BrowserState& s = *m_state;

  presentSheet(QStringLiteral("newFolder"), s.newFolder().has_value(), [this, &s]() -> QWidget* {
    const QString title =
        s.atBucketRoot() ? QStringLiteral("New Bucket") : QStringLiteral("New Folder");
    auto* prompt = new TextPrompt(title, QStringLiteral("Name"), s.newFolder().value_or(QString()),
                                  QStringLiteral("Create"), this);
    connect(prompt, &TextPrompt::textEdited, &s,
            [&s](const QString& text) { s.setNewFolder(text); });
    connect(prompt, &TextPrompt::committed, &s, [&s](const QString& text) {
      s.setNewFolder(std::nullopt);
      s.mkdir(text);
    });
    connect(prompt, &QDialog::finished, &s, [&s] { s.setNewFolder(std::nullopt); });
    return prompt;
  });

  presentSheet(QStringLiteral("renaming"), s.renaming().has_value(), [this, &s]() -> QWidget* {
    const Entry entry = *s.renaming();
    auto* prompt =
        new TextPrompt(QStringLiteral("Rename ") + entry.name, QStringLiteral("New name"),
                       s.renameTo(), QStringLiteral("Rename"), this);
    connect(prompt, &TextPrompt::textEdited, &s, &BrowserState::setRenameTo);
    connect(prompt, &TextPrompt::committed, &s, [&s, entry](const QString& text) {
      s.setRenaming(std::nullopt);
      s.rename(entry, text);
    });
    connect(prompt, &QDialog::finished, &s, [&s] { s.setRenaming(std::nullopt); });
    return prompt;
  });

  presentSheet(QStringLiteral("goTo"), s.goTo().has_value(), [this, &s]() -> QWidget* {
    auto* sheet = new GoToFolderView(
        s.app(), s.connectionId(), *s.goTo(), [&s](const QString& path) { s.navigate(path, true); },
        this);
    connect(sheet, &QDialog::finished, &s, [&s] { s.setGoTo(std::nullopt); });
    return sheet;
  });

  presentSheet(
      QStringLiteral("confirmDelete"), !s.confirmDelete().isEmpty(), [this, &s]() -> QWidget* {
        const QList<Entry> entries = s.confirmDelete();
        auto* box =
            new QMessageBox(QMessageBox::Warning, BrowserState::deleteTitle(entries),
                            BrowserState::deleteMessage(entries), QMessageBox::Cancel, this);
        box->setText(BrowserState::deleteTitle(entries));
        box->setInformativeText(BrowserState::deleteMessage(entries));
        QPushButton* remove =
            box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
        remove->setAccessibleName(QStringLiteral("Delete"));
        box->setDefaultButton(QMessageBox::Cancel);
        connect(box, &QMessageBox::buttonClicked, &s,
                [&s, remove, entries](QAbstractButton* clicked) {
                  s.setConfirmDelete({});
                  if (clicked == remove) s.remove(entries);
                });
        connect(box, &QDialog::finished, &s, [&s] { s.setConfirmDelete({}); });
        return box;
      });

  presentSheet(QStringLiteral("pendingMove"), s.pendingMove().has_value(),
               [this, &s]() -> QWidget* {
                 const PendingMove move = *s.pendingMove();
                 auto* sheet = new MoveConfirmSheet(
                     s.app(), s.connection(), move,
                     [&s, move] { s.move(move.paths, move.destination); }, this);
                 connect(sheet, &QDialog::finished, &s, [&s] { s.setPendingMove(std::nullopt); });
                 return sheet;
               });

  // Sheets of other areas: handed on while something listens, else a placeholder. The
  // administration sheets list the folder again when they close.
  if (s.bucketSettings()) {
    const QString bucket = *s.bucketSettings();
    s.setBucketSettings(std::nullopt);
    if (forwardOr("bucketSettingsRequested", QStringLiteral("Bucket Settings")))
      Q_EMIT bucketSettingsRequested(bucket);
  }
  if (s.showDisk()) {
    s.setShowDisk(false);
    if (forwardOr("diskRequested", QStringLiteral("Disk"))) Q_EMIT diskRequested();
  }
  if (s.showGarage()) {
    s.setShowGarage(false);
    if (forwardOr("garageRequested", QStringLiteral("Garage")))
      Q_EMIT garageRequested();
    else
      s.reload();
  }
  if (s.showStorageAdmin()) {
    s.setShowStorageAdmin(false);
    if (forwardOr("storageAdminRequested", QStringLiteral("Buckets & Keys")))
      Q_EMIT storageAdminRequested();
    else
      s.reload();
  }
  // The share-link sheet belongs to the item actions, which follow linkFor themselves.
  if (s.linkFor() && !forwardOr("shareRequested", {})) {
    s.setLinkFor(std::nullopt);
    placeholder(QStringLiteral("Share Link"));
  }
}

}  // namespace vfsapp
