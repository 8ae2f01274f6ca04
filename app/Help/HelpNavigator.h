// What the help window shows and where it has been: the selected page, the search text and the
// sidebar it filters, the history behind Back and Forward, and where a clicked link leads. Holds
// no widgets; the window draws it and forwards the user's actions.
#pragma once

#include <QObject>
#include <QStringList>
#include <optional>

#include "Help/HelpLibrary.h"

namespace vfsapp {

class HelpNavigator : public QObject {
  Q_OBJECT

 public:
  // Starts on the first page of the library (none without pages), which is the whole history.
  explicit HelpNavigator(const HelpLibrary& library, QObject* parent = nullptr);

  const HelpLibrary& library() const { return m_library; }

  std::optional<QString> selection() const { return m_selection; }
  // The page in the reader; none when nothing is selected or the slug names no page.
  std::optional<HelpPage> currentPage() const;
  // Shows `slug` (none: the empty state) and records the visit, as a sidebar click does.
  void select(const std::optional<QString>& slug);

  QString search() const { return m_search; }
  void setSearch(const QString& text);
  // The sections the sidebar shows for the search text: pages whose title, description or text
  // contains it (ignoring case), in manifest order; all sections for a blank search.
  QList<HelpSection> filteredSections() const;

  const QStringList& history() const { return m_history; }
  int historyIndex() const { return m_historyIndex; }
  bool canGoBack() const { return m_historyIndex >= 1; }
  bool canGoForward() const { return m_historyIndex < m_history.size() - 1; }
  void goBack();
  void goForward();

  // What a click on a link does: nothing for an in-page anchor, the help page it names (shown
  // and recorded), or the system's handler for anything else.
  enum class LinkAction { Ignored, Internal, External };
  LinkAction openLink(const QString& address);
  // The slug of the help page an address points to: the last path component after "/docs/",
  // when it names a page.
  std::optional<QString> internalSlug(const QString& address) const;

 signals:
  void selectionChanged();
  void searchChanged();
  void historyChanged();

 private:
  void recordVisit(const QString& slug);
  void showHistoryEntry();

  const HelpLibrary& m_library;
  std::optional<QString> m_selection;
  QString m_search;
  QStringList m_history;
  int m_historyIndex = 0;
};

}  // namespace vfsapp
