/*
 * Turns the browser's selection into rows for the info panel and keeps a working copy of an
 * object's headers and metadata until it is written back. A selection leads to load(), which asks
 * for usage or for item details and then, for an S3 file, the object metadata; the replies fill
 * optional fields that sections() and objectSection() read. Edits start from current() and pass
 * through setEdited() into the working copy, which save() sends. A load takes a new ticket from
 * m_loads, and a reply with an older ticket leaves the loaded data alone.
 */
#include "Actions/InfoModel.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>

#include "Helpers/Formats.h"
#include "Client/Api/Browse.h"

namespace vfsapp {

namespace {

bool isHorizontalSpace(QChar c) { return c == u' ' || c == u'\t'; }

// Only spaces and tabs count as blank here, unlike QString::trimmed(), which strips line breaks
// too. Two indexes close in from the ends: for a space, "a" and a tab, b stops at 1 and e at 2, so
// mid(1, 1) gives "a". A text of blanks only ends with b == e and gives an empty string.
QString trimSpacesAndTabs(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && isHorizontalSpace(s[b])) ++b;
  while (e > b && isHorizontalSpace(s[e - 1])) --e;
  return s.mid(b, e - b);
}

// Gives header() and setHeader() one shared mapping from a header to the member that stores it.
// The pointer leads into the caller's object, so it must not outlive it; both callers pass a local
// copy.
QString* field(ObjectMeta& m, InfoModel::Header h) {
  switch (h) {
    case InfoModel::Header::ContentType:
      return &m.contentType;
    case InfoModel::Header::CacheControl:
      return &m.cacheControl;
    case InfoModel::Header::ContentDisposition:
      return &m.contentDisposition;
    case InfoModel::Header::ContentEncoding:
      return &m.contentEncoding;
    case InfoModel::Header::ContentLanguage:
      return &m.contentLanguage;
  }
  // Reached only with a value outside the enumerators. The result stays non-null because the
  // callers dereference it unchecked.
  return &m.contentType;
}

}  // namespace

QList<InfoModel::Header> InfoModel::headers() {
  return {Header::ContentType, Header::CacheControl, Header::ContentDisposition,
          Header::ContentEncoding, Header::ContentLanguage};
}

QString InfoModel::headerLabel(Header h) {
  switch (h) {
    case Header::ContentType:
      return QStringLiteral("Content-Type");
    case Header::CacheControl:
      return QStringLiteral("Cache-Control");
    case Header::ContentDisposition:
      return QStringLiteral("Content-Disposition");
    case Header::ContentEncoding:
      return QStringLiteral("Content-Encoding");
    case Header::ContentLanguage:
      return QStringLiteral("Content-Language");
  }
  return {};
}

InfoModel::InfoModel(Engine& engine, ConnectionItem connection, QObject* parent)
    : QObject(parent), m_engine(engine), m_connection(std::move(connection)) {}

void InfoModel::setSelection(const std::optional<Entry>& entry,
                             const std::optional<Features>& features) {
  // Worked out before m_entry is overwritten. Presence is compared as well as the path, so two
  // empty selections in a row count as the same. m_selected makes the first call load even without
  // an entry, when m_entry is empty too and nothing would seem to have changed.
  const bool samePath = m_selected && entry.has_value() == m_entry.has_value() &&
                        (!entry || entry->path == m_entry->path);
  m_entry = entry;
  m_features = features;
  m_selected = true;
  if (samePath) return Q_EMIT changed();  // a new listing of the same item keeps what was loaded
  load();
}

void InfoModel::restart() {
  m_load.cancel();
  // The ticket moves on besides the cancel, so a reply already on its way counts as stale.
  // m_saving is not touched here: the reply to a running save clears it.
  m_loads.next();
  m_selected = false;
  m_info.reset();
  m_meta.reset();
  m_edited.reset();
  m_error.reset();
  m_usage.reset();
  m_newKey.clear();
  m_newValue.clear();
  Q_EMIT changed();
}

bool InfoModel::wantsObjectMeta() const {
  return m_features && m_features->s3 && m_entry && !m_entry->isDir;
}

