/*
 * Turns a key event into calls on the browser's state, testing one key after another and returning
 * at the first match. Most branches take their key even when there is nothing to act on, so it
 * doesn't fall through to the presentation.
 */
#include "Views/Browser/BrowserKeys.h"

#include <QKeyEvent>

#include "Browser/BrowserState.h"

namespace vfsapp {

bool BrowserKeys::handle(BrowserState& state, const QKeyEvent& event, const Hooks& hooks) {
  // Keypad Enter carries KeypadModifier; without this mask it would not count as plain.
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  const int key = event.key();
  const bool plain = mods == Qt::NoModifier;
  if (((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) ||
      (key == Qt::Key_Down && mods == Qt::ControlModifier) || event.matches(QKeySequence::Open)) {
    // The first selected entry in the listing's own order.
    const QList<Entry> selected = state.selectedEntries();
    if (!selected.isEmpty()) state.open(selected.first());
    return true;
  }
  if (key == Qt::Key_Space && plain) {
    if (hooks.preview) hooks.preview();
    return true;
  }
  if (key == Qt::Key_Delete && (plain || mods == Qt::ControlModifier)) {
    // Asks first; the key is taken whatever is selected.
    const QList<Entry> selected = state.selectedEntries();
    if (!selected.isEmpty()) state.sheets().setConfirmDelete(selected);
    return true;
  }
  if (key == Qt::Key_Backspace && plain) {
    if (!state.folder().back().isEmpty()) state.goBack();
    return true;
  }
  if (key == Qt::Key_F2 && plain) {
    const QList<Entry> selected = state.selectedEntries();
    // Renaming needs exactly one entry; with none or several selected, F2 is taken but does
    // nothing.
    if (selected.size() == 1) {
      state.sheets().setRenameTo(selected.first().name);
      state.sheets().setRenaming(selected.first());
    }
    return true;
  }
  if ((key == Qt::Key_Home || key == Qt::Key_End) && plain) {
    const QList<Entry>& rows = state.entries();
    // Without this return, End on an empty list would give row -1 and both keys would index a
    // missing entry.
    if (rows.isEmpty()) return true;
    const int row = key == Qt::Key_Home ? 0 : int(rows.size() - 1);
    state.setSelection({rows[row].path});
    if (hooks.showRow) hooks.showRow(row);
    return true;
  }
  // With no filter set, Esc is not taken and stays available to the presentation.
  if (key == Qt::Key_Escape && plain && !state.arrangement().filter().isEmpty()) {
    state.arrangement().setFilter(QString());
    return true;
  }
  return false;
}

}  // namespace vfsapp
