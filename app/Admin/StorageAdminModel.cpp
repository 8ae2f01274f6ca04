/*
 * Asks once what a storage connection allows and derives the sheet's wording from the answer.
 * Until the reply arrives, and after a failure, the texts fall back to neutral ones. Views redraw
 * on changed(), which follows the sending, the reply and a real change of tab.
 */
#include "Admin/StorageAdminModel.h"

#include "Client/Api/Admin.h"

namespace vfsapp {

StorageAdminModel::StorageAdminModel(Engine& engine, ConnectionItem connection, QObject* parent)
    : QObject(parent), m_engine(engine), m_connection(std::move(connection)) {}

void StorageAdminModel::load() {
  if (m_started) return;
  // Never reset, not even on failure, so asking again takes a new model.
  m_started = true;
  m_load = api::admin::info(m_engine, {m_connection.id}, this, [this](Reply<StorageAdmin> reply) {
    if (reply.cancelled()) return;
    if (reply.ok())
      m_admin = reply.value();
    else
      m_error = reply.error().description();
    Q_EMIT changed();
  });
  // Emitted after m_load is assigned, because loading() reads that handle.
  Q_EMIT changed();
}

void StorageAdminModel::setTab(Tab tab) {
  if (tab == m_tab) return;
  m_tab = tab;
  Q_EMIT changed();
}

QString StorageAdminModel::title() const {
  return QStringLiteral("Buckets & Keys: ") + m_connection.name;
}

QString StorageAdminModel::subtitle() const {
  if (!m_admin) return QStringLiteral(" ");
  if (m_admin->provider == QLatin1String("aws"))
    return QStringLiteral("Amazon S3 \u00b7 keys through IAM");
  if (m_admin->provider == QLatin1String("r2"))
    return QStringLiteral("Cloudflare R2 \u00b7 keys are R2 API tokens");
  // Any provider other than aws and r2 ends up here.
  return QStringLiteral("S3-compatible storage");
}

QString StorageAdminModel::keysTabLabel() const {
  return m_admin && m_admin->provider == QLatin1String("r2") ? QStringLiteral("API Tokens")
                                                             : QStringLiteral("Access Keys");
}

}  // namespace vfsapp
