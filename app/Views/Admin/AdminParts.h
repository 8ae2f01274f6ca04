// Small pieces the storage administration sheets share: the unavailable-content message, the
// small busy indicator, a segmented picker of checkable buttons and the read-error line of a
// settings tab.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QLabel;

namespace vfsapp::AdminParts {

// A large symbol, a title and, where there is one, a description, centred.
QWidget* emptyState(const QString& symbol, const QString& title, const QString& description,
                    QWidget* parent);
// A small indeterminate progress indicator.
QWidget* spinner(QWidget* parent);
// A label with the "info.circle" symbol and a secondary text; hidden while the text is empty.
QWidget* infoLine(QWidget* parent, QLabel** text);
// A button with a symbol and a tooltip, drawn without a border.
QAbstractButton* symbolButton(const QString& symbol, const QString& tooltip, QWidget* parent);

}  // namespace vfsapp::AdminParts
