// The Overview pane of the Garage administration sheet: the health with three figures, then one
// card per node (state, name, zone, draining, address and version, the data disk's usage bar),
// and the first failure in red. Read-only; loads when it first shows. The cards are built a batch
// at a time (the first batch at once, the next when the list is scrolled near its end or "Show
// More Nodes" is pressed), so a cluster of ten thousand nodes never holds the window; the answer
// itself is decoded off the window's thread by the engine client.
#pragma once

#include <QWidget>

#include "Garage/GarageOverviewModel.h"

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vfsapp {

class GarageOverviewPane : public QWidget {
  Q_OBJECT

 public:
  GarageOverviewPane(garage::GarageAPI admin, QWidget* parent = nullptr);

  garage::GarageOverviewModel& model() const { return *m_model; }
  // How many node cards are built so far.
  int shownNodes() const;
  // Cards built per batch.
  static constexpr int kNodeBatch = 100;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void showMoreNodes();
  QWidget* healthRow(const garage::GHealth& health, QWidget* parent);
  QWidget* nodeCard(const garage::GNode& node, QWidget* parent);

  garage::GarageOverviewModel* m_model;
  QWidget* m_content = nullptr;
  QVBoxLayout* m_column;
  QScrollArea* m_scroll;
  QVBoxLayout* m_nodes = nullptr;  // the cards built so far
  QPushButton* m_more = nullptr;
  int m_shownNodes = 0;
  bool m_loaded = false;
};

}  // namespace vfsapp
