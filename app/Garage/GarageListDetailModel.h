// What the Garage buckets and keys panes' models share: a list of the cluster's items in name
// order (a ListModel, so a reload keeps the list's selection), one selected item and its
// information, one error text for the pane, and the changes that touch them.
//
// A selection loads its item's information; a reply for an item that is no longer selected is
// dropped (it would fill the detail of another). Loads are tied to the model; changes run to their
// end after the pane went (their replies then touch nothing). After a change the model reloads
// what it touched from Garage. Main thread only.
//
// GarageListDetailModel is the part without the item types (what the pane base drives);
// GarageListDetail<Summary, Info> adds the typed list and information.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Client/CallHandle.h"
#include "Garage/GarageAPI.h"
#include "Models/ListModel.h"

namespace vfsapp::garage {

class GarageListDetailModel : public QObject {
  Q_OBJECT

 public:
  // Lists the items (sorted) and what else the model lists; selects the first item when none is
  // selected; clears the error. `then` runs when the load ended, however it ended.
  void load(std::function<void()> then = {});

  // The list as the pane's list view shows it.
  virtual RecordModel* rows() const = 0;
  virtual int count() const = 0;
  // The id of the item at a row of rows().
  virtual QString idAt(int row) const = 0;
  // The row of the selected item, if it is listed.
  virtual std::optional<int> selectedRow() const = 0;
  // "<n> buckets", "<n> keys".
  virtual QString countText() const = 0;

  const std::optional<QString>& selection() const { return m_selection; }
  // Changes the selection and loads the item's information (nothing for the same selection).
  void setSelection(const std::optional<QString>& id);
  const std::optional<QString>& error() const { return m_error; }
  // Counts the successful loads of the selected item's information: each one replaced the
  // detail's fields, so a view rebuilds its form for each, even when the data didn't change.
  int infoGeneration() const { return m_infoGeneration; }
  // The list's rows are being replaced by a load: a selection change a view sees now is the
  // rows moving under it, not the user's choice.
  bool applying() const { return m_applying; }

 Q_SIGNALS:
  void changed();
  void selectionChanged();

 protected:
  GarageListDetailModel(GarageAPI admin, QObject* parent);

  // Lists the items; `done(true)` once they and whatever else the model lists are in.
  virtual void loadRows(std::function<void(bool ok)> done) = 0;
  // Loads the selected item's information (none selected: clears it).
  virtual void loadInfo(std::function<void()> then = {}) = 0;
  virtual void clearInfo() = 0;
  // Forgets what belongs to the selected item beyond its information (a revealed secret).
  virtual void forgetSelected() {}

  void fail(const QString& text);
  // Sends a change; on success `then` runs (the model still there), on failure the error shows.
  void send(Change request, std::function<void()> then);
  // Sends a change of the shown item and reloads its information on success.
  void change(Change request);
  // Sends a deletion; on success clears the selection and reloads (the first item is selected).
  void removeItem(Change request);
  // Reloads the list, then selects `id`.
  void reloadAndSelect(const QString& id);
  // One permission of a check box (0 read, 1 write, 2 owner) as the flags of a change.
  static GPerms oneFlag(int flag);

  GarageAPI m_admin;
  std::optional<QString> m_selection;
  std::optional<QString> m_error;
  CallHandle m_infoRequest;
  int m_infoGeneration = 0;
  bool m_applying = false;
};

template <class Summary, class Info>
class GarageListDetail : public GarageListDetailModel {
 public:
  // One of api::garage's list functions, and one that reads an item's information by its id.
  using ListCall = CallHandle (*)(Engine&, const QString&, QObject*, api::Done<QList<Summary>>);
  using InfoCall = CallHandle (*)(Engine&, const QString&, const QString&, QObject*,
                                  api::Done<Info>);

  ListModel<Summary>* list() const { return m_list; }
  RecordModel* rows() const override { return m_list; }
  int count() const override { return int(m_list->records().size()); }
  QString idAt(int row) const override { return m_list->at(row).id; }
  std::optional<int> selectedRow() const override {
    return m_selection ? m_list->rowOf(*m_selection) : std::nullopt;
  }
  const std::optional<Info>& info() const { return m_info; }

 protected:
  GarageListDetail(GarageAPI admin, typename ListModel<Summary>::Column column, ListCall listCall,
                   InfoCall infoCall, QList<Summary> (*sorted)(QList<Summary>), QObject* parent)
      : GarageListDetailModel(std::move(admin), parent),
        m_list(new ListModel<Summary>({std::move(column)}, this)),
        m_listCall(listCall),
        m_infoCall(infoCall),
        m_sorted(sorted) {}

  // After the items are listed: what else the model lists (`done(false)` after a failure).
  virtual void loadMore(std::function<void(bool ok)> done) { done(true); }
  // Once the selected item's information is in m_info: the detail's fields from it.
  virtual void infoLoaded() {}

  void loadRows(std::function<void(bool ok)> done) override {
    m_listCall(m_admin.engine(), m_admin.connection(), this,
               [this, done](Reply<QList<Summary>> listed) {
                 if (listed.cancelled()) return;
                 if (!listed.ok()) {
                   fail(listed.error().description());
                   done(false);
                   return;
                 }
                 m_applying = true;
                 m_list->setRecords(m_sorted(listed.value()));
                 m_applying = false;
                 loadMore(done);
               });
  }

  void loadInfo(std::function<void()> then = {}) override {
    if (!m_selection) {
      m_info.reset();
      Q_EMIT changed();
      if (then) then();
      return;
    }
    const QString id = *m_selection;
    m_infoRequest = m_infoCall(m_admin.engine(), m_admin.connection(), id, this,
                               [this, id, then](Reply<Info> reply) {
                                 if (reply.cancelled()) return;
                                 // Another item is selected now.
                                 if (m_selection != id) return;
                                 if (!reply.ok()) {
                                   fail(reply.error().description());
                                 } else {
                                   m_info = reply.value();
                                   ++m_infoGeneration;
                                   infoLoaded();
                                   Q_EMIT changed();
                                 }
                                 if (then) then();
                               });
  }

  void clearInfo() override { m_info.reset(); }

  ListModel<Summary>* m_list;
  std::optional<Info> m_info;

 private:
  ListCall m_listCall;
  InfoCall m_infoCall;
  QList<Summary> (*m_sorted)(QList<Summary>);
};

}  // namespace vfsapp::garage
