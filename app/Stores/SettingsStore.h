// The engine settings of the last "settings.get" or "settings.set" answer (both switches off
// until then). Main thread only.
#pragma once

#include <QObject>

#include "Records/Settings.h"

namespace vfsapp {

class SettingsStore : public QObject {
  Q_OBJECT

 public:
  explicit SettingsStore(QObject* parent = nullptr) : QObject(parent) {}

  const Settings& value() const { return m_value; }
  // `changed` only when the value differs.
  void set(const Settings& settings) {
    if (settings == m_value) return;
    m_value = settings;
    Q_EMIT changed();
  }

 Q_SIGNALS:
  void changed();

 private:
  Settings m_value;
};

}  // namespace vfsapp
