/*
 * Decodes and encodes the cluster health record, and supplies the display names, list order and
 * time parsing declared in the header. Health reading and writing go through one shared member
 * list, while the renamed node count is handled separately on each side. Both sort functions pass
 * a name getter to one template, and the time text is built on the time parser.
 */
#include "Garage/GarageRecords.h"

#include <algorithm>
#include <numeric>

#include "Browser/NameOrder.h"
#include "Client/Rfc3339.h"
#include "Helpers/Formats.h"

namespace vfsapp::garage {

void read(const Json&, AnyDecodable& out, const QString&) { out = {}; }

namespace {

template <class Visitor>
void healthMembers(auto& self, Visitor& v) {
  v("status", self.status);
  v("knownNodes", self.knownNodes);
  v("connectedNodes", self.connectedNodes);
  v("storageNodes", self.storageNodes);
  v("partitions", self.partitions);
  v("partitionsQuorum", self.partitionsQuorum);
  v("partitionsAllOk", self.partitionsAllOk);
}

// The first `n` characters of an id (all of a shorter one).
QString head(const QString& id, qsizetype n) { return id.left(n); }

// Computes the names' ranks once, then sorts indices rather than records. With ranks 1, 0, 0 the
// order becomes 1, 2, 0: equal ranks keep their incoming order.
template <class T, class Key>
QList<T> stableSorted(QList<T> list, Key key) {
  QStringList names;
  names.reserve(list.size());
  for (const T& item : list) names.append(key(item));
  const QList<int> ranks = NameOrder::ranks(names);
  QList<qsizetype> order(list.size());
  std::iota(order.begin(), order.end(), qsizetype(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](qsizetype a, qsizetype b) { return ranks[a] < ranks[b]; });
  QList<T> out;
  out.reserve(list.size());
  // The order holds each index exactly once, so no record is read after being moved from.
  for (qsizetype i : order) out.append(std::move(list[i]));
  return out;
}

}  // namespace

void read(const Json& j, GHealth& out, const QString& path) {
  if (!j.is_object()) codec::fail(path, QStringLiteral("must be an object"));
  GHealth health;
  codec::Reader reader(j, path);
  healthMembers(health, reader);
  // Garage v2.0 answers "storageNodesOk"; v2.1 renamed it "storageNodesUp".
  const auto up = j.find("storageNodesUp");
  // A null counts as missing here, so a null new name still falls back to a usable old one. With
  // neither usable, the new name is read.
  const bool hasUp = up != j.end() && !up->is_null();
  const auto ok = j.find("storageNodesOk");
  if (!hasUp && ok != j.end() && !ok->is_null())
    reader("storageNodesOk", health.storageNodesUp);
  else
    reader("storageNodesUp", health.storageNodesUp);
  out = std::move(health);
}

Json write(const GHealth& health) {
  Json o = Json::object();
  codec::Writer writer(o);
  healthMembers(health, writer);
  o["storageNodesUp"] = health.storageNodesUp;
  return o;
}

QString GNode::name() const { return hostname ? *hostname : head(id, 16); }

QString GBucketSummary::displayName() const {
  if (!globalAliases.isEmpty()) return globalAliases.first();
  if (!localAliases.isEmpty()) return localAliases.first().alias;
  return head(id, 12);
}

QString GKeyBucket::name() const {
  if (!globalAliases.isEmpty()) return globalAliases.first();
  if (!localAliases.isEmpty()) return localAliases.first();
  return head(id, 12);
}

namespace GarageTime {

std::optional<Timestamp> date(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString t = *text;
  const qsizetype dot = t.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    qsizetype zone = -1;
    // The scan starts after the dot, so the hyphens of the date can't be taken for a zone offset.
    for (qsizetype i = dot + 1; i < t.size(); ++i) {
      const QChar c = t[i];
      if (c == QLatin1Char('Z') || c == QLatin1Char('+') || c == QLatin1Char('-')) {
        zone = i;
        break;
      }
    }
    // For "2024-05-01T10:20:30.123456789Z", dot is 19 and zone 29: nine digits, so the first 23
    // characters and "Z" remain, ending in ".123Z".
    if (zone >= 0 && zone - dot - 1 >= 4) t = t.left(dot + 4) + t.mid(zone);
  }
  if (auto fractional = Rfc3339::parseFractional(t)) return fractional;
  return Rfc3339::parseWhole(t);
}

std::optional<QString> text(const std::optional<QString>& text) {
  const std::optional<Timestamp> when = date(text);
  if (!when) return std::nullopt;
  return Fmt::date(when);
}

}  // namespace GarageTime

QList<GBucketSummary> sortedBuckets(QList<GBucketSummary> buckets) {
  return stableSorted(std::move(buckets), [](const GBucketSummary& b) { return b.displayName(); });
}

QList<GKeySummary> sortedKeys(QList<GKeySummary> keys) {
  // Sorts by the raw name, not shownName(), so a nameless key isn't placed by its id.
  return stableSorted(std::move(keys), [](const GKeySummary& k) { return k.name; });
}

}  // namespace vfsapp::garage
