// The Garage administration sheet of one connection: a header naming the connection and how its
// admin API is reached, the Overview / Buckets / Keys picker, the chosen pane and "Done" (also
// Escape). Each choice builds a fresh pane that loads its data; the pane that leaves goes with its
// state and its running load. The sheet itself calls nothing.
#pragma once

#include <QDialog>
#include <QPointer>

#include "Garage/GarageAPI.h"
#include "Records/ConnectionItem.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vfsapp {

class GarageAdminView : public QDialog {
  Q_OBJECT

 public:
  GarageAdminView(Engine& engine, const ConnectionItem& connection, QWidget* parent = nullptr);

  // The caption under the title for a connection's source.
  static QString caption(const QString& source);

  // "overview", "buckets" or "keys".
  const QString& tab() const { return m_tab; }
  void setTab(const QString& tab);
  QWidget* pane() const { return m_pane; }
  QAbstractButton* tabButton(const QString& tab) const;
  QPushButton* doneButton() const { return m_done; }
  QLabel* captionLabel() const { return m_caption; }

 private:
  garage::GarageAPI m_admin;
  QString m_tab;
  QButtonGroup* m_tabs;
  QVBoxLayout* m_body;
  QPointer<QWidget> m_pane;
  QPushButton* m_done;
  QLabel* m_caption;
};

}  // namespace vfsapp
