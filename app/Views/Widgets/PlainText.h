// Outside text on screen: names, paths, remotes, links and engine messages are shown exactly as
// written. Labels and message boxes otherwise guess "rich text" from a leading "<" and draw an
// `<img width=32000 …>` in a file name as a picture of that size; menus otherwise take "&" as a
// mnemonic marker and drop it.
#pragma once

#include <QString>

class QLabel;
class QMessageBox;
class QWidget;

namespace vfsapp {

// Makes the label show its text as plain text, whatever it holds now or later. Returns it.
QLabel* plainText(QLabel* label);

// Makes the message box show its text and informative text as plain text. Call it after the
// informative text is set (Qt creates that label on the first setInformativeText). Returns it.
QMessageBox* plainText(QMessageBox* box);

// A new label showing text as plain text.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);

// A tooltip showing text as written (tooltips, too, guess rich text from a leading "<").
QString plainToolTip(const QString& text);

// The text for a QAction, a menu title or a button: every "&" doubled so it is shown as written.
QString menuText(const QString& text);

// A name as a dialog that asks to delete or move shows it: the invisible characters that change
// how the rest reads (direction overrides, embeddings, isolates and marks, and control characters
// such as line breaks) appear as <U+202E> so "invoice\u202etxt.exe" can't pass as "invoiceexe.txt".
QString visibleName(const QString& name);

}  // namespace vfsapp
