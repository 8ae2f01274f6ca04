/*
 * Words S3 and IAM failures as display texts or engine errors and reads a service's XML error body
 * into a Failure, with an empty code marking a failure that has no service error behind it.
 */
#include "s3admin/failure.h"

#include <pugixml.hpp>

namespace vfs::s3admin {

std::string Failure::text() const {
  if (code.empty()) return message;
  if (message.empty()) return code;
  return code + ": " + message;
}

Error Failure::toError() const {
  if (cancelled) return cancelledError();
  return err(text());
}

Failure transportFailure(std::string text) {
  Failure f;
  f.message = std::move(text);
  return f;
}

Failure cancelledFailure() {
  Failure f;
  f.message = "cancelled";
  f.cancelled = true;
  return f;
}

bool isMissing(const Failure& f) {
  return f.code == "NoSuchBucketPolicy" || f.code == "NoSuchConfiguration" ||
         f.code == "NoSuchCORSConfiguration" || f.code == "NoSuchLifecycleConfiguration";
}

std::string explain(const Failure& f) {
  if (f.code.empty()) return f.message;
  if (f.code == "AccessDenied") return "access denied for these credentials";
  if (f.code == "NotSupported" || f.code == "NotImplemented" || f.code == "XNotImplemented")
    return "not supported by this provider";
  return f.text();
}

// The cancelled flag is tested first: a cancelled Failure has no code either, so the next line
// would turn it into an ordinary "<operation>: cancelled" error.
Error awsErr(const std::string& operation, const Failure& f) {
  if (f.cancelled) return cancelledError();
  if (f.code.empty()) return err(operation + ": " + f.message);
  std::string msg = f.message;
  if (f.code == "AccessDenied" || f.code == "AccessDeniedException")
    msg += " (this connection's key needs permission for it)";
  return err(operation + ": " + f.code + ": " + msg);
}

// f is written only after a non-empty Code was found, so on false the caller's values stand. A
// region already set, for instance from a header, wins over the one in the body.
bool parseErrorBody(const std::string& body, Failure& f) {
  if (body.find("<Error") == std::string::npos) return false;
  pugi::xml_document doc;
  if (!doc.load_buffer(body.data(), body.size())) return false;
  pugi::xml_node e = doc.child("Error");
  if (!e) e = doc.child("ErrorResponse").child("Error");  // IAM wraps it
  if (!e) return false;
  std::string code = e.child_value("Code");
  if (code.empty()) return false;
  f.code = code;
  f.message = e.child_value("Message");
  if (f.region.empty()) f.region = e.child_value("Region");
  f.requestId = e.child_value("RequestId");
  // In IAM's wrapped form the RequestId stands beside <Error>, not inside it.
  if (f.requestId.empty()) f.requestId = doc.child("ErrorResponse").child_value("RequestId");
  return true;
}

}  // namespace vfs::s3admin
