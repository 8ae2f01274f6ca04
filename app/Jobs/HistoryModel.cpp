/*
 * Supplies the history table's columns as titles paired with functions that turn a run and a role
 * into a value, and fills the rows from one asynchronous engine request. The base list model gets
 * the columns once, at construction; load() later hands it the records and then announces the end
 * of the request.
 */
#include "Jobs/HistoryModel.h"

#include "Client/Api/Jobs.h"
#include "Helpers/Formats.h"
#include "Jobs/JobRoles.h"
#include "Jobs/JobTexts.h"

namespace vfsapp {
namespace {

// The order must match HistoryModel::Column, which numbers the same columns from zero. A role that
// a function doesn't handle gets an invalid QVariant, meaning no value.
QList<ListModel<Run>::Column> historyColumns() {
  return {
      {QStringLiteral("Started"),
       [](const Run& r, int role) -> QVariant {
         if (role == Qt::DisplayRole) return Fmt::date(r.startedAt);
         return {};
       }},
      {QStringLiteral("Trigger"),
       [](const Run& r, int role) -> QVariant {
         if (role == Qt::DisplayRole) return JobTexts::trigger(r);
         return {};
       }},
      {QStringLiteral("Result"),
       [](const Run& r, int role) -> QVariant {
         if (role == Qt::DisplayRole) return JobTexts::result(r);
         if (role == Qt::ToolTipRole) return r.error.value_or(QString());
         if (role == JobRoles::Symbol) return JobTexts::runLook(r).symbol;
         if (role == JobRoles::SymbolColor) return JobTexts::runLook(r).color;
         if (role == JobRoles::Style) return int(r.ok ? JobRoles::Secondary : JobRoles::Error);
         return {};
       }},
      {QStringLiteral("Files"),
       [](const Run& r, int role) -> QVariant {
         if (role == Qt::DisplayRole) return JobTexts::files(r);
         return {};
       }},
      {QStringLiteral("Bytes"),
       [](const Run& r, int role) -> QVariant {
         if (role == Qt::DisplayRole) return Fmt::bytes(r.bytes);
         if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
         return {};
       }},
  };
}

}  // namespace

HistoryModel::HistoryModel(QObject* parent) : ListModel<Run>(historyColumns(), parent) {}

void HistoryModel::load(Engine& engine, const QString& jobId) {
  api::jobs::history(engine, {jobId}, this, [this](Reply<std::optional<QList<Run>>> reply) {
    if (reply.ok() && reply.value()) setRecords(*reply.value());
    // Rows and flag are both set before the signal, so a slot that calls isLoaded() or reads the
    // table sees the finished state.
    m_loaded = true;
    Q_EMIT loaded();
  });
}

}  // namespace vfsapp
