#include "Garage/GarageBucketsModel.h"

#include <QPointer>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

#include "Helpers/Formats.h"

namespace vfsapp::garage {

namespace {

ListModel<GBucketSummary>::Column bucketColumn() {
  return {QStringLiteral("Name"), [](const GBucketSummary& b, int role) -> QVariant {
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return b.displayName();
            return {};
          }};
}

// A floating-point text read whole, in the C locale: an optional sign, digits with a point,
// an exponent; hexadecimal floating point, "inf" and "nan" read too (and are refused later).
std::optional<double> readDouble(const QString& text) {
  QByteArray bytes = text.toUtf8();
  bool negative = false;
  qsizetype at = 0;
  if (!bytes.isEmpty() && (bytes[0] == '+' || bytes[0] == '-')) {
    negative = bytes[0] == '-';
    at = 1;
  }
  const char* first = bytes.constData() + at;
  const char* last = bytes.constData() + bytes.size();
  if (first == last || *first == '+' || *first == '-') return std::nullopt;
  auto format = std::chars_format::general;
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    first += 2;
    format = std::chars_format::hex;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value, format);
  if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
    return std::nullopt;
  if (ec == std::errc::result_out_of_range) value = HUGE_VAL;
  return negative ? -value : value;
}

}  // namespace

GarageBucketsModel::GarageBucketsModel(GarageAPI admin, QObject* parent)
    : GarageListDetail(std::move(admin), bucketColumn(), QStringLiteral("ListBuckets"),
                       QStringLiteral("GetBucketInfo"), &sortedBuckets, parent) {}

void GarageBucketsModel::loadMore(std::function<void(bool ok)> done) {
  Q_EMIT changed();
  m_admin.request<QList<GKeySummary>>(QStringLiteral("ListKeys"), {}, std::nullopt, this,
                                      [this, done](Reply<QList<GKeySummary>> keys) {
                                        if (keys.cancelled()) return;
                                        if (!keys.ok()) {
                                          fail(keys.error().description());
                                          done(false);
                                          return;
                                        }
                                        m_keys = keys.value();
                                        done(true);
                                      });
}

QString GarageBucketsModel::countText() const {
  return Fmt::counted(buckets().size(), QStringLiteral("bucket"), QStringLiteral("buckets"),
                      QLocale::c());
}

std::optional<GBucketSummary> GarageBucketsModel::shown() const {
  if (!m_info) return std::nullopt;
  for (const GBucketSummary& b : buckets())
    if (b.id == m_info->id) return b;
  return std::nullopt;
}

bool GarageBucketsModel::formEnabled() const {
  return m_info && m_selection && m_info->id == *m_selection && shown();
}

void GarageBucketsModel::infoLoaded() {
  const GBucketInfo& info = *m_info;
  m_readMaxSize = info.quotas.maxSize;
  m_maxSizeGB = m_readSizeText = sizeText(info.quotas.maxSize);
  m_maxObjects = info.quotas.maxObjects ? QString::number(*info.quotas.maxObjects) : QString();
  const bool site = info.websiteConfig.has_value();
  m_index = site && info.websiteConfig->indexDocument ? *info.websiteConfig->indexDocument
                                                      : QStringLiteral("index.html");
  m_errorDoc =
      site && info.websiteConfig->errorDocument ? *info.websiteConfig->errorDocument : QString();
  m_error.reset();
}

void GarageBucketsModel::create(const QString& typed) {
  const QString name = trimmedName(typed);
  if (name.isEmpty()) return;
  QPointer<GarageBucketsModel> self(this);
  m_admin.request<GCreated>(QStringLiteral("CreateBucket"), {}, Body::createBucket(name), nullptr,
                            [self](Reply<GCreated> reply) {
                              if (!self || reply.cancelled()) return;
                              if (!reply.ok())
                                self->fail(reply.error().description());
                              else
                                self->reloadAndSelect(reply.value().id);
                            });
}

void GarageBucketsModel::alias(const QString& typed, bool add) {
  const QString name = add ? trimmedName(typed) : typed;
  if (!formEnabled() || name.isEmpty()) return;
  QPointer<GarageBucketsModel> self(this);
  send(add ? QStringLiteral("AddBucketAlias") : QStringLiteral("RemoveBucketAlias"), {},
       Body::alias(m_info->id, name), [self] {
         self->load([self] {
           if (self) self->loadInfo();
         });
       });
}

