// The Overview pane of the Garage administration sheet: the health with three figures, then one
// card per node (state, name, zone, draining, address and version, the data disk's usage bar),
// and the first failure in red. Read-only; loads when it first shows.
#pragma once

#include <QWidget>

#include "Garage/GarageOverviewModel.h"

class QVBoxLayout;

namespace vfsapp {

class GarageOverviewPane : public QWidget {
  Q_OBJECT

 public:
  GarageOverviewPane(garage::GarageAPI admin, QWidget* parent = nullptr);

  garage::GarageOverviewModel& model() const { return *m_model; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  QWidget* healthRow(const garage::GHealth& health, QWidget* parent);
  QWidget* nodeCard(const garage::GNode& node, QWidget* parent);

  garage::GarageOverviewModel* m_model;
  QWidget* m_content = nullptr;
  QVBoxLayout* m_column;
  bool m_loaded = false;
};

}  // namespace vfsapp
