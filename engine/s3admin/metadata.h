// User metadata on the wire: names must be HTTP header names, and values outside printable ASCII
// travel as RFC 2047 encoded words (the S3 convention), decoded again when read.
#pragma once

#include <map>
#include <string>

#include "base/result.h"
#include "s3admin/sigv4.h"

namespace vfs::s3admin {

// The value as sent: unchanged when it is printable ASCII, else UTF-8 "B" encoded words of at most
// 75 characters each, separated by blanks.
std::string encodeMetaValue(const std::string& value);

// The value as read: every encoded word in UTF-8, ISO-8859-1 or US-ASCII ("B" or "Q") decoded and
// blanks between two words dropped; anything else stays as it is.
std::string decodeMetaValue(const std::string& value);

// The "x-amz-meta-<name>" headers of user metadata, values encoded; a name that can't be a header
// name is refused: "metadata name %q can't be sent: …".
Result<Pairs> metadataHeaders(const std::map<std::string, std::string>& metadata);

}  // namespace vfs::s3admin
