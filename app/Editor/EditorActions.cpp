/*
 * Runs the editor's two engine calls, test and save, and feeds their outcome back into the form.
 * Each one asks the model for a request, marks it as working and returns; the rest happens in the
 * reply callback. A save then passes through a fixed chain: reload the list, place the connection
 * in its group if it has one, select it, wipe the typed secrets, close the sheet. Callbacks hold
 * the model through a QPointer, because it can be deleted before the reply comes.
 */
#include "Editor/EditorActions.h"

#include <QPointer>

#include "Editor/EditorModel.h"
#include "Browser/Places.h"
#include "Client/Api/Connections.h"
#include "Records/Hello.h"
#include "Stores/ConnectionsService.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/SessionStore.h"
#include "Stores/SidebarStore.h"

namespace vfsapp::EditorActions {

namespace {

// Selects the saved connection and ends the sheet, once the list holds it.
void finishSave(const EditorServices& services, QPointer<EditorModel> model, const QString& id,
                const std::function<void()>& closeSheet) {
  // Needs no model, so the saved connection is selected even when the sheet has already gone.
  services.session.setSelection(SidebarItem::connection(id));
  if (model) {
    model->forgetTypedSecrets();
    if (closeSheet) closeSheet();
    // closeSheet may delete the model, so the pointer is tested a second time before it is used.
    if (model) model->setWorking(false);
  }
}

// A refused save: the form stays open with the engine's message.
void failSave(const QPointer<EditorModel>& model, const EngineError& error) {
  if (!model) return;
  model->setError(error.description());
  model->setWorking(false);
}

}  // namespace

void test(const EditorServices& services, EditorModel* model) {
  const auto request = model->testParams();
  // Without a request nothing is sent and the working state stays off; params() may have left an
  // error text in the model.
  if (!request) return;
  model->setWorking(true);
  QPointer<EditorModel> guard(model);
  // Tied to the engine client, not to the sheet: closing the sheet doesn't stop a running test.
  api::connections::test(services.engine, *request, &services.engine, [guard](Reply<OK> reply) {
    if (!guard) return;
    if (reply.ok())
      guard->setTestResult({true, QObject::tr("Connected.")});
    else
      guard->setTestResult({false, reply.error().description()});
    guard->setWorking(false);
  });
}

void save(const EditorServices& services, EditorModel* model, std::function<void()> closeSheet) {
  QPointer<EditorModel> guard(model);
  // A copy for the callbacks, which run after the caller's `services` argument may be gone. It
  // copies only references, so they still reach the same stores.
  const EditorServices app = services;
  if (model->editsRclone()) {
    const auto request = model->rcloneParams(services.connections.rcloneVersion());
    if (!request) return;
    model->setWorking(true);
    const ConnectionItem item = *model->source();
    // The item and start folder are taken now, so the reply handler needs neither the model nor
    // what is typed in the meantime. The rclone request doesn't carry the folder.
    const QString root = model->root();
    api::connections::rcloneSave(services.engine, *request, &services.engine,
                                 [app, guard, item, root, closeSheet](Reply<ConnectionItem> reply) {
                                   if (!reply.ok()) return failSave(guard, reply.error());
                                   const QString id = reply.value().id;
                                   // A remote keeps its start folder in the application: it follows
                                   // a rename.
                                   if (id != item.id) Places::setStart(QString(), item.id);
                                   Places::setStart(root, id);
                                   app.connectionsService.refresh([app, guard, id, closeSheet] {
                                     finishSave(app, guard, id, closeSheet);
                                   });
                                 });
    return;
  }
  const auto request = model->saveParams();
  if (!request) return;
  model->setWorking(true);
  const std::optional<QString> group = model->target().group();
  api::connections::save(services.engine, *request, &services.engine,
                         [app, guard, group, closeSheet](Reply<api::connections::Saved> reply) {
                           if (!reply.ok()) return failSave(guard, reply.error());
                           const QString id = reply.value().id;
                           // Grouping and selecting wait for the reload, since the new id isn't in
                           // the list before it.
                           app.connectionsService.refresh([app, guard, id, group, closeSheet] {
                             if (group) placeInGroup(app, id, *group);
                             finishSave(app, guard, id, closeSheet);
                           });
                         });
}

void placeInGroup(const EditorServices& services, const QString& connectionId,
                  const QString& group) {
  // A group deleted while the sheet was open: the connection stays at the top level.
  if (services.sidebar.groups().contains(group)) services.sidebar.move(connectionId, group);
}

}  // namespace vfsapp::EditorActions
