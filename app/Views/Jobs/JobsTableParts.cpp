/*
 * Supplies the look of the job tables: a proxy that answers Qt's drawing roles from JobRoles, and
 * a delegate that paints a turning spinner in running cells. The proxy leaves rows, columns and
 * other roles as the source has them. The delegate's timer advances one shared step and repaints
 * the view, so spinners in several rows turn together. follow() decides from the view's model
 * whether the timer runs, so the view needs its model before watch() is called.
 */
#include "Views/Jobs/JobsTableParts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QTimer>

#include "Jobs/JobRoles.h"
#include "Views/Widgets/Glyphs.h"
#include "Views/Widgets/Style.h"

namespace vfsapp {
QIcon JobsLookProxy::glyph(const QString& symbol, const QColor& color) const {
  // The colour is part of the key with its alpha, so one symbol in two colours makes two entries.
  // Without a valid colour the key ends in the slash, which keeps the default tone apart from
  // explicit colours.
  const QString key =
      symbol + QLatin1Char('/') + (color.isValid() ? color.name(QColor::HexArgb) : QString());
  auto it = m_icons.constFind(key);
  if (it != m_icons.constEnd()) return *it;
  const QColor drawn = color.isValid() ? color
                                       : Style::toned(QApplication::palette().color(QPalette::Text),
                                                      Style::Tone::Secondary);
  const QIcon icon = Glyphs::icon(symbol, drawn);
  m_icons.insert(key, icon);
  return icon;
}

QVariant JobsLookProxy::data(const QModelIndex& index, int role) const {
  switch (role) {
    case Qt::DecorationRole: {
      const QString symbol = QIdentityProxyModel::data(index, JobRoles::Symbol).toString();
      // Without a symbol, whatever decoration the source offers is kept.
      if (symbol.isEmpty()) return QIdentityProxyModel::data(index, role);
      return glyph(symbol, QIdentityProxyModel::data(index, JobRoles::SymbolColor).value<QColor>());
    }
    case Qt::ForegroundRole: {
      const QVariant style = QIdentityProxyModel::data(index, JobRoles::Style);
      const QColor text = QApplication::palette().color(QPalette::Text);
      // An invalid variant converts to 0, which could be mistaken for a style, so a missing style
      // becomes -1 and falls through to the source's own colour.
      switch (style.isValid() ? style.toInt() : -1) {
        case JobRoles::Secondary:
          return Style::toned(text, Style::Tone::Secondary);
        case JobRoles::Tertiary:
          return Style::toned(text, Style::Tone::Tertiary);
        case JobRoles::Error:
          return QColor(215, 0, 21);
        default:
          break;
      }
      return QIdentityProxyModel::data(index, role);
    }
    case Qt::FontRole: {
      if (QIdentityProxyModel::data(index, JobRoles::Style).toInt() == JobRoles::Medium) {
        // Starts from the application font and changes only the weight; a font from the source is
        // not consulted for these cells.
        QFont font = QApplication::font();
        font.setWeight(QFont::Medium);
        return font;
      }
      return QIdentityProxyModel::data(index, role);
    }
    default:
      return QIdentityProxyModel::data(index, role);
  }
}

RunningDelegate::RunningDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view), m_timer(new QTimer(this)) {
  // Twelve steps of 90 ms make one turn in about 1.1 seconds.
  m_timer->setInterval(90);
  connect(m_timer, &QTimer::timeout, this, [this] {
    m_step = (m_step + 1) % 12;
    // A view paints its cells on the viewport, so that is the widget to repaint.
    m_view->viewport()->update();
  });
}

// Any of these signals can start or end a run, so each leads to a fresh scan. The direct call at
// the end covers rows that were already running.
void RunningDelegate::watch(QAbstractItemModel* model) {
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model, signal, this, &RunningDelegate::follow);
  connect(model, &QAbstractItemModel::dataChanged, this, &RunningDelegate::follow);
  connect(model, &QAbstractItemModel::modelReset, this, &RunningDelegate::follow);
  follow();
}

bool RunningDelegate::animating() const { return m_timer->isActive(); }

void RunningDelegate::follow() {
  // Animate only while some row runs.
  QAbstractItemModel* model = m_view->model();
  bool any = false;
  // Every cell may carry the role, so the scan covers all columns and stops at the first hit. A
  // view without a model counts as having nothing running.
  for (int row = 0; model && row < model->rowCount() && !any; ++row)
    for (int col = 0; col < model->columnCount() && !any; ++col)
      any = model->index(row, col).data(JobRoles::Running).toBool();
  // Restarting an active timer would begin its interval again, so frequent data changes could hold
  // the spinner still.
  if (any && !m_timer->isActive()) m_timer->start();
  if (!any && m_timer->isActive()) m_timer->stop();
}

void RunningDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  if (!index.data(JobRoles::Running).toBool()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The background (selection) as usual, without text.
  QStyleOptionViewItem plain = option;
  // Fills the copy from the index, including its text and icon, so these are cleared afterwards,
  // not before.
  initStyleOption(&plain, index);
  plain.text.clear();
  plain.icon = QIcon();
  QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const int size = 12;
  const QRect r = option.rect;
  const QRectF spinner(r.left() + 6, r.center().y() - size / 2.0, size, size);
  const QColor ink = (option.state & QStyle::State_Selected)
                         ? option.palette.color(QPalette::HighlightedText)
                         : option.palette.color(QPalette::Text);
  for (int i = 0; i < 12; ++i) {
    // Opacity rises from 0.15 to 1.0 around the circle. At step 0 spoke 0 is faintest and spoke 11
    // full; at step 1 spoke 0 is full and spoke 1 faintest, so the bright end moves clockwise.
    // Adding 12 keeps the remainder from going negative.
    const QColor spoke = Style::faded(ink, 0.15 + 0.85 * (((i - m_step + 12) % 12) / 11.0));
    painter->setPen(QPen(spoke, 1.5, Qt::SolidLine, Qt::RoundCap));
    // Saved for each spoke, otherwise the translations and rotations would add up.
    painter->save();
    painter->translate(spinner.center());
    painter->rotate(i * 30.0);
    painter->drawLine(QPointF(0, -size / 2.0 + 1), QPointF(0, -size / 4.0));
    painter->restore();
  }
  painter->setPen(ink);
  painter->setFont(option.font);
  // In a cell starting at 0 the spinner spans 6 to 18, so the text starts at 22 and keeps the rest
  // of the width.
  const QRect text(int(spinner.right()) + 4, r.top(), r.right() - int(spinner.right()) - 4,
                   r.height());
  painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
  painter->restore();
}

}  // namespace vfsapp
