/*
 * Serves each transfer as a table row whose texts and values are worked out when a role is asked
 * for, not stored. The base model follows the transfers store, cell() takes the wording from
 * TransferText, and connection names are looked up afresh in the connections store. Every change
 * to the rows also emits commandsChanged(), after which the three can…() answers are to be read
 * again. The connections store is held by reference, so it must outlive this model.
 */
#include "Transfers/TransferRows.h"

#include <algorithm>

#include "Stores/ConnectionsStore.h"
#include "Stores/TransfersStore.h"
#include "Transfers/TransferTexts.h"

namespace vfsapp {

TransferRows::TransferRows(const TransfersStore& transfers, const ConnectionsStore& connections,
                           QObject* parent)
    : ListModel<Transfer>({{QStringLiteral("Transfer"),
                            [this](const Transfer& t, int role) { return cell(t, role); }}},
                          parent),
      m_connections(connections) {
  follow(&transfers);
  // A transfer holds connection ids, not names, so a rename brings no change of the record itself.
  // With no rows the last index would be row -1, hence the guard.
  connect(&connections, &ConnectionsStore::connectionsChanged, this, [this] {
    // Display names of the routes may have changed.
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {RouteRole});
  });
  // These two signals share one signature and so fit one list; the others differ and are connected
  // singly.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(this, signal, this, &TransferRows::commandsChanged);
  connect(this, &QAbstractItemModel::dataChanged, this, &TransferRows::commandsChanged);
  connect(this, &QAbstractItemModel::modelReset, this, &TransferRows::commandsChanged);
  connect(this, &RecordModel::recordsApplied, this, &TransferRows::commandsChanged);
}

QString TransferRows::nameOf(const QString& id) const {
  const std::optional<ConnectionItem> item = m_connections.connection(id);
  return item ? item->name : id;
}

QVariant TransferRows::cell(const Transfer& t, int role) const {
  switch (role) {
    case LabelRole:
      return t.label;
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      return t.label + QStringLiteral(", ") + TransferText::status(t);
    case StatusRole:
      return TransferText::status(t);
    case RouteRole:
      return TransferText::route(t, [this](const QString& id) { return nameOf(id); });
    case IconRole:
      return TransferText::icon(t);
    case ToneRole:
      return int(TransferText::tone(t));
    case FractionRole: {
      // An invalid value differs from 0.0: the first means no known share, the second an empty
      // bar.
      if (t.state != QLatin1String("running")) return {};
      const std::optional<double> share = TransferText::fraction(t.progress);
      return share ? QVariant(*share) : QVariant();
    }
    case SpeedRole: {
      const std::optional<QString> speed = TransferText::speed(t);
      return speed ? QVariant(*speed) : QVariant();
    }
    case RemainingRole: {
      // An estimate is hidden unless a speed is shown too, so a paused transfer never shows a
      // leftover one.
      if (!TransferText::speed(t)) return {};
      const std::optional<QString> left = TransferText::remaining(t.progress);
      return left ? QVariant(*left) : QVariant();
    }
    case CommandsRole: {
      QList<int> out;
      // The ints follow the enum's order from 0: a running transfer gives 0 and 3, Pause and
      // Cancel.
      for (TransferText::Command c : TransferText::commands(t)) out << int(c);
      return QVariant::fromValue(out);
    }
    case FilesRole: {
      QStringList out;
      // The percentage holds no tab, so the last tab in the string is the divider.
      for (const TransferText::FileLine& f : TransferText::files(t))
        out << f.name + u'\t' + f.percent;
      return out;
    }
    case StateRole:
      return t.state;
    default:
      return {};
  }
}

bool TransferRows::canPauseAll() const {
  return std::any_of(records().begin(), records().end(),
                     [](const Transfer& t) { return t.isActive(); });
}

bool TransferRows::canResumeAll() const {
  return std::any_of(records().begin(), records().end(),
                     [](const Transfer& t) { return t.state == QLatin1String("paused"); });
}

bool TransferRows::canClearFinished() const {
  // Ended is tested by exclusion, so a state that is neither active nor paused counts, failed ones
  // included.
  return std::any_of(records().begin(), records().end(), [](const Transfer& t) {
    return !t.isActive() && t.state != QLatin1String("paused");
  });
}

}  // namespace vfsapp
