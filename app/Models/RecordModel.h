// The part of every record model that isn't about the record type: the column titles and the
// role that answers a row's identity. ListModel<T> (ListModel.h) builds on it.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

namespace vfsapp {

class RecordModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // data() with this role answers the row's identity (what the model diffs by).
  static constexpr int IdentityRole = Qt::UserRole + 1;

  explicit RecordModel(QStringList titles, QObject* parent = nullptr)
      : QAbstractTableModel(parent), m_titles(std::move(titles)) {}

  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(m_titles.size());
  }
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_titles.size())
      return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 Q_SIGNALS:
  // A whole new list has been applied (after all its row signals).
  void recordsApplied();

 private:
  QStringList m_titles;
};

}  // namespace vfsapp