// Clears the details before asking, so one item's data never shows under another's name. The
// working copy goes too: unsaved edits don't survive a reload. m_usage stays, so earlier figures
// remain until the next usage reply.
void InfoModel::load() {
  m_load.cancel();
  m_loads.next();
  m_info.reset();
  m_meta.reset();
  m_edited.reset();
  m_error.reset();
  Q_EMIT changed();
  const Latest::Ticket generation = m_loads.current();
  if (!m_entry) {
    if (!m_features || !m_features->about) return;
    m_load = api::browse::about(m_engine, {m_connection.id}, this,
                                [this, generation](Reply<std::optional<Usage>> reply) {
                                  if (!m_loads.isCurrent(generation)) return;
                                  // A failure, a cancellation too, only empties the usage.
                                  m_usage = reply.ok() ? reply.value() : std::nullopt;
                                  Q_EMIT changed();
                                });
    return;
  }
  const Location at{m_connection.id, m_entry->path};
  m_load = api::browse::stat(
      m_engine, at, this, [this, generation, at](Reply<std::optional<Info>> reply) {
        // A cancelled reply isn't a failure to show, so it is dropped before the error is looked
        // at.
        if (reply.cancelled() || !m_loads.isCurrent(generation)) return;
        if (!reply.ok()) {
          m_error = reply.error().description();
          return Q_EMIT changed();
        }
        m_info = reply.value();
        Q_EMIT changed();
        // The details were announced above, so they show while this second request runs. It reuses
        // the same ticket, so a new selection makes either reply stale. If it fails, m_info stays
        // and only the error is added.
        if (!wantsObjectMeta()) return;
        m_load = api::browse::objectMeta(m_engine, at, this,
                                         [this, generation](Reply<std::optional<ObjectMeta>> meta) {
                                           if (meta.cancelled() || !m_loads.isCurrent(generation))
                                             return;
                                           if (meta.ok())
                                             m_meta = meta.value();
                                           else
                                             m_error = meta.error().description();
                                           Q_EMIT changed();
                                         });
      });
}

QList<InfoModel::Section> InfoModel::sections() const {
  QList<Section> out;
  if (!m_entry) {
    Section s{m_connection.name, {{QStringLiteral("Type"), m_connection.backend}}, {}};
    if (m_usage) {
      // Each figure is optional and a missing one adds no row: with only used and total known, the
      // rows are Used and Total.
      const auto bytes = [&](const char* label, const std::optional<qint64>& v) {
        if (v) s.rows << Row{QString::fromLatin1(label), Fmt::bytes(*v)};
      };
      bytes("Used", m_usage->used);
      bytes("Free", m_usage->free);
      bytes("Total", m_usage->total);
      if (m_usage->objects) s.rows << Row{QStringLiteral("Objects"), Fmt::count(*m_usage->objects)};
    } else {
      s.note = QStringLiteral("Select one item to see its details.");
    }
    out << s;
    return out;
  }
  const Entry& e = *m_entry;
  Section details{QStringLiteral("Details"), {}, {}};
  // The listing's size serves until the stat reply is in, then the loaded one wins. Date and type
  // below work alike, but also fall back to the listing when the loaded info lacks them.
  if (!e.isDir)
    details.rows << Row{QStringLiteral("Size"), Fmt::bytes(m_info ? m_info->entry.size : e.size)};
  const std::optional<Timestamp> modTime =
      (m_info && m_info->entry.modTime) ? m_info->entry.modTime : e.modTime;
  details.rows << Row{QStringLiteral("Modified"), Fmt::date(modTime)};
  const std::optional<QString> type =
      (m_info && m_info->entry.mimeType) ? m_info->entry.mimeType : e.mimeType;
  if (type) details.rows << Row{QStringLiteral("Type"), *type};
  if (m_info && m_info->tier && !m_info->tier->isEmpty())
    details.rows << Row{QStringLiteral("Storage class"), *m_info->tier};
  details.rows << Row{QStringLiteral("Path"), e.path, true, false, 3};
  out << details;

  if (m_info && m_info->hashes && !m_info->hashes->isEmpty()) {
    // QMap keeps its keys in plain (case-sensitive) text order.
    Section hashes{QStringLiteral("Hashes"), {}, {}};
    for (auto it = m_info->hashes->cbegin(); it != m_info->hashes->cend(); ++it)
      hashes.rows << Row{it.key().toUpper(), it.value(), true, true, 2};
    out << hashes;
  }
  // An S3 file's metadata belongs to the editor, so it is left out here even while the editor is
  // still loading. S3 folders have no editor and keep the section.
  const bool s3File = m_features && m_features->s3 && !e.isDir;
  if (!s3File && m_info && m_info->metadata && !m_info->metadata->isEmpty()) {
    Section meta{QStringLiteral("Metadata"), {}, {}};
    for (auto it = m_info->metadata->cbegin(); it != m_info->metadata->cend(); ++it)
      meta.rows << Row{it.key(), it.value()};
    out << meta;
  }
  return out;
}

