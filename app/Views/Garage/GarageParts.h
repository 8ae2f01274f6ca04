// Small pieces the Garage administration panes share: a grouped section of a form, a labelled
// value row, a credential row with its copy button, a destructive button with the red trash
// glyph, a permission check box and a symbol-only button.
#pragma once

#include <QColor>
#include <QGroupBox>
#include <QIdentityProxyModel>
#include <QIcon>
#include <QString>
#include <functional>

#include "Garage/GarageRecords.h"

class QAbstractButton;
class QHBoxLayout;
class QCheckBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace vfsapp::GarageParts {

// The orange of warnings and of the Garage mark.
QColor orange();

// A group box (titled, or not when `title` is empty) whose layout is a column.
QGroupBox* section(const QString& title, QWidget* parent, QVBoxLayout** column);
// A row "label … value" (the value plain, selectable).
QWidget* valueRow(const QString& label, const QString& value, QWidget* parent);
// A caption label under a section, wrapped.
QLabel* footer(const QString& text, QWidget* parent);
// "label" above a monospaced value, a flexible space and "Copy" (marked secret when it is one).
QWidget* credential(const QString& label, const QString& value, bool secret, QWidget* parent);
// A button with the red trash glyph.
QPushButton* destructiveButton(const QString& text, QWidget* parent);
// A borderless button showing a symbol, with a tooltip.
QAbstractButton* symbolButton(const QString& symbol, const QString& tooltip, QWidget* parent);
// A check box that shows `on` and reports a click with the new state (the box itself shows the
// new state only once the model reloads).
QCheckBox* permBox(const QString& label, bool on, std::function<void(bool)> changed,
                   QWidget* parent);
// The end of an access row (a key on a bucket, a bucket of a key): Read, Write and Owner boxes
// named "<prefix>:read", "<prefix>:write", "<prefix>:owner" that report a click as the flag
// (0 read, 1 write, 2 owner) and its new state, then a minus button named `removeName` with
// `removeTip` that runs `remove`.
void accessControls(QHBoxLayout* row, const QString& prefix, const garage::GPerms& perms,
                    std::function<void(int flag, bool on)> toggled, const QString& removeName,
                    const QString& removeTip, std::function<void()> remove, QWidget* parent);
// An icon and a wrapped caption in one row, the icon in `color`.
QWidget* iconNote(const QString& symbol, QColor color, const QString& text, QWidget* parent);

// A list's rows with a glyph before each, and the rows `dimmed` names drawn in the secondary tone.
class GlyphRows : public QIdentityProxyModel {
 public:
  GlyphRows(const QString& symbol, std::function<bool(int row)> dimmed, QObject* parent);
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QIcon m_icon;
  std::function<bool(int)> m_dimmed;
};

}  // namespace vfsapp::GarageParts
