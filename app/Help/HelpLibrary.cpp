/*
 * Reads the help's table of contents and page texts from one folder and keeps them in memory. The
 * manifest is read once, on the first call that needs it, and decoded strictly: any misfit rejects
 * the whole document. Page texts are read one at a time on request and cached by slug. The const
 * methods fill these caches without a lock, so a library must not be shared between threads.
 */
#include "Help/HelpLibrary.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace vfsapp {
namespace {

// A missing member comes back as an undefined value, so this one test covers missing, null and
// wrongly typed members.
std::optional<QString> requiredString(const QJsonObject& object, const char* key) {
  const QJsonValue v = object.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

std::optional<QJsonArray> requiredArray(const QJsonObject& object, const char* key) {
  const QJsonValue v = object.value(QLatin1String(key));
  if (!v.isArray()) return std::nullopt;
  return v.toArray();
}

std::optional<HelpPage> decodePage(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  auto slug = requiredString(object, "slug");
  auto title = requiredString(object, "title");
  if (!slug || !title) return std::nullopt;
  HelpPage page{*slug, *title, {}};
  const QJsonValue desc = object.value(QLatin1String("desc"));
  // The description may be missing or null and then stays empty, but another type, such as a
  // number, rejects the page and with it the manifest.
  if (desc.isString())
    page.desc = desc.toString();
  else if (!desc.isUndefined() && !desc.isNull())
    return std::nullopt;
  return page;
}

}  // namespace

HelpLibrary::HelpLibrary(QString root) : m_root(std::move(root)) {}

HelpLibrary& HelpLibrary::bundled() {
  static HelpLibrary library(QStringLiteral(":/HelpDocs"));
  return library;
}

std::optional<QList<HelpSection>> HelpLibrary::decodeManifest(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  auto sections = requiredArray(document.object(), "sections");
  if (!sections) return std::nullopt;
  QList<HelpSection> out;
  for (const QJsonValue& sectionValue : *sections) {
    if (!sectionValue.isObject()) return std::nullopt;
    const QJsonObject object = sectionValue.toObject();
    auto title = requiredString(object, "title");
    auto pages = requiredArray(object, "pages");
    if (!title || !pages) return std::nullopt;
    HelpSection section{*title, {}};
    for (const QJsonValue& pageValue : *pages) {
      auto page = decodePage(pageValue);
      if (!page) return std::nullopt;
      section.pages << *page;
    }
    out << section;
  }
  return out;
}

void HelpLibrary::load() const {
  if (m_loaded) return;
  // Set before the file is opened, so a missing or malformed manifest isn't tried again and the
  // lists stay empty.
  m_loaded = true;
  QFile file(m_root + QStringLiteral("/manifest.json"));
  if (!file.open(QIODevice::ReadOnly)) return;
  if (auto sections = decodeManifest(file.readAll())) m_sections = *sections;
  // Flattens the sections in their order; page() searches this list, so the first of two equal
  // slugs wins.
  for (const HelpSection& section : m_sections) m_allPages << section.pages;
}

const QList<HelpSection>& HelpLibrary::sections() const {
  load();
  return m_sections;
}

const QList<HelpPage>& HelpLibrary::allPages() const {
  load();
  return m_allPages;
}

std::optional<HelpPage> HelpLibrary::page(const QString& slug) const {
  for (const HelpPage& page : allPages())
    if (page.slug == slug) return page;
  return std::nullopt;
}

QString HelpLibrary::markdown(const QString& slug) const {
  // An empty page that was read successfully is found here too, since presence in the cache
  // counts, not the text.
  if (auto it = m_bodyCache.constFind(slug); it != m_bodyCache.constEnd()) return *it;
  // A slug names a file of the help folder, never a path elsewhere.
  if (slug.isEmpty() || slug.contains(u'/') || slug.contains(u'\\') || slug.startsWith(u'.'))
    return {};
  QFile file(m_root + u'/' + slug + QStringLiteral(".md"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return {};
  // Stateless makes a character cut off at the end of the file an error, instead of being held
  // back for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() does its work when converted to the QString, so hasError() means something only after
  // this line.
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return {};
  m_bodyCache.insert(slug, text);
  return text;
}

}  // namespace vfsapp