bool InfoModel::editorShown() const { return wantsObjectMeta() && m_meta.has_value(); }

std::optional<InfoModel::Section> InfoModel::objectSection() const {
  // editorShown() has to come first: it proves that m_meta holds a value before it is
  // dereferenced.
  if (!editorShown() || !m_meta->etag) return std::nullopt;
  Section s{QStringLiteral("Object"), {Row{QStringLiteral("ETag"), *m_meta->etag, true, true}}, {}};
  if (m_meta->storageClass && !m_meta->storageClass->isEmpty())
    s.rows << Row{QStringLiteral("Storage class"), *m_meta->storageClass};
  if (m_meta->versionId && !m_meta->versionId->isEmpty())
    s.rows << Row{QStringLiteral("Version"), *m_meta->versionId, false, true};
  return s;
}

// Returns a copy that the setters change and hand back through setEdited(). With nothing loaded it
// is an empty ObjectMeta, so header() and metadataKeys() can be called at any time.
ObjectMeta InfoModel::current() const {
  if (m_edited) return *m_edited;
  return m_meta.value_or(ObjectMeta{});
}

QString InfoModel::header(Header h) const {
  ObjectMeta m = current();
  return *field(m, h);
}

// The value is a complete ObjectMeta, not a set of changes: the first edit copies the loaded
// metadata, and save() sends the whole of it.
void InfoModel::setEdited(ObjectMeta value) {
  m_edited = std::move(value);
  Q_EMIT changed();
}

void InfoModel::setHeader(Header h, const QString& value) {
  ObjectMeta m = current();
  *field(m, h) = value;
  setEdited(std::move(m));
}

QStringList InfoModel::metadataKeys() const { return current().metadata.keys(); }

void InfoModel::setMetadataValue(const QString& key, const QString& value) {
  ObjectMeta m = current();
  m.metadata.insert(key, value);
  setEdited(std::move(m));
}

void InfoModel::removeMetadataKey(const QString& key) {
  ObjectMeta m = current();
  m.metadata.remove(key);
  setEdited(std::move(m));
}

void InfoModel::setNewKey(const QString& key) {
  m_newKey = key;
  Q_EMIT changed();
}

void InfoModel::setNewValue(const QString& value) {
  m_newValue = value;
  Q_EMIT changed();
}

bool InfoModel::canAdd() const { return !trimSpacesAndTabs(m_newKey).isEmpty(); }

void InfoModel::add() {
  if (!canAdd()) return;
  ObjectMeta m = current();
  // A key typed as "Owner" is stored as "owner" and replaces the value of an "owner" that is
  // already there.
  m.metadata.insert(m_newKey.toLower(), m_newValue);
  // Emptied before setEdited() emits, so that one signal shows the new entry and the blank fields
  // together.
  m_newKey.clear();
  m_newValue.clear();
  setEdited(std::move(m));
}

void InfoModel::revert() {
  if (!canRevert()) return;
  m_edited.reset();
  Q_EMIT changed();
}

void InfoModel::save() {
  // m_saving allows one save at a time, even across selections, since load() doesn't reset it.
  if (!m_entry || !m_edited || m_saving) return;
  m_saving = true;
  Q_EMIT changed();
  const Latest::Ticket generation = m_loads.current();
  const QString path = m_entry->path;
  // Not tied to the panel: a save the user started finishes even when the panel closes.
  QPointer<InfoModel> self(this);
  api::browse::setObjectMeta(m_engine, {m_connection.id, path, *m_edited}, nullptr,
                             [self, generation, path](Reply<std::optional<ObjectMeta>> reply) {
                               if (!self) return;
                               // Cleared before the check for a stale reply: a save that ends
                               // after the selection moved on must still release the flag, or
                               // save() would return early from then on.
                               self->m_saving = false;
                               // The ticket also changes when the same item is loaded again, so a
                               // reply from before that reload doesn't overwrite the newer
                               // metadata.
                               const bool current = self->m_loads.isCurrent(generation) &&
                                                    self->m_entry && self->m_entry->path == path;
                               if (current) {
                                 if (reply.ok()) {
                                   self->m_meta = reply.value();
                                   self->m_edited.reset();
                                   self->m_error.reset();
                                 } else {
                                   // The working copy stays after a failure, so the user's edits
                                   // aren't lost and the save can be tried again.
                                   self->m_error = reply.error().description();
                                 }
                               }
                               Q_EMIT self->changed();
                             });
}

}  // namespace vfsapp
