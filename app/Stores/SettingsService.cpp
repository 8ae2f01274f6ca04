/*
 * Changes a setting by loading the engine's settings, editing a copy and writing the whole back.
 * The store takes only what the engine answers, so a failed write leaves it as it was loaded.
 */
#include "Stores/SettingsService.h"

#include "Stores/ConnectionsService.h"

namespace vfsapp {

SettingsService::SettingsService(Engine& engine, SettingsStore& store,
                                 ConnectionsService& connections, QObject* parent)
    : QObject(parent), m_engine(engine), m_store(store), m_connections(connections) {}

void SettingsService::run(const Done& done) {
  if (done) done();
}

void SettingsService::load(Done done) {
  api::settings::get(m_engine, this, [this, done](Reply<std::optional<Settings>> reply) {
    // A successful answer without settings is treated like a failure: the store stays and nothing
    // is reported.
    if (reply.ok() && reply.value()) m_store.set(*reply.value());
    run(done);
  });
}

void SettingsService::write(std::function<void(Settings&)> change, Done done) {
  load([this, change = std::move(change), done] {
    Settings next = m_store.value();
    change(next);
    api::settings::set(m_engine, next, this, [this, done](Reply<Settings> reply) {
      if (reply.ok())
        m_store.set(reply.value());
      else
        Q_EMIT failed(reply.error().description());
      run(done);
    });
  });
}

void SettingsService::setRcloneEditing(bool on, Done done) {
  // write runs its callback after a failed write too, so the connections are listed again in both
  // cases.
  write([on](Settings& s) { s.editRcloneConf = on; },
        [this, done] { m_connections.refresh(done); });
}

void SettingsService::setFastList(bool on, Done done) {
  // The engine's flag is the opposite of the switch: on stores noFastList = false.
  write([on](Settings& s) { s.noFastList = !on; }, std::move(done));
}

}  // namespace vfsapp
