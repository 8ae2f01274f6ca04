// The engine settings that the settings window changes besides the editing switch
// (AppStateOperations.cpp has that one, since it also reloads the connections).
#include "App/AppState.h"

namespace vfsapp {

void AppState::setFastList(bool on, Done done) {
  // The other switch goes back as the engine holds it right now (another engine process may
  // have changed it since this one last read it); a failed read keeps the last known value.
  loadSettings([this, on, done] {
    m_engine->call<Settings>(QStringLiteral("settings.set"),
                             Settings{m_settings->value().editRcloneConf, !on}, this,
                             [this, done](Reply<Settings> reply) {
                               if (reply.ok())
                                 m_settings->set(reply.value());
                               else
                                 fail(reply.error());
                               run(done);
                             });
  });
}

}  // namespace vfsapp
