/*
 * Requests a public link for one entry and keeps what the sheet shows: the lifetime, the last
 * link, the last error and whether a request is under way. A request passes from make() to the
 * engine, and its reply goes to the clipboard first and then, if the object still exists, into its
 * fields. Listeners get one signal, changed(), and read the fields again.
 */
#include "Actions/ShareLink.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "Client/Api/Browse.h"

namespace vfsapp {

namespace {

void putOnClipboard(const QString& text) {
  if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setText(text);
  }
}

}  // namespace

const QList<ShareLink::Choice>& ShareLink::choices() {
  // Lifetimes are in seconds: 7 days is 7 * 86400 = 604800. The list is built on the first call
  // and shared afterwards, so the returned reference stays valid.
  static const QList<Choice> list{{QStringLiteral("15 minutes"), 900},
                                  {QStringLiteral("1 hour"), 3600},
                                  {QStringLiteral("1 day"), 86400},
                                  {QStringLiteral("7 days"), 604800}};
  return list;
}

ShareLink::ShareLink(Engine& engine, ConnectionItem connection, Entry entry, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_connection(std::move(connection)),
      m_entry(std::move(entry)) {}

QString ShareLink::title() const {
  return QStringLiteral("Share \u201c%1\u201d").arg(m_entry.name);
}

QString ShareLink::createTitle() const {
  return m_url ? QStringLiteral("Create New Link") : QStringLiteral("Create Link");
}

void ShareLink::setExpiry(qint64 seconds) {
  if (m_expiry == seconds) return;
  m_expiry = seconds;
  Q_EMIT changed();
}

void ShareLink::make() {
  // Without this, a second request could finish in either order with the first and decide which
  // link ends up shown and on the clipboard.
  if (m_working) return;
  m_working = true;
  Q_EMIT changed();
  // Tied to the engine, not to the sheet: a link made after the sheet closed still reaches the
  // clipboard.
  QPointer<ShareLink> self(this);
  api::browse::link(m_engine, {m_connection.id, m_entry.path, m_expiry}, nullptr,
                    [self](Reply<api::browse::LinkReply> reply) {
                      if (reply.ok()) putOnClipboard(reply.value().url);
                      if (!self) return;
                      if (reply.ok()) {
                        self->m_url = reply.value().url;
                        self->m_error.reset();
                      } else {
                        // An earlier link stays in m_url, so copy() still works after a failed
                        // attempt.
                        self->m_error = reply.error().description();
                      }
                      self->m_working = false;
                      Q_EMIT self->changed();
                    });
}

void ShareLink::copy() const {
  if (m_url) putOnClipboard(*m_url);
}

}  // namespace vfsapp
