// The modal layer of the browser: each modal field of BrowserState presents one sheet while it
// is set, and closing the sheet (any way) clears the field. New folder and rename prompts clear
// their field before the operation starts, so a failure never reopens them.
#include <QMessageBox>
#include <QPushButton>

#include "Actions/ItemActionsAreaRule.h"
#include "Browser/BrowserState.h"
#include "Views/Browser/BrowserView.h"
#include "Views/Browser/GoToFolderView.h"
#include "Views/Browser/MoveConfirmSheet.h"
#include "Views/Widgets/TextPrompt.h"
#include "Views/Widgets/PlainText.h"

namespace vfsapp {

void BrowserView::presentSheet(const QString& key, bool wanted,
                               const std::function<QWidget*()>& make) {
  QPointer<QWidget>& open = m_sheets[key];
  if (!wanted) {
    if (open) open->close();
    return;
  }
  // A sheet closed a moment ago lingers until its deferred delete: it doesn't count as open.
  if (open && open->isVisible()) return;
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

  presentSheet(
      QStringLiteral("newFolder"), s.sheets().newFolder().has_value(), [this, &s]() -> QWidget* {
        const QString title =
            s.atBucketRoot() ? QStringLiteral("New Bucket") : QStringLiteral("New Folder");
        auto* prompt = new TextPrompt(title, QStringLiteral("Name"),
                                      s.sheets().newFolder().value_or(QString()),
                                      QStringLiteral("Create"), this);
        connect(prompt, &TextPrompt::textEdited, &s,
                [&s](const QString& text) { s.sheets().setNewFolder(text); });
        connect(prompt, &TextPrompt::committed, &s, [&s](const QString& text) {
          s.sheets().setNewFolder(std::nullopt);
          s.mkdir(text);
        });
        connect(prompt, &QDialog::finished, &s, [&s] { s.sheets().setNewFolder(std::nullopt); });
        return prompt;
      });

  presentSheet(
      QStringLiteral("renaming"), s.sheets().renaming().has_value(), [this, &s]() -> QWidget* {
        const Entry entry = *s.sheets().renaming();
        auto* prompt =
            new TextPrompt(QStringLiteral("Rename ") + entry.name, QStringLiteral("New name"),
                           s.sheets().renameTo(), QStringLiteral("Rename"), this);
        connect(prompt, &TextPrompt::textEdited, &s.sheets(), &BrowserSheets::setRenameTo);
        connect(prompt, &TextPrompt::committed, &s, [&s, entry](const QString& text) {
          s.sheets().setRenaming(std::nullopt);
          s.rename(entry, text);
        });
        connect(prompt, &QDialog::finished, &s, [&s] { s.sheets().setRenaming(std::nullopt); });
        return prompt;
      });

  presentSheet(QStringLiteral("goTo"), s.sheets().goTo().has_value(), [this, &s]() -> QWidget* {
    auto* sheet = new GoToFolderView(
        s.services().engine, s.connectionId(), *s.sheets().goTo(),
        [&s](const QString& path) { s.navigate(path, true); }, this);
    connect(sheet, &QDialog::finished, &s, [&s] { s.sheets().setGoTo(std::nullopt); });
    return sheet;
  });

  presentSheet(QStringLiteral("confirmDelete"), !s.sheets().confirmDelete().isEmpty(),
               [this, &s]() -> QWidget* {
                 const QList<Entry> entries = s.sheets().confirmDelete();
                 // Names as written, with the characters that change how they read shown.
                 QList<Entry> shown = entries;
                 for (Entry& e : shown) e.name = visibleName(e.name);
                 auto* box = new QMessageBox(QMessageBox::Warning, BrowserState::deleteTitle(shown),
                                             BrowserState::deleteMessage(entries),
                                             QMessageBox::Cancel, this);
                 box->setText(BrowserState::deleteTitle(shown));
                 box->setInformativeText(BrowserState::deleteMessage(entries));
                 plainText(box);
                 QPushButton* remove =
                     box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
                 remove->setAccessibleName(QStringLiteral("Delete"));
                 box->setDefaultButton(QMessageBox::Cancel);
                 connect(box, &QMessageBox::buttonClicked, &s,
                         [&s, remove, entries](QAbstractButton* clicked) {
                           s.sheets().setConfirmDelete({});
                           if (clicked == remove) s.remove(entries);
                         });
                 connect(box, &QDialog::finished, &s, [&s] { s.sheets().setConfirmDelete({}); });
                 return box;
               });

  presentSheet(QStringLiteral("pendingMove"), s.sheets().pendingMove().has_value(),
               [this, &s]() -> QWidget* {
                 const PendingMove move = *s.sheets().pendingMove();
                 auto* sheet = new MoveConfirmSheet(
                     s.services().engine, s.connection(), move,
                     [&s, move] { s.move(move.paths, move.destination); }, this);
                 connect(sheet, &QDialog::finished, &s,
                         [&s] { s.sheets().setPendingMove(std::nullopt); });
                 return sheet;
               });

  // Commands of other areas: handed on to the area that has them; a request no area of the list
  // has is dropped (its buttons and menu items don't show).
  if (const std::optional<AreaRequest> request = s.sheets().areaRequest()) {
    s.sheets().setAreaRequest(std::nullopt);
    if (m_areas.offers(*request))
      m_areas.find(request->area)->run(request->command, *this, request->argument);
  }
  // The share-link sheet belongs to the item actions, which follow linkFor themselves.
  if (s.sheets().linkFor() && !m_areas.has(ItemActionsAreaRule::kId))
    s.sheets().setLinkFor(std::nullopt);
}

}  // namespace vfsapp
