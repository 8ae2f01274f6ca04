// Test and save of the connection editor. Both run to their end even when the sheet that started
// them has gone: the engine call is tied to the engine client, not to the sheet, and a save's
// follow-up (reload the list, place the new connection in its group, select it) goes through
// the services named in EditorServices. The editor model only hears the outcome while it still
// exists.
#pragma once

#include <QString>
#include <functional>

namespace vfsapp {

class ConnectionsService;
class ConnectionsStore;
class EditorModel;
class Engine;
class SessionStore;
class SidebarStore;

// What test and save use of the application; everything named here outlives any sheet.
struct EditorServices {
  Engine& engine;
  ConnectionsStore& connections;
  ConnectionsService& connectionsService;
  SidebarStore& sidebar;
  SessionStore& session;
};

namespace EditorActions {

// Sends "connections.test" with the form; the outcome becomes the model's test result.
void test(const EditorServices& services, EditorModel* model);
// Sends "connections.save" (or "rclone.save" for a remote of rclone.conf). On success: the list
// is reloaded, a new connection goes into the group it was made in, it is selected, and
// `closeSheet` runs (if the model still exists). On failure the model's error holds the text.
void save(const EditorServices& services, EditorModel* model, std::function<void()> closeSheet);

// Moves a newly saved connection into a sidebar group, when that group still exists.
void placeInGroup(const EditorServices& services, const QString& connectionId,
                  const QString& group);

}  // namespace EditorActions
}  // namespace vfsapp
