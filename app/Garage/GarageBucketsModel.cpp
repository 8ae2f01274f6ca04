/*
 * Lists the buckets of a Garage, holds the edit fields of the selected one and sends its changes.
 * infoLoaded() fills the fields from the loaded info, and they stay text until a save reads them.
 * Quota and website saves go through updateUnchanged(), which reads the bucket again and writes
 * only if those settings still match what was loaded. Methods that write from m_info test
 * formEnabled() first, so one bucket's fields are not sent while another is selected.
 */
#include "Garage/GarageBucketsModel.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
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

// A hexadecimal floating-point text read whole ("0x1.8p0"), or the words for infinity and
// not-a-number (refused later); an optional sign. Decimal texts are read exactly elsewhere.
std::optional<double> readHexOrWord(const QString& text) {
  // std::from_chars takes neither a leading plus nor a "0x" prefix, so both are taken off by hand.
  // "0x1.8p0" is read as the hex text "1.8p0", which is 1.5.
  QByteArray bytes = text.toUtf8();
  bool negative = false;
  qsizetype at = 0;
  if (!bytes.isEmpty() && (bytes[0] == '+' || bytes[0] == '-')) {
    negative = bytes[0] == '-';
    at = 1;
  }
  const char* first = bytes.constData() + at;
  const char* last = bytes.constData() + bytes.size();
  // from_chars would accept a minus of its own, so a second sign as in "+-inf" is refused here.
  if (first == last || *first == '+' || *first == '-') return std::nullopt;
  auto format = std::chars_format::general;
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    first += 2;
    format = std::chars_format::hex;
  } else if (!std::isalpha(static_cast<unsigned char>(*first))) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value, format);
  if (end != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
    return std::nullopt;
  // from_chars leaves value untouched when the result is out of range. Infinity stands in for it,
  // and readSizeGB() refuses that as too large.
  if (ec == std::errc::result_out_of_range) value = HUGE_VAL;
  return negative ? -value : value;
}

