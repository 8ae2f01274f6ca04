// What an S3 (or IAM) request can fail with, and the texts those failures are shown as.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "base/result.h"

namespace vfs::s3admin {

// A failed request: a service error (code and message from an <Error> body, or made from the HTTP
// status of an answer without one), or a failure below HTTP (transport), or a cancellation.
struct Failure {
  long status = 0;        // HTTP status, 0 when no answer came
  std::string code;       // service error code, empty when none
  std::string message;    // service message, or the transport's text
  std::string region;     // x-amz-bucket-region of the failed answer, when given
  std::string requestId;  // the service's request id, when given (for the log only)
  bool cancelled = false;

  bool isService() const { return !code.empty(); }
  // "code: message" for a service error (the code alone without a message), else the message.
  std::string text() const;
  // The failure as an engine error with text() as its message.
  Error toError() const;
};

Failure transportFailure(std::string text);
Failure cancelledFailure();

// An S3 call's value or its Failure.
template <class T>
using Outcome = BasicResult<T, Failure>;

struct Unit {};
using Done = Outcome<Unit>;
inline Done done() { return Unit{}; }

// Whether the failure only says that a bucket configuration doesn't exist.
bool isMissing(const Failure& f);

// The short text of an S3 failure for bucket settings and object metadata.
std::string explain(const Failure& f);

// An S3 or IAM failure worded for the user: "<operation>: <code>: <message>" for a service error,
// with a hint when the code is an access denial; "<operation>: <text>" for any other failure.
Error awsErr(const std::string& operation, const Failure& f);

// Parses an <Error> document (S3 or IAM's <ErrorResponse>); false when the body is none.
bool parseErrorBody(const std::string& body, Failure& f);

}  // namespace vfs::s3admin
