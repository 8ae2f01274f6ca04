/*
 * Turns a link into a change of the session: a selection with a browser request, a prefilled
 * editor or an error text. A link that names a connection is looked up directly; one that
 * describes a storage service is matched first, and a prefill is built only when no connection
 * matches. Lookups need a connection list, so the work sits in a callback that can wait for a
 * refresh. The caller's callback is handed along and run at the end of the branch taken.
 */
#include "App/LinkRouter.h"

#include <QUuid>

#include "App/DeepLink.h"
#include "Platform/AppIdentity.h"
#include "Platform/PlatformWords.h"
#include "Stores/ConnectionsService.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/SessionStore.h"

namespace vfsapp {

namespace {

// Builds the editor's contents from the link alone. Fields the link leaves out are not inserted,
// except the provider for "s3" and a name, which always gets some text.
ConnectionPrefill prefillFor(const DeepLink& link, const QString& kind) {
  ConnectionPrefill p;
  p.id = QUuid::createUuid();
  p.preset = kind;
  p.root = link.place();
  const QString endpoint = link.value("endpoint");
  const QString account = link.value("account");
  if (kind == QLatin1String("r2")) {
    // The account wins over an endpoint given in the same link, because the address is built from
    // it; the endpoint counts only without an account.
    if (!account.isEmpty())
      p.values.insert(
          QStringLiteral("endpoint"),
          QStringLiteral("https://%1.r2.%2").arg(account, AppIdentity::r2StorageDomain()));
    else if (!endpoint.isEmpty())
      p.values.insert(QStringLiteral("endpoint"), endpoint);
  } else {
    if (!endpoint.isEmpty()) p.values.insert(QStringLiteral("endpoint"), endpoint);
    if (const QString region = link.value("region"); !region.isEmpty())
      p.values.insert(QStringLiteral("region"), region);
    if (kind == QLatin1String("s3")) {
      // Host names don't depend on case: "S3.AMAZONAWS.COM" is AWS too.
      const bool aws = endpoint.isEmpty() ||
                       endpoint.contains(u'.' + AppIdentity::awsS3Domain(), Qt::CaseInsensitive);
      // The endpoint was inserted above and is taken out again for AWS, so an "s3" link gives
      // either provider "AWS" without an endpoint or "Other" with one.
      if (aws) p.values.remove(QStringLiteral("endpoint"));
      p.values.insert(QStringLiteral("provider"),
                      aws ? QStringLiteral("AWS") : QStringLiteral("Other"));
    }
  }
  if (const QString name = link.value("name"); !name.isEmpty())
    p.name = name;
  else if (kind == QLatin1String("r2"))
    p.name = QStringLiteral("R2");
  else if (const auto host = DeepLink::endpointHost(endpoint); host && !endpoint.isEmpty())
    p.name = *host;
  else if (const QString bucket = link.trimmedValue("bucket"); !bucket.isEmpty())
    p.name = bucket;
  else
    p.name = QStringLiteral("S3");
  return p;
}

}  // namespace

LinkRouter::LinkRouter(ConnectionsStore& connections, ConnectionsService& service,
                       SessionStore& session, QObject* parent)
    : QObject(parent), m_connections(connections), m_service(service), m_session(session) {}

void LinkRouter::run(const Done& done) {
  if (done) done();
}

void LinkRouter::select(const QString& connection, const std::optional<QString>& path) {
  // The selection first, so that the requested connection's browser is on screen to take it.
  m_session.setSelection(SidebarItem::connection(connection));
  m_session.setBrowserRequest(BrowserRequest{connection, path, std::nullopt});
}

void LinkRouter::openLink(const QString& text, Done done) {
  const std::optional<DeepLink> parsed = DeepLink::parse(text);
  if (!parsed) {
    m_session.setError(QStringLiteral("VantrelFS can't open %1.").arg(text));
    return run(done);
  }
  const DeepLink link = *parsed;

  // Holds copies of the link and the callback, because it may run from a refresh after openLink
  // has returned.
  auto handle = [this, link, done] {
    const QString place = link.place();
    const std::optional<QString> path =
        place.isEmpty() ? std::nullopt : std::optional<QString>(place);
    const QString connection = link.value("connection");
    const QString kind = link.value("kind");

    // A connection id takes precedence over a kind: with both in the link, the kind is ignored,
    // even when the id is unknown.
    if (!connection.isEmpty()) {
      if (!m_connections.connection(connection))
        m_session.setError(QStringLiteral("VantrelFS has no connection %1.").arg(connection));
      else
        select(connection, path);
      return run(done);
    }
    if (kind == QLatin1String("garage-vantreldb")) {
      // A missing "server" counts as local, and so does an empty one; any other value ends in the
      // error.
      const QString server = link.item("server").value_or(QStringLiteral("local"));
      if (!server.isEmpty() && server != QLatin1String("local")) {
        m_session.setError(QStringLiteral("VantrelFS opens Vantrel DB's Garage %1 only, not on %2.")
                               .arg(PlatformWords::word("on this Mac"), server));
        return run(done);
      }
      const QString instance = link.value("instance");
      const QString id = QStringLiteral("dodezazav:") + instance;
      auto show = [this, id, instance, path, done] {
        if (!m_connections.connection(id))
          m_session.setError(QStringLiteral("Vantrel DB %1 has no Garage instance %2.")
                                 .arg(PlatformWords::word("on this Mac"), instance));
        else
          select(id, path);
        run(done);
      };
      // An instance that is already listed is shown at once. Otherwise the list is refreshed once,
      // and show looks again before it reports the instance as missing.
      if (m_connections.connection(id)) return show();
      return m_service.refresh(show);
    }
    if (kind == QLatin1String("s3") || kind == QLatin1String("r2") ||
        kind == QLatin1String("garage"))
      return matchService(link.query, place, done);
    if (!kind.isEmpty())
      m_session.setError(
          QStringLiteral("VantrelFS doesn't know how to open \u201c%1\u201d links.").arg(kind));
    else
      m_session.setError(QStringLiteral("VantrelFS doesn't know how to open that link."));
    run(done);
  };

  // Before the first listing, list the connections first; a failure there is its own report.
  if (m_connections.records().isEmpty()) return m_service.refresh(handle);
  handle();
}

void LinkRouter::matchService(const QMap<QString, QString>& query, const QString& place,
                              Done done) {
  DeepLink link{query};
  const QString kind = link.value("kind");
  // "garage" is matched as "s3", but the captured kind stays "garage", so a prefill made after an
  // empty match keeps it as its preset.
  const api::connections::MatchParams request{
      kind == QLatin1String("garage") ? QStringLiteral("s3") : kind, link.value("endpoint"),
      link.value("account")};
  m_service.match(request, [this, link, kind, place, done](const QStringList& ids) {
    // A failed match is no error: the link falls through to the prefilled editor.
    if (!ids.isEmpty())
      select(ids.first(), place.isEmpty() ? std::nullopt : std::optional<QString>(place));
    else
      m_session.setPrefill(prefillFor(link, kind));
    run(done);
  });
}

}  // namespace vfsapp
