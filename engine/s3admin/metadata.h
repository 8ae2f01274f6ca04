// User metadata on the wire: values outside ASCII travel as RFC 2047 encoded words (the S3
// convention), decoded again when read.
#pragma once

#include <map>
#include <string>

#include "s3admin/sigv4.h"

namespace vfs::s3admin {

// The value as sent: unchanged when it is ASCII, else UTF-8 "B" encoded words of at most 75
// characters each, separated by blanks. A value with control characters stays as it is, for the
// client to refuse (a line break must never reach a header, encoded or not).
std::string encodeMetaValue(const std::string& value);

// The value as read: every encoded word in UTF-8, ISO-8859-1 or US-ASCII ("B" or "Q") decoded and
// blanks between two words dropped; anything else stays as it is.
std::string decodeMetaValue(const std::string& value);

// The "x-amz-meta-<name>" headers of user metadata, values encoded (names are checked, like every
// header, when the request is sent).
Pairs metadataHeaders(const std::map<std::string, std::string>& metadata);

}  // namespace vfs::s3admin
