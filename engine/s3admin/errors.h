// S3 and IAM error codes as the user reads them: one sentence per code a user meets, with the
// code, the service's own message and the request id kept for the engine's log.
#pragma once

#include <string>
#include <string_view>

#include "base/context.h"
#include "base/result.h"
#include "s3admin/client.h"
#include "s3admin/failure.h"

namespace vfs::s3admin {

// The sentence for a service error code, empty for a code without one. The bucket (or the
// object's key), when given, is named in the sentences about things that no longer exist.
std::string sentenceFor(std::string_view code, const std::string& bucket = {},
                        const std::string& key = {});

// A failure of this engine's S3 or IAM client for the user: the code's sentence when it has one,
// else awsErr(operation, f). A service failure's code, message and request id go to the log.
Error readableError(const std::string& operation, const Failure& f, const std::string& bucket = {});

// "The bucket "<name>" no longer exists." when the service says the bucket doesn't exist (asked
// through the bucket's location); OK otherwise, also when the question itself fails.
Status bucketStillThere(const Context& ctx, const Client& c, const std::string& bucket);

// A service error as the storage library words it ("[<context>: ]<Code>: <message>" and a line
// "status code: 409, request id: <id>, host id: <id>"), read back; false for any other text.
bool parseLibraryText(const std::string& text, Failure& f);

// An error text of the storage library for the user: a service error becomes its code's sentence
// (or "<Code>: <message>" without the status line when the code has none) and a bucket address
// the resolver doesn't know becomes the advice to use path-style addressing; any other text is
// returned unchanged. What the sentence leaves out goes to the log.
std::string readableLibraryText(const std::string& text);

}  // namespace vfs::s3admin
