/*
 * Holds the selection, error and reload rules that don't depend on the item type. Loading rows may
 * select the first one, and a selection starts the information load. Changes pass through send(),
 * which reports a failure or runs the follow-up reload.
 */
#include "Garage/GarageListDetailModel.h"

#include <QPointer>

namespace vfsapp::garage {

GarageListDetailModel::GarageListDetailModel(GarageAPI admin, QObject* parent)
    : QObject(parent), m_admin(std::move(admin)) {}

void GarageListDetailModel::load(std::function<void()> then) {
  loadRows([this, then](bool ok) {
    if (ok) {
      // Ids exist only once the rows are in. After a failure the error set by loadRows() must
      // stay, so this block is skipped.
      if (!m_selection && count() > 0) setSelection(idAt(0));
      m_error.reset();
      Q_EMIT changed();
    }
    if (then) then();
  });
}

void GarageListDetailModel::setSelection(const std::optional<QString>& id) {
  if (id == m_selection) return;
  m_selection = id;
  // Done before the signals, so no view sees the old item's secret under the new selection.
  forgetSelected();
  Q_EMIT selectionChanged();
  Q_EMIT changed();
  loadInfo();
}

void GarageListDetailModel::fail(const QString& text) {
  m_error = text;
  Q_EMIT changed();
}

void GarageListDetailModel::send(Change request, std::function<void()> then) {
  QPointer<GarageListDetailModel> self(this);
  request(nullptr, [self, then](Reply<AnyDecodable> reply) {
    if (!self || reply.cancelled()) return;
    if (!reply.ok())
      self->fail(reply.error().description());
    else if (then)
      then();
  });
}

void GarageListDetailModel::change(Change request) {
  QPointer<GarageListDetailModel> self(this);
  send(std::move(request), [self] {
    if (self) self->loadInfo();
  });
}

void GarageListDetailModel::removeItem(Change request) {
  QPointer<GarageListDetailModel> self(this);
  send(std::move(request), [self] {
    if (!self) return;
    // Must precede load(), which picks the first row only when nothing is selected.
    self->m_selection.reset();
    self->clearInfo();
    self->forgetSelected();
    Q_EMIT self->selectionChanged();
    Q_EMIT self->changed();
    self->load();
  });
}

// With nothing selected, load() first picks the top row; selecting `id` then makes that row's late
// reply fail loadInfo()'s id check.
void GarageListDetailModel::reloadAndSelect(const QString& id) {
  QPointer<GarageListDetailModel> self(this);
  load([self, id] {
    if (self) self->setSelection(id);
  });
}

GPerms GarageListDetailModel::oneFlag(int flag) {
  GPerms flags;
  (flag == 0 ? flags.read : flag == 1 ? flags.write : flags.owner) = true;
  return flags;
}

}  // namespace vfsapp::garage
