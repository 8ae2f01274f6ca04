// The help library: the table of contents and the page texts that ship with the application
// (Qt resources under ":/HelpDocs": manifest.json and one "<slug>.md" per page). Read-only; a
// missing or malformed resource gives empty content and nothing is reported.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace vfsapp {

struct HelpPage {
  QString slug;
  QString title;
  QString desc;  // "" when the manifest has none
  bool operator==(const HelpPage&) const = default;
};

struct HelpSection {
  QString title;
  QList<HelpPage> pages;
  bool operator==(const HelpSection&) const = default;
};

class HelpLibrary {
 public:
  // A library reading the folder `root` (a resource path such as ":/HelpDocs", or a folder).
  explicit HelpLibrary(QString root);

  // The pages shipped with the application; main thread only.
  static HelpLibrary& bundled();

  // The table of contents, read on first use; empty when the manifest is missing or doesn't
  // decode (one bad page empties all of it).
  const QList<HelpSection>& sections() const;
  // Every page in reading order.
  const QList<HelpPage>& allPages() const;
  // The first page whose slug is exactly `slug`.
  std::optional<HelpPage> page(const QString& slug) const;
  // The page file's text as stored, or "" when it can't be read (not cached, so tried again).
  QString markdown(const QString& slug) const;

  // The sections of a manifest document; none when it doesn't decode.
  static std::optional<QList<HelpSection>> decodeManifest(const QByteArray& json);

 private:
  void load() const;

  QString m_root;
  mutable bool m_loaded = false;
  mutable QList<HelpSection> m_sections;
  mutable QList<HelpPage> m_allPages;
  mutable QHash<QString, QString> m_bodyCache;
};

}  // namespace vfsapp
