/*
 * Lists the folders at a connection's root as buckets, and creates and deletes buckets through the
 * engine. A create or delete doesn't edit the rows held here: when it succeeds it starts a new
 * listing, and that reply replaces them. Listings have the model as context, while creates and
 * deletes have the engine, so their replies check a guarded pointer first. Failures of all three
 * calls share one message, which the next successful listing clears.
 */
#include "Admin/BucketsModel.h"

#include <QPointer>
#include <algorithm>
#include <numeric>

#include "Admin/RuleFields.h"
#include "Browser/NameOrder.h"
#include "Client/Api/Admin.h"
#include "Client/Api/Browse.h"
#include "Helpers/Formats.h"

namespace vfsapp {

// Sorts positions instead of entries, because a rank belongs to the name at the same position in
// `rows`. For b, a, c with ranks 1, 0, 2 the order becomes 1, 0, 2 and the result a, b, c. Entries
// of equal rank keep the order of the listing.
QList<Entry> bucketRows(const QList<Entry>& entries) {
  QList<Entry> rows;
  for (const Entry& e : entries)
    if (e.isDir) rows.append(e);
  QStringList names;
  for (const Entry& e : rows) names.append(e.name);
  const QList<int> ranks = NameOrder::ranks(names);
  QList<qsizetype> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](qsizetype a, qsizetype b) { return ranks[a] < ranks[b]; });
  QList<Entry> sorted;
  sorted.reserve(rows.size());
  for (qsizetype i : order) sorted.append(rows[i]);
  return sorted;
}

BucketsModel::BucketsModel(Engine& engine, ConnectionItem connection, StorageAdmin admin,
                           QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_connection(std::move(connection)),
      m_admin(std::move(admin)) {}

void BucketsModel::load() { finishLoad({}); }

// One load; `then` runs after a successful one (creates select the new bucket).
void BucketsModel::finishLoad(const std::function<void()>& then) {
  // A count, not a flag, since loads may overlap: with two under way the first reply takes it from
  // 2 to 1 and loading() stays true.
  ++m_loads;
  api::browse::list(m_engine, Location{m_connection.id, QString()}, this,
                    [this, then](Reply<Listing> reply) {
                      --m_loads;
                      // A cancelled load keeps the rows and the message, but loading() may have
                      // changed, so views are still told.
                      if (reply.cancelled()) {
                        Q_EMIT changed();
                        return;
                      }
                      // Overlapping loads: the reply that arrives last decides the rows.
                      if (reply.ok()) {
                        m_buckets = bucketRows(reply.value().entries);
                        m_error.reset();
                        // Runs once the new rows are in place and before changed(), so views see
                        // the rows and the new selection together.
                        if (then) then();
                      } else {
                        // The old rows stay listed beside the message.
                        m_error = reply.error().description();
                      }
                      Q_EMIT changed();
                    });
  Q_EMIT changed();
}

QString BucketsModel::countText() const {
  return Fmt::counted(m_buckets.size(), QStringLiteral("bucket"), QStringLiteral("buckets"));
}

void BucketsModel::setSelection(const std::optional<QString>& path) {
  // Setting the same path again sends no signal, so a view that writes its selection back while
  // handling changed() doesn't loop.
  if (path == m_selection) return;
  m_selection = path;
  Q_EMIT changed();
}

// The selection is a path and loads don't clear it: when its bucket is gone the path stays set,
// but nothing is returned here.
std::optional<Entry> BucketsModel::selected() const {
  if (!m_selection) return std::nullopt;
  for (const Entry& e : m_buckets)
    if (e.path == *m_selection) return e;
  return std::nullopt;
}

void BucketsModel::beginCreate() {
  m_newName.clear();
  m_newRegion = m_admin.region.value_or(QString());
  Q_EMIT changed();
}

void BucketsModel::setNewName(const QString& name) {
  m_newName = name;
  Q_EMIT changed();
}

void BucketsModel::setNewRegion(const QString& region) {
  m_newRegion = region;
  Q_EMIT changed();
}

bool BucketsModel::showsRegion() const { return m_admin.provider == QLatin1String("aws"); }

QString BucketsModel::namingHint() const {
  return QStringLiteral(
             "Bucket names are lowercase letters, numbers, dots and hyphens, 3 to 63 "
             "characters") +
         (showsRegion() ? QStringLiteral(", and unique across all of AWS") : QString()) +
         QStringLiteral(".");
}

bool BucketsModel::canCreate() const { return !RuleFields::trimBlanks(m_newName).isEmpty(); }

void BucketsModel::create() {
  // Copied now, because the fields can be edited while the call runs; the reply looks for the name
  // that was sent. The region goes along even when its field isn't shown.
  const QString name = RuleFields::trimBlanks(m_newName);
  const QString region = RuleFields::trimBlanks(m_newRegion);
  QPointer<BucketsModel> self(this);
  api::admin::createBucket(m_engine, {m_connection.id, name, region}, &m_engine,
                           [self, name](Reply<OK> reply) {
                             if (!self) return;
                             if (!reply.ok()) {
                               self->fail(reply.error().description());
                               return;
                             }
                             // A plain pointer is enough for the inner callback, because the
                             // listing is tied to the model.
                             BucketsModel* model = self;
                             model->finishLoad([model, name] {
                               std::optional<QString> path;
                               for (const Entry& e : model->m_buckets)
                                 if (e.name == name) {
                                   path = e.path;
                                   break;
                                 }
                               // Set directly, as finishLoad() emits changed() right after. If the
                               // listing lacks the new name, this clears the selection.
                               model->m_selection = path;
                             });
                           });
}

// Leaves the selection alone: after the reload a deleted bucket's path matches no row, so
// selected() returns none.
void BucketsModel::remove(const QString& bucket, bool force) {
  QPointer<BucketsModel> self(this);
  api::admin::deleteBucket(m_engine, {m_connection.id, bucket, force}, &m_engine,
                           [self](Reply<OK> reply) {
                             if (!self) return;
                             if (!reply.ok())
                               self->fail(reply.error().description());
                             else
                               self->load();
                           });
}

void BucketsModel::fail(const QString& text) {
  m_error = text;
  Q_EMIT changed();
}

}  // namespace vfsapp
