// The rows of a browser's file list: ListModel's rows, and rows that can be dragged (every entry
// but a bucket, which never travels). Other lists keep ListModel's plain flags.
#pragma once

#include "Models/ListModel.h"
#include "Records/Listing.h"

namespace vfsapp {

class FileListModel : public ListModel<Entry> {
 public:
  using ListModel<Entry>::ListModel;

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = ListModel<Entry>::flags(index);
    if (index.isValid() && !at(index.row()).isBucket.value_or(false)) f |= Qt::ItemIsDragEnabled;
    return f;
  }
};

}  // namespace vfsapp
