// The modal requests of one browser: while a field is set, the browser's view presents its sheet
// or dialog (new folder, rename, go to folder, delete confirmation, move confirmation) or hands
// the request to the area that serves it (an area request: bucket settings, disk, Garage, storage
// administration; the share link); closing the sheet, any way, clears the field. Each setter
// changes nothing for an equal value and otherwise emits changed(). Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "Browser/Area.h"
#include "Browser/BrowserTypes.h"
#include "Records/Listing.h"

namespace vfsapp {

class BrowserSheets : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  const std::optional<QString>& newFolder() const { return m_newFolder; }
  const std::optional<Entry>& renaming() const { return m_renaming; }
  const QString& renameTo() const { return m_renameTo; }
  const std::optional<QString>& goTo() const { return m_goTo; }
  const QList<Entry>& confirmDelete() const { return m_confirmDelete; }
  const std::optional<Entry>& linkFor() const { return m_linkFor; }
  // A command asked of another area; the view hands it on and clears it.
  const std::optional<AreaRequest>& areaRequest() const { return m_areaRequest; }
  const std::optional<PendingMove>& pendingMove() const { return m_pendingMove; }

  void setNewFolder(std::optional<QString> name) { set(m_newFolder, std::move(name)); }
  void setRenaming(std::optional<Entry> entry) { set(m_renaming, std::move(entry)); }
  void setRenameTo(const QString& text) { set(m_renameTo, text); }
  void setGoTo(std::optional<QString> text) { set(m_goTo, std::move(text)); }
  void setConfirmDelete(QList<Entry> entries) { set(m_confirmDelete, std::move(entries)); }
  void setLinkFor(std::optional<Entry> entry) { set(m_linkFor, std::move(entry)); }
  void setAreaRequest(std::optional<AreaRequest> request) {
    set(m_areaRequest, std::move(request));
  }
  void setPendingMove(std::optional<PendingMove> move) { set(m_pendingMove, std::move(move)); }

 Q_SIGNALS:
  // Any of the fields changed.
  void changed();

 private:
  template <class T, class V>
  void set(T& field, V&& value) {
    if (field == value) return;
    field = std::forward<V>(value);
    Q_EMIT changed();
  }

  std::optional<QString> m_newFolder;
  std::optional<Entry> m_renaming;
  QString m_renameTo;
  std::optional<QString> m_goTo;
  QList<Entry> m_confirmDelete;
  std::optional<Entry> m_linkFor;
  std::optional<AreaRequest> m_areaRequest;
  std::optional<PendingMove> m_pendingMove;
};

}  // namespace vfsapp
