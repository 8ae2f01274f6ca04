/*
 * Turns a dry run's plan into texts and table rows, and fetches that plan from the engine. load()
 * sends the job; its reply fills either the error or the plan, setPlan() makes the rows, and
 * answered() is emitted last, so a listener finds the results in place. The column functions take
 * their symbols and sizes from the PlanTexts functions, which read only the records they are
 * given.
 */
#include "Jobs/PlanModel.h"

#include "Client/Api/Jobs.h"
#include "Helpers/Formats.h"
#include "Jobs/JobRoles.h"

namespace vfsapp {

namespace PlanTexts {

// The first three counters stay even at 0, so the row keeps its shape; a plan with 3 adds reads "3
// to add", "0 to update", "0 to delete".
QList<Counter> counters(const Plan& plan) {
  QList<Counter> out{
      {plan.adds,
       QStringLiteral("to add"),
       {QStringLiteral("plus.circle.fill"), JobTexts::green()}},
      {plan.updates,
       QStringLiteral("to update"),
       {QStringLiteral("pencil.circle.fill"), JobTexts::blue()}},
      {plan.deletes,
       QStringLiteral("to delete"),
       {QStringLiteral("minus.circle.fill"), JobTexts::red()}},
  };
  if (plan.errors >= 1)
    out.append({plan.errors,
                QStringLiteral("errors"),
                {QStringLiteral("exclamationmark.triangle.fill"), JobTexts::orange()}});
  return out;
}

QString toSend(const Plan& plan) { return Fmt::bytes(plan.bytes) + QStringLiteral(" to send"); }

QString truncationNote(const Plan& plan) {
  // The number is that of the changes listed, not the sum of the counters.
  if (!plan.truncated) return {};
  return QStringLiteral("Showing the first %1 changes.").arg(plan.changes.size());
}

JobTexts::Look look(const Change& change) {
  if (change.action == QLatin1String("add"))
    return {QStringLiteral("plus.circle.fill"), JobTexts::green()};
  if (change.action == QLatin1String("update"))
    return {QStringLiteral("pencil.circle.fill"), JobTexts::blue()};
  if (change.action == QLatin1String("delete"))
    return {QStringLiteral("minus.circle.fill"), JobTexts::red()};
  // An action not known here is drawn as an error too.
  return {QStringLiteral("exclamationmark.triangle.fill"), JobTexts::orange()};
}

QString size(const Change& change) {
  if (change.action == QLatin1String("delete")) return {};
  return Fmt::bytes(change.size);
}

}  // namespace PlanTexts

namespace {

// The order must match PlanModel::Column.
QList<ListModel<PlanRow>::Column> planColumns() {
  return {
      {QStringLiteral("Change"),
       [](const PlanRow& r, int role) -> QVariant {
         if (role == Qt::DisplayRole) return r.change.path;
         if (role == Qt::ToolTipRole) return r.change.error.value_or(QString());
         if (role == JobRoles::Symbol) return PlanTexts::look(r.change).symbol;
         if (role == JobRoles::SymbolColor) return PlanTexts::look(r.change).color;
         return {};
       }},
      {QStringLiteral("Size"),
       [](const PlanRow& r, int role) -> QVariant {
         if (role == Qt::DisplayRole) return PlanTexts::size(r.change);
         if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
         if (role == JobRoles::Style) return int(JobRoles::Secondary);
         if (role == Qt::ToolTipRole) return r.change.error.value_or(QString());
         return {};
       }},
  };
}

}  // namespace

PlanModel::PlanModel(QObject* parent) : ListModel<PlanRow>(planColumns(), parent) {}

void PlanModel::setPlan(const Plan& plan) {
  QList<PlanRow> rows;
  rows.reserve(plan.changes.size());
  // The position is the row's identity, so two changes with the same path remain separate rows.
  for (qsizetype i = 0; i < plan.changes.size(); ++i) rows.append({int(i), plan.changes[i]});
  setRecords(std::move(rows));
}

void PlanModel::load(Engine& engine, const Job& job) {
  api::jobs::plan(engine, job, this, [this](Reply<std::optional<Plan>> reply) {
    // A cancelled request leaves the members alone and emits nothing.
    if (reply.cancelled()) return;
    if (!reply.ok()) {
      m_error = reply.error().description();
    } else {
      // The plan is stored before the rows are set, so plan() is already current for whoever
      // reacts to the new rows.
      m_plan = reply.value();
      if (m_plan) setPlan(*m_plan);
    }
    // This also follows a null plan, when neither rows nor error were set by the reply; a listener
    // has to look at plan() and error() to tell the outcomes apart.
    Q_EMIT answered();
  });
}

}  // namespace vfsapp
