// Small pieces the storage administration sheets share: the unavailable-content message, the
// small busy indicator, a segmented picker of checkable buttons, the read-error line of a
// settings tab, and the scaffolding of the Buckets and Keys tabs (their table, the spinner or
// empty message over it, the bottom bar under it).
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QMenu;
class QTableView;
class QVBoxLayout;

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

// A table of one row per item: whole rows selected one at a time, not edited, no grid, frame or
// row numbers; a right click on a row pops up `menuFor(row)` (nothing over the empty area or when
// it gives no menu).
void setUpTable(QTableView* table, std::function<QMenu*(int row)> menuFor);

// Centred over a table's rows: the spinner while loading, or the empty message. It follows the
// viewport's size.
class TableOverlay : public QWidget {
 public:
  TableOverlay(QTableView* table, const QString& symbol, const QString& emptyTitle);
  void setState(bool loading, bool empty);
  bool showsSpinner() const;
  bool showsEmpty() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_spinner;
  QWidget* m_empty;
};

// The bar under a table, after a divider: new and delete buttons, what `middle` adds to the bar
// (made there, so the keyboard focus goes through the bar in order), the last failure (at most
// `errorLines` lines, taking the room), `trailing` (if any) and Reload.
struct BottomBar {
  QAbstractButton* add;
  QAbstractButton* remove;
  QLabel* error;
  QAbstractButton* reload;
};
BottomBar bottomBar(QVBoxLayout* column, const QString& addTip, const QString& removeTip,
                    const std::function<void(QHBoxLayout* bar)>& middle, QWidget* trailing,
                    int errorLines, QWidget* parent);
// The bar's failure line: the text, hidden when there is none.
void showError(QLabel* label, const std::optional<QString>& error);

}  // namespace vfsapp::AdminParts
