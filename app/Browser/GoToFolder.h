// The go-to-folder sheet's model: the typed text, the suggested folders under its parent (names
// starting with the last segment, folders only, dot-names only when the segment starts with
// ".", in the file manager's order, at most 50), the highlighted row and the keys' effects.
// Each parent is listed once per sheet; a lookup waits 0.12 s after the last keystroke, so
// typing fast sends one "list". Main thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <utility>

#include "Async/Latest.h"
#include "Client/CallHandle.h"
#include "Records/Listing.h"

namespace vfsapp {

class Engine;

class GoToFolder : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxSuggestions = 50;
  static constexpr int kPauseMs = 120;

  GoToFolder(Engine& engine, QString connectionId, QObject* parent = nullptr);

  bool isLocal() const { return m_connection == QLatin1String("local"); }
  const QString& text() const { return m_text; }
  const QStringList& suggestions() const { return m_suggestions; }
  int highlighted() const { return m_highlighted; }
  QString placeholder() const;
  // The text with a leading "~" expanded on this computer.
  QString expanded() const;
  // (parent, leaf) of expanded().
  std::pair<QString, QString> split() const;

  // A change of the field's text: looks up suggestions after the pause.
  void setText(const QString& text);
  void move(int step);
  void setHighlighted(int row);
  // Tab: the highlighted suggestion and "/" become the text.
  void complete();
  // Return: the path to go to (the highlighted suggestion, else the text), trimmed of spaces and
  // tabs, "~" expanded on this computer.
  QString chosenPath() const;
  static QString commitPath(const QString& path, bool local);
  // The row text of a suggestion: its parts joined by "  ›  ".
  static QStringList crumbParts(const QString& path);

 Q_SIGNALS:
  void textChanged();
  void suggestionsChanged();
  void highlightedChanged();

 private:
  void lookup(const QString& parent, const QString& leaf, Latest::Ticket generation);
  void finish(const QList<Entry>& entries, const QString& parent, const QString& leaf);

  Engine& m_engine;
  const QString m_connection;
  QString m_text;
  QStringList m_suggestions;
  int m_highlighted = 0;
  QHash<QString, QList<Entry>> m_listings;
  QTimer m_pause;
  CallHandle m_request;
  Latest m_generation;  // the newest text's lookup
};

}  // namespace vfsapp
