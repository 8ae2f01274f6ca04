// Where a folder's .DS_Store view settings come from: on this computer the folder's own file,
// else the enclosing folder's record of it; on SFTP and SMB the listed ".DS_Store" fetched
// through the engine ("fetch" with maxBytes 1,048,576; a larger file is not fetched).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "Browser/BrowserTypes.h"
#include "Client/Api/Browse.h"
#include "Records/Listing.h"

namespace vfsapp::FolderSettings {

// The largest .DS_Store read, here and through the engine.
inline constexpr qint64 kMaxBytes = 1048576;

using FetchParams = api::browse::FetchParams;

// The settings of a folder of this computer (read from the disk).
std::optional<FinderView> readLocal(const QString& folder);
// The fetch of the listing's first ".DS_Store" file that is no folder; none when there is none
// or it is larger than kMaxBytes - 1.
std::optional<FetchParams> fetchRequest(const QString& connection, const Listing& listing);
// The settings in a fetched local copy (the folder's own record).
std::optional<FinderView> readFetched(const QString& localPath);
// The settings that the .DS_Store bytes keep for the record `name` ("." is the folder itself).
std::optional<FinderView> decode(const QByteArray& bytes, const QString& name);

}  // namespace vfsapp::FolderSettings
