// The connections as the engine lists them, the state of rclone.conf from the same answer, and
// the provider presets. Each member has its own change signal, sent only when it really changed
// (presets: on every assignment). Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "Records/ConnectionItem.h"
#include "Records/Preset.h"

namespace vfsapp {

class ConnectionsStore : public QObject {
  Q_OBJECT

 public:
  explicit ConnectionsStore(QObject* parent = nullptr) : QObject(parent) {}

  // In the engine's order.
  const QList<ConnectionItem>& records() const { return m_records; }
  // The first listed connection with that id.
  std::optional<ConnectionItem> connection(const QString& id) const;
  // "ok", "missing", "encrypted" or an error text.
  const QString& rcloneConf() const { return m_rcloneConf; }
  const QString& rclonePath() const { return m_rclonePath; }
  // The version token that edits of rclone.conf send back.
  const QString& rcloneVersion() const { return m_rcloneVersion; }
  bool rcloneEditing() const { return m_rcloneEditing; }
  const std::optional<Presets>& presets() const { return m_presets; }

  // Takes a "connections.list" answer.
  void apply(const ConnectionList& list);
  void setPresets(std::optional<Presets> presets);

 Q_SIGNALS:
  void connectionsChanged();
  void rcloneConfChanged();
  void rclonePathChanged();
  void rcloneVersionChanged();
  void rcloneEditingChanged();
  void presetsChanged();

 private:
  QList<ConnectionItem> m_records;
  QString m_rcloneConf = QStringLiteral("ok");
  QString m_rclonePath;
  QString m_rcloneVersion;
  bool m_rcloneEditing = false;
  std::optional<Presets> m_presets;
};

}  // namespace vfsapp