void GarageBucketsModel::remove(const QString& bucketId) {
  removeItem(QStringLiteral("DeleteBucket"), bucketId);
}

void GarageBucketsModel::setPerms(const QString& keyId, const GPerms& flags, bool allow) {
  if (!formEnabled()) return;
  change(allow ? QStringLiteral("AllowBucketKey") : QStringLiteral("DenyBucketKey"), {},
         Body::perms(m_info->id, keyId, flags));
}

void GarageBucketsModel::togglePerm(const QString& keyId, int flag, bool on) {
  setPerms(keyId, oneFlag(flag), on);
}

GarageBucketsModel::Quotas GarageBucketsModel::readQuotas() const {
  Quotas q;
  const QString size = trimmedName(m_maxSizeGB);
  if (!size.isEmpty()) {
    if (m_readMaxSize && size == trimmedName(m_readSizeText)) {
      q.maxSize = m_readMaxSize;  // unchanged: the limit exactly as read, not its rounded text
    } else if (const std::optional<double> gb = readDouble(size); !gb) {
      q.error =
          QStringLiteral("Max size (GB) must be a number such as 1.5, or empty for no limit.");
    } else {
      const double bytes = std::trunc(*gb * 1e9);
      if (!std::isfinite(bytes) || bytes >= 9223372036854775808.0 || bytes < -9223372036854775808.0)
        q.error = QStringLiteral("Max size (GB) is too large for a limit.");
      else
        q.maxSize = qint64(bytes);
    }
  }
  const QString objects = trimmedName(m_maxObjects);
  if (!objects.isEmpty()) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 n = objects.startsWith(QLatin1Char('+')) ? objects.mid(1).toLongLong(&ok, 10)
                                                          : objects.toLongLong(&ok, 10);
    if (!whole.match(objects).hasMatch()) {
      if (q.error.isEmpty())
        q.error = QStringLiteral("Max objects must be a whole number, or empty for no limit.");
    } else if (!ok) {
      if (q.error.isEmpty()) q.error = QStringLiteral("Max objects is too large for a limit.");
    } else {
      q.maxObjects = n;
    }
  }
  return q;
}

void GarageBucketsModel::saveQuotas() {
  if (!formEnabled()) return;
  const Quotas q = readQuotas();
  if (!q.error.isEmpty()) {
    fail(q.error);  // nothing goes out: an unreadable field never removes a limit
    return;
  }
  change(QStringLiteral("UpdateBucket"), idQuery(m_info->id),
         Body::quotas(q.maxSize, q.maxObjects));
}

void GarageBucketsModel::setWebsite(bool enabled) {
  if (!formEnabled()) return;
  std::optional<QString> index;
  std::optional<QString> errorDoc;
  if (enabled) {
    index = m_index.isEmpty() ? QStringLiteral("index.html") : m_index;
    if (!m_errorDoc.isEmpty()) errorDoc = m_errorDoc;
  }
  change(QStringLiteral("UpdateBucket"), idQuery(m_info->id),
         Body::website(enabled, index, errorDoc));
}

void GarageBucketsModel::cleanup() {
  if (!formEnabled()) return;
  change(QStringLiteral("CleanupIncompleteUploads"), {}, Body::cleanup(m_info->id));
}

QString GarageBucketsModel::sizeText(std::optional<qint64> maxSize) {
  if (!maxSize) return {};
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, double(*maxSize) / 1e9,
                                       std::chars_format::general, 6);
  return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

bool GarageBucketsModel::canRemoveName() const {
  if (!m_info) return false;
  if (m_info->globalAliases.size() != 1) return true;
  for (const GBucketKey& k : m_info->keys)
    if (!k.bucketLocalAliases.isEmpty()) return true;
  return false;
}

QList<GKeySummary> GarageBucketsModel::keysWithoutAccess() const {
  QList<GKeySummary> out;
  if (!m_info) return out;
  for (const GKeySummary& key : m_keys) {
    bool has = false;
    for (const GBucketKey& k : m_info->keys) has = has || k.accessKeyId == key.id;
    if (!has) out.append(key);
  }
  return out;
}

QString GarageBucketsModel::localNamesText(const GBucketKey& key) {
  if (key.bucketLocalAliases.isEmpty()) return {};
  return QStringLiteral("as ") + key.bucketLocalAliases.join(QStringLiteral(", "));
}

}  // namespace vfsapp::garage
