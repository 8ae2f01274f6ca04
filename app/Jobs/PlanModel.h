// A dry run's answer as the preview shows it: the counters row, the bytes to send, the note of a
// cut-off list, and the list of changes (one row per change, by its position).
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Jobs/JobTexts.h"
#include "Models/ListModel.h"
#include "Records/Job.h"

namespace vfsapp {

class Engine;

namespace PlanTexts {

// One counter of the row: "3 to add" with its symbol and colour.
struct Counter {
  qint64 count = 0;
  QString label;  // "to add", "to update", "to delete", "errors"
  JobTexts::Look look;
  QString text() const { return QStringLiteral("%1 %2").arg(count).arg(label); }
  bool operator==(const Counter&) const = default;
};

// The counters shown, in order: adds, updates, deletes always; errors only when 1 or more.
QList<Counter> counters(const Plan& plan);
// "<bytes> to send".
QString toSend(const Plan& plan);
// "Showing the first <n> changes." when the engine cut the list off; else empty.
QString truncationNote(const Plan& plan);
// The look of a change by its action ("add", "update", "delete", anything else: an error).
JobTexts::Look look(const Change& change);
// The size column: empty for a delete, "—" for an unknown size, else the byte count.
QString size(const Change& change);

}  // namespace PlanTexts

// One listed change and its position in the plan.
struct PlanRow {
  int position = 0;
  Change change;
  int identity() const { return position; }
  bool operator==(const PlanRow&) const = default;
};

class PlanModel : public ListModel<PlanRow> {
  Q_OBJECT

 public:
  enum Column { PathColumn, SizeColumn };
  explicit PlanModel(QObject* parent = nullptr);
  void setPlan(const Plan& plan);

  // Asks the engine for the job's dry run. The request belongs to this model: it is cancelled
  // when the model goes (a sheet closed while comparing) and a cancelled one changes nothing.
  // answered() follows the plan's rows, or the failure's words; a null plan keeps waiting.
  void load(Engine& engine, const Job& job);
  const std::optional<Plan>& plan() const { return m_plan; }
  const std::optional<QString>& error() const { return m_error; }

 Q_SIGNALS:
  void answered();

 private:
  std::optional<Plan> m_plan;
  std::optional<QString> m_error;
};

}  // namespace vfsapp