// A decimal text ("8.2", "-1.5", ".5", "2e3") read whole; nothing for another text.
struct Decimal {
  bool negative = false;
  QByteArray digits;    // every digit of the mantissa, without leading zeros
  qint64 exponent = 0;  // the value is digits × 10^exponent
};
// Reads sign, mantissa and optional exponent in turn and refuses the text if anything is left
// over. "2.5e3" gives digits 25 and exponent -1 + 3 = 2, so 25 × 10^2.
std::optional<Decimal> readDecimal(const QString& text) {
  Decimal d;
  qsizetype at = 0;
  const qsizetype n = text.size();
  if (at < n && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-')))
    d.negative = text[at++] == QLatin1Char('-');
  // Separate from digits being empty: "0" is a valid number that leaves no digits, while "." or
  // "-" is not a number.
  bool anyDigit = false;
  bool point = false;
  for (; at < n; ++at) {
    const QChar c = text[at];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      anyDigit = true;
      if (!(d.digits.isEmpty() && c == QLatin1Char('0'))) d.digits.append(char(c.unicode()));
      // Counts dropped zeros too. In "0.05" both zeros are dropped but the second still lowers the
      // exponent, giving 5 × 10^-2.
      if (point) --d.exponent;
    } else if (c == QLatin1Char('.') && !point) {
      point = true;
    } else {
      // A second point also ends the mantissa; the length test at the end then refuses a text such
      // as "1.2.3".
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  if (at < n && (text[at] == QLatin1Char('e') || text[at] == QLatin1Char('E'))) {
    ++at;
    bool minus = false;
    if (at < n && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-')))
      minus = text[at++] == QLatin1Char('-');
    qint64 e = 0;
    bool expDigit = false;
    for (; at < n && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9'); ++at) {
      expDigit = true;
      // The cap also keeps e from overflowing on a long run of exponent digits.
      e = std::min<qint64>(e * 10 + (text[at].unicode() - '0'), 1000000);  // far past any limit
    }
    if (!expDigit) return std::nullopt;
    d.exponent += minus ? -e : e;
  }
  if (at != n) return std::nullopt;
  return d;
}

}  // namespace

// An empty text gives neither bytes nor error, which means no limit. Decimal text is computed in
// integers, and only hex text and words go through a double. Text that is no number, or lies
// outside qint64, gives an error and no bytes.
GarageBucketsModel::SizeRead GarageBucketsModel::readSizeGB(const QString& typed) {
  SizeRead out;
  const QString size = trimmedName(typed);
  if (size.isEmpty()) return out;
  const QString tooLarge = QStringLiteral("Max size (GB) is too large for a limit.");
  if (const std::optional<Decimal> d = readDecimal(size)) {
    // Bytes = digits × 10^(exponent + 9), rounded toward zero, in integers: 8.2 GB is exactly
    // 8,200,000,000 bytes.
    const qint64 scale = d->exponent + 9;
    qsizetype keep = d->digits.size();
    // A negative scale cuts digits off the end, which is the rounding toward zero. "1.2345678919"
    // has 11 digits and scale -1, so 10 are kept: 1,234,567,891 bytes. With more to cut than there
    // are digits, keep is 0 and so is the value.
    if (scale < 0) keep = std::max<qsizetype>(0, keep + qsizetype(std::max<qint64>(scale, -keep)));
    unsigned __int128 value = 0;
    // The negative range of qint64 reaches one further than the positive. Testing after each step
    // is enough, since a value within the limit times ten fits easily in 128 bits.
    const unsigned __int128 limit =
        d->negative ? (unsigned __int128)(1) << 63 : ((unsigned __int128)(1) << 63) - 1;
    for (qsizetype i = 0; i < keep; ++i) {
      value = value * 10 + unsigned(d->digits[i] - '0');
      if (value > limit) return {std::nullopt, tooLarge};
    }
    // The test for zero stops the loop at once for a text such as "0e1000000".
    for (qint64 i = 0; i < scale && value != 0; ++i) {
      value *= 10;
      if (value > limit) return {std::nullopt, tooLarge};
    }
    out.bytes = d->negative ? qint64(-(__int128)value) : qint64(value);
    return out;
  }
  const std::optional<double> gb = readHexOrWord(size);
  if (!gb) {
    out.error =
        QStringLiteral("Max size (GB) must be a number such as 1.5, or empty for no limit.");
    return out;
  }
  const double bytes = std::trunc(*gb * 1e9);
  // The bounds are -2^63 and 2^63, both exact as doubles. The lower one fits qint64 and the upper
  // does not, hence < and >=. The test must come before the cast, which is undefined out of range;
  // infinity and not-a-number stop here too.
  if (!std::isfinite(bytes) || bytes >= 9223372036854775808.0 || bytes < -9223372036854775808.0)
    out.error = tooLarge;
  else
    out.bytes = qint64(bytes);
  return out;
}

GarageBucketsModel::GarageBucketsModel(GarageAPI admin, QObject* parent)
    : GarageListDetail(std::move(admin), bucketColumn(),
                       &api::garage::listBuckets<QList<GBucketSummary>>,
                       &api::garage::getBucketInfo<GBucketInfo>, &sortedBuckets, parent) {}

// Fetches the keys that keysWithoutAccess() picks from. The model is the call's context, so the
// call ends with it and the callback may hold a plain this. After a failure m_keys keeps its old
// content; after a cancel, done is not called.
void GarageBucketsModel::loadMore(std::function<void(bool ok)> done) {
  Q_EMIT changed();
  api::garage::listKeys<QList<GKeySummary>>(m_admin.engine(), m_admin.connection(), this,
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

// Finds the list entry for the loaded info; nothing if the bucket is no longer in the list.
std::optional<GBucketSummary> GarageBucketsModel::shown() const {
  if (!m_info) return std::nullopt;
  for (const GBucketSummary& b : buckets())
    if (b.id == m_info->id) return b;
  return std::nullopt;
}

// After a new selection m_info can still describe the previous bucket until its own info arrives,
// so the ids are compared. True also means that m_info may be dereferenced.
bool GarageBucketsModel::formEnabled() const {
  return m_info && m_selection && m_info->id == *m_selection && shown();
}

// Needs m_info to be set. It overwrites whatever was typed in the fields.
void GarageBucketsModel::infoLoaded() {
  const GBucketInfo& info = *m_info;
  m_readMaxSize = info.quotas.maxSize;
  // The text is stored twice: one copy to edit, one for readQuotas() to tell whether it was
  // edited.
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
  // The null context ties the call to the engine, so the reply can arrive after the model is gone;
  // the QPointer detects that.
  QPointer<GarageBucketsModel> self(this);
  api::garage::createBucket<GCreated>(m_admin.engine(), m_admin.connection(),
                                      Body::createBucket(name), nullptr,
                                      [self](Reply<GCreated> reply) {
                                        if (!self || reply.cancelled()) return;
                                        if (!reply.ok())
                                          self->fail(reply.error().description());
                                        else
                                          self->reloadAndSelect(reply.value().id);
                                      });
}

void GarageBucketsModel::alias(const QString& typed, bool add) {
  // An alias to remove must match the existing one exactly, blanks included, so only a new one is
  // trimmed.
  const QString name = add ? trimmedName(typed) : typed;
  if (!formEnabled() || name.isEmpty()) return;
  QPointer<GarageBucketsModel> self(this);
  send(m_admin.bind(&api::garage::bucketAlias<AnyDecodable>, add, Body::alias(m_info->id, name)),
       [self] {
         self->load([self] {
           if (self) self->loadInfo();
         });
       });
}

// The id comes from the caller, so this needs no loaded info.
void GarageBucketsModel::remove(const QString& bucketId) {
  removeItem(m_admin.bind(&api::garage::deleteBucket<AnyDecodable>, bucketId));
}

// The flags name the rights to change, and allow says whether they are granted or taken away.
void GarageBucketsModel::setPerms(const QString& keyId, const GPerms& flags, bool allow) {
  if (!formEnabled()) return;
  change(m_admin.bind(&api::garage::bucketKey<AnyDecodable>, allow,
                      Body::perms(m_info->id, keyId, flags)));
}

void GarageBucketsModel::togglePerm(const QString& keyId, int flag, bool on) {
  setPerms(keyId, oneFlag(flag), on);
}

// Turns both fields into limits, where an empty field means none. If both are unreadable, the
// error for the size is the one kept.
GarageBucketsModel::Quotas GarageBucketsModel::readQuotas() const {
  Quotas q;
  const QString size = trimmedName(m_maxSizeGB);
  if (!size.isEmpty()) {
    if (m_readMaxSize && size == trimmedName(m_readSizeText)) {
      // A limit of 1,234,567,890 bytes shows as 1.23457, which read back would become
      // 1,234,570,000.
      q.maxSize = m_readMaxSize;  // unchanged: the limit exactly as read, not its rounded text
    } else {
      const SizeRead read = readSizeGB(size);
      q.maxSize = read.bytes;
      q.error = read.error;
    }
  }
  const QString objects = trimmedName(m_maxObjects);
  if (!objects.isEmpty()) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 n = objects.startsWith(QLatin1Char('+')) ? objects.mid(1).toLongLong(&ok, 10)
                                                          : objects.toLongLong(&ok, 10);
    // The pattern separates the two ways toLongLong() can fail: "12a" is no whole number, while
    // "9223372036854775808" is one but too large. It looks at the full text, so "+-5" is refused
    // although "-5" converts.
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
  updateUnchanged(QStringLiteral("quotas"), &sameQuotas, Body::quotas(q.maxSize, q.maxObjects));
}

bool GarageBucketsModel::sameQuotas(const GBucketInfo& a, const GBucketInfo& b) {
  return a.quotas == b.quotas;
}

bool GarageBucketsModel::sameWebsite(const GBucketInfo& a, const GBucketInfo& b) {
  return a.websiteAccess == b.websiteAccess && a.websiteConfig == b.websiteConfig;
}

// Guards against overwriting a change made elsewhere since the info was loaded. same compares just
// the settings being written, so a new alias, for example, doesn't block a quota save. Callers
// must have checked formEnabled().
void GarageBucketsModel::updateUnchanged(const QString& words,
                                         bool (*same)(const GBucketInfo&, const GBucketInfo&),
                                         Json body) {
  // A copy, because m_info may be replaced while the request is under way. The comparison and the
  // write both use the bucket the fields came from, even if the selection has moved.
  const GBucketInfo loaded = *m_info;
  QPointer<GarageBucketsModel> self(this);
  api::garage::getBucketInfo<GBucketInfo>(
      m_admin.engine(), m_admin.connection(), loaded.id, nullptr,
      [self, loaded, words, same, body = std::move(body)](Reply<GBucketInfo> now) {
        if (!self || now.cancelled()) return;
        if (!now.ok()) {
          self->fail(
              QStringLiteral("Couldn't read the bucket's %1; nothing was written.").arg(words));
          return;
        }
        if (!same(loaded, now.value())) {
          self->fail(
              QStringLiteral("The bucket's %1 changed since you opened it. Reload to see the "
                             "new settings.")
                  .arg(words));
          return;
        }
        self->change(self->m_admin.bind(&api::garage::updateBucket<AnyDecodable>, loaded.id, body));
      });
}

// Turning the site off sends neither document. Turning it on with an empty index field sends
// index.html, the same default that infoLoaded() shows.
void GarageBucketsModel::setWebsite(bool enabled) {
  if (!formEnabled()) return;
  std::optional<QString> index;
  std::optional<QString> errorDoc;
  if (enabled) {
    index = m_index.isEmpty() ? QStringLiteral("index.html") : m_index;
    if (!m_errorDoc.isEmpty()) errorDoc = m_errorDoc;
  }
  updateUnchanged(QStringLiteral("website settings"), &sameWebsite,
                  Body::website(enabled, index, errorDoc));
}

void GarageBucketsModel::cleanup() {
  if (!formEnabled()) return;
  change(m_admin.bind(&api::garage::cleanupIncompleteUploads<AnyDecodable>,
                      Body::cleanup(m_info->id)));
}

// Writes bytes as GB with six significant digits, for readSizeGB() to read back. to_chars ignores
// the locale, so the separator is a point. Large limits come out with an exponent: 10^15 bytes is
// "1e+06", which readDecimal() accepts.
QString GarageBucketsModel::sizeText(std::optional<qint64> maxSize) {
  if (!maxSize) return {};
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, double(*maxSize) / 1e9,
                                       std::chars_format::general, 6);
  return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

// Keeps a bucket from losing its last name: a sole global alias can go only if some key has a
// local alias for the bucket.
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
    // Matched by id alone: a key listed on the bucket counts as having access whatever its flags
    // are.
    for (const GBucketKey& k : m_info->keys) has = has || k.accessKeyId == key.id;
    if (!has) out.append(key);
  }
  return out;
}

// Local aliases "photos" and "pics" give "as photos, pics".
QString GarageBucketsModel::localNamesText(const GBucketKey& key) {
  if (key.bucketLocalAliases.isEmpty()) return {};
  return QStringLiteral("as ") + key.bucketLocalAliases.join(QStringLiteral(", "));
}

}  // namespace vfsapp::garage
