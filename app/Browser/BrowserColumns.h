// The columns of the browser's file list: "Name", "Size", "Modified", "Kind" (BrowserArrangement's
// Column order) with their cells, and the roles every presentation reads.
#pragma once

#include <QList>

#include "Models/ListModel.h"
#include "Records/Listing.h"

namespace vfsapp {

QList<ListModel<Entry>::Column> browserColumns();

// The look name of an entry's icon: "shippingbox" for a bucket, "folder" for a folder, else a
// symbol for the file type of its extension ("doc" when none fits).
QString entrySymbol(const Entry& entry);

}  // namespace vfsapp
