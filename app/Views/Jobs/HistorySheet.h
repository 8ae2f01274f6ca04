// A job's recorded runs, newest first (its model asks for them when the sheet opens; a failure
// shows as an empty table). Close with "Close" or Escape.
#pragma once

#include <QDialog>

#include "Records/Job.h"

class QPushButton;
class QTableView;

namespace vfsapp {

class Engine;
class HistoryModel;

class HistorySheet : public QDialog {
  Q_OBJECT

 public:
  HistorySheet(Engine& engine, const Job& job, QWidget* parent = nullptr);

  HistoryModel* model() const { return m_model; }
  QTableView* table() const { return m_table; }
  QPushButton* closeButton() const { return m_close; }
  // The answer (or its failure) has arrived.
  bool loaded() const;

 private:
  HistoryModel* m_model;
  QTableView* m_table;
  QPushButton* m_close;
};

}  // namespace vfsapp
