/*
 * Shows the public access last read from the service and sends changes to it, without ever editing
 * the read state locally. Each change goes through run(), which marks the model as working, sends
 * the request and, on success, starts a fresh load() whose answer replaces the state. A refused
 * change only sets the error text. Views follow through changed() and pick their page from page().
 */
#include "Admin/R2PublicModel.h"

#include <QPointer>

#include "Admin/RuleFields.h"

namespace vfsapp {

R2PublicModel::R2PublicModel(Engine& engine, QString connection, QString bucket, bool hasToken,
                             QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_connection(std::move(connection)),
      m_bucket(std::move(bucket)),
      m_hasToken(hasToken) {}

// The order matters: once something has been read, the form stays up even when a later read or
// change fails, and the error page appears only if nothing was ever read.
QString R2PublicModel::page() const {
  if (!m_hasToken) return QStringLiteral("token");
  if (m_info) return QStringLiteral("form");
  if (m_error) return QStringLiteral("error");
  return QStringLiteral("loading");
}

void R2PublicModel::load() {
  if (!m_hasToken) return;
  m_load = api::r2::publicAccess(m_engine, {m_connection, m_bucket, std::nullopt, std::nullopt},
                                 this, [this](Reply<std::optional<R2Public>> reply) {
                                   if (reply.cancelled()) return;
                                   if (reply.ok()) {
                                     m_info = reply.value();
                                     m_error.reset();
                                   } else {
                                     // m_info is left alone, so the values read earlier stay
                                     // visible beside the error.
                                     m_error = reply.error().description();
                                   }
                                   if (m_working)
                                     m_working = false;  // a change's reload ends the change
                                   Q_EMIT changed();
                                 });
}

void R2PublicModel::stopLoad() { m_load.cancel(); }

void R2PublicModel::run(api::r2::Change change, api::r2::Params params) {
  m_working = true;
  Q_EMIT changed();
  QPointer<R2PublicModel> self(this);
  // The engine, not this model, is the callback's context, so the reply still arrives after the
  // model is gone. The QPointer is null by then and the reply is dropped.
  api::r2::change(m_engine, change, params, &m_engine, [self](Reply<OK> reply) {
    if (!self) return;
    if (reply.ok()) {
      self->load();  // `working` clears when the reload answers
      return;
    }
    self->m_error = reply.error().description();
    self->m_working = false;
    Q_EMIT self->changed();
  });
}

void R2PublicModel::setManaged(bool enabled) {
  run(api::r2::Change::SetManaged, {m_connection, m_bucket, std::nullopt, enabled});
}

void R2PublicModel::addDomain(const QString& domain) {
  run(api::r2::Change::AddDomain,
      {m_connection, m_bucket, RuleFields::trimBlanks(domain), std::nullopt});
}

void R2PublicModel::setDomain(const QString& domain, bool enabled) {
  run(api::r2::Change::SetDomain, {m_connection, m_bucket, domain, enabled});
}

void R2PublicModel::removeDomain(const QString& domain) {
  run(api::r2::Change::RemoveDomain, {m_connection, m_bucket, domain, std::nullopt});
}

bool R2PublicModel::showsAddress() const {
  return m_info && m_info->managedEnabled && !m_info->managedDomain.isEmpty();
}

QString R2PublicModel::address() const {
  return m_info ? QStringLiteral("https://") + m_info->managedDomain : QString();
}

bool R2PublicModel::isActive(const R2Domain& d) {
  return d.ownership.value_or(QStringLiteral("active")) == QLatin1String("active") &&
         d.ssl.value_or(QStringLiteral("active")) == QLatin1String("active");
}

// With ownership "pending" and no certificate state this gives "DNS pending · certificate ?". The
// enabled switch counts only once the domain is usable.
QString R2PublicModel::status(const R2Domain& d) {
  if (isActive(d)) return d.enabled ? QStringLiteral("Active") : QStringLiteral("Off");
  return QStringLiteral("DNS %1 \u00b7 certificate %2")
      .arg(d.ownership.value_or(QStringLiteral("?")), d.ssl.value_or(QStringLiteral("?")));
}

}  // namespace vfsapp
