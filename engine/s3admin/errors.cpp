/*
 * Turns service failures into sentences for the user and sends the technical details to the log.
 * Failures come in two ways: as a Failure from this engine's client, through readableError, or as
 * plain text from the storage library, which readableLibraryText first parses back into a Failure.
 * Both log before they look up the sentence, because the sentence drops the status and request id.
 * When a code has no sentence, the service's own words are used instead.
 */
#include "s3admin/errors.h"

#include <arpa/inet.h>

#include <cctype>

#include "base/log.h"

namespace vfs::s3admin {

namespace {

// Starts in lower case and has no full stop because it is joined into the middle of two different
// sentences.
const char* const kPathStyleAdvice =
    "turn on \"Path-style addressing\" under \"Show advanced options\" in the connection's "
    "settings";

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A failure without a code, such as a transport error, is not logged here. Parts that are empty or
// zero are left out; a full line reads "S3: NoSuchKey (HTTP 404): m; request id ABC".
void logFailure(const std::string& operation, const Failure& f) {
  if (f.code.empty()) return;
  std::string line = operation + ": " + f.code;
  if (f.status > 0) line += " (HTTP " + std::to_string(f.status) + ")";
  if (!f.message.empty()) line += ": " + f.message;
  if (!f.requestId.empty()) line += "; request id " + f.requestId;
  logError(line);
}

// The cast matters: isalnum is undefined for negative values, which a plain char can have for
// bytes outside ASCII.
bool isCodeChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.'; }

// True for localhost and for IPv4 or IPv6 addresses, the latter also in square brackets. The host
// must come without a port. The buffer is only somewhere for inet_pton to write; 16 bytes is the
// size of an IPv6 address.
bool isAddressLiteral(const std::string& host) {
  unsigned char buf[16];
  std::string h = host;
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  return h == "localhost" || inet_pton(AF_INET, h.c_str(), buf) == 1 ||
         inet_pton(AF_INET6, h.c_str(), buf) == 1;
}

// "lookup <host> on <resolver>: no such host" (or "lookup <host>: no such host"): the host.
std::string unknownHost(const std::string& text) {
  // Both phrases must be present. The name starts after the 7 characters of "lookup " and ends at
  // a space, colon or line break, so "lookup src.127.0.0.1 on ..." gives "src.127.0.0.1".
  if (text.find("no such host") == std::string::npos) return {};
  size_t at = text.find("lookup ");
  if (at == std::string::npos) return {};
  at += 7;
  size_t end = text.find_first_of(" :\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

// Codes are compared whole and case-sensitively. An empty result is the signal for callers to fall
// back to the service's message, so a new code needs an entry here only if it deserves better
// wording.
std::string sentenceFor(std::string_view code, const std::string& bucket, const std::string& key) {
  if (code == "BucketNotEmpty")
    return "The bucket isn't empty: delete its objects first, or delete it with everything in it.";
  if (code == "NoSuchBucket")
    return bucket.empty() ? "The bucket no longer exists."
                          : "The bucket " + quoted(bucket) + " no longer exists.";
  if (code == "NoSuchKey")
    return key.empty() ? "The file no longer exists."
                       : "The file " + quoted(key) + " no longer exists.";
  if (code == "NoSuchUpload") return "The upload no longer exists: start it again.";
  if (code == "AccessDenied" || code == "AccessDeniedException")
    return "Access denied: this connection's key isn't allowed to do this.";
  if (code == "BucketAlreadyExists")
    return "Another account already has a bucket of this name: bucket names are shared by every "
           "account of the service, so choose another one.";
  if (code == "BucketAlreadyOwnedByYou") return "You already have a bucket of this name.";
  if (code == "InvalidBucketName")
    return "The service doesn't accept this bucket name: use 3 to 63 lower-case letters, digits, "
           "dots and hyphens.";
  if (code == "TooManyBuckets")
    return "The account has as many buckets as the service allows: delete one first.";
  if (code == "InvalidAccessKeyId" || code == "InvalidClientTokenId")
    return "The service doesn't know this access key ID: check the key in the connection's "
           "settings.";
  if (code == "SignatureDoesNotMatch")
    return "The secret access key doesn't belong to this access key ID: check the secret in the "
           "connection's settings.";
  if (code == "ExpiredToken" || code == "TokenRefreshRequired")
    return "The connection's session token has expired: enter a new one in the connection's "
           "settings.";
  if (code == "InvalidToken")
    return "The service doesn't accept the connection's session token: check it in the "
           "connection's settings.";
  if (code == "RequestTimeTooSkewed")
    return "This computer's clock is too far from the service's: set the clock right and try "
           "again.";
  if (code == "NoSuchEntity") return "The user or key no longer exists.";
  if (code == "LimitExceeded")
    return "The user has as many access keys as the service allows: delete one first.";
  if (code == "OperationAborted")
    return "Another change to this bucket is under way: try again in a moment.";
  if (code == "SlowDown" || code == "ServiceUnavailable" || code == "Throttling")
    return "The service is busy: try again in a moment.";
  if (code == "InternalError") return "The service failed on its side: try again in a moment.";
  return {};
}

// Cancellation is checked first, so it is neither logged nor worded as a failure. Only the bucket
// is passed on to the sentence, so a missing file stays unnamed here.
Error readableError(const std::string& operation, const Failure& f, const std::string& bucket) {
  if (f.cancelled) return cancelledError();
  logFailure(operation, f);
  if (std::string s = sentenceFor(f.code, bucket); !s.empty()) return err(s);
  return awsErr(operation, f);
}

// OK doesn't prove that the bucket exists: a refusal or a lost connection also returns success,
// and the caller's next request will report that.
Status bucketStillThere(const Context& ctx, const Client& c, const std::string& bucket) {
  Request r;
  r.bucket = bucket;
  r.query = {{"location", ""}};
  auto got = c.send(ctx, r);
  if (got.ok() || got.error().code != "NoSuchBucket") return Status::success();
  return readableError("S3", got.error(), bucket);
}

bool parseLibraryText(const std::string& text, Failure& f) {
  // The status line may or may not be indented with a tab. Without one the text isn't a service
  // error, and f is left untouched.
  size_t status = text.find("\n\tstatus code: ");
  if (status == std::string::npos) status = text.find("\nstatus code: ");
  if (status == std::string::npos) return false;
  std::string head = text.substr(0, status);
  // The tail starts exactly at "status code: ", so the number is always 13 characters in.
  std::string tail = text.substr(text.find("status code: ", status));
  // The code is the last "<Code>: " in the head whose word starts the head or follows ": ".
  size_t codeAt = std::string::npos, colon = head.find(": ");
  // Looks at the word before each ": " from the left. In "failed to delete: NoSuchBucket: The ..."
  // the word "delete" fails for its lower-case start, then "NoSuchBucket" is taken because ": "
  // comes before it.
  while (colon != std::string::npos) {
    size_t start = colon;
    while (start > 0 && isCodeChar(head[start - 1])) start--;
    bool word = start < colon && std::isupper(static_cast<unsigned char>(head[start])) != 0;
    // When start is 1 the comparison begins at 0 and can't match, since position 1 already belongs
    // to the word.
    if (word && (start == 0 || head.compare(start >= 2 ? start - 2 : 0, 2, ": ") == 0)) {
      codeAt = start;
      break;  // the first one: a message may hold colons of its own
    }
    colon = head.find(": ", colon + 2);
  }
  if (codeAt == std::string::npos) return false;
  size_t codeEnd = head.find(": ", codeAt);
  f.code = head.substr(codeAt, codeEnd - codeAt);
  f.message = head.substr(codeEnd + 2);
  // Reading stops at the first non-digit, so "409, request id" gives 409; a tail without digits
  // gives 0.
  f.status = std::atol(tail.c_str() + 13);
  // The request id is optional. It ends at a comma, a line break or the end of the text.
  if (size_t id = tail.find("request id: "); id != std::string::npos) {
    size_t end = tail.find_first_of(",\n", id + 12);
    f.requestId =
        tail.substr(id + 12, end == std::string::npos ? std::string::npos : end - id - 12);
  }
  return true;
}

// Tries the service-error form first, then an unknown host name; whatever fits neither is passed
// through. Only the first two are logged, as only they lose details.
std::string readableLibraryText(const std::string& text) {
  Failure f;
  if (parseLibraryText(text, f)) {
    logFailure("storage library", f);
    if (std::string s = sentenceFor(f.code); !s.empty()) return s;
    return f.text();
  }
  // The S3 backend's failures below HTTP start "RequestError: send request failed".
  std::string host =
      text.find("RequestError: ") != std::string::npos ? unknownHost(text) : std::string();
  // Lookup failures of other backends end here too: they lack "RequestError: ", so advice about S3
  // addressing isn't given for them.
  if (host.empty()) return text;
  logError("storage library: " + text);
  // Drops the first label and tests the rest. "src.127.0.0.1" leaves an address, so the bucket
  // must have been put in front of it. "src.s3.example.lan" leaves an ordinary name, where the
  // endpoint itself may be wrong, so that sentence offers both remedies.
  size_t dot = host.find('.');
  if (dot != std::string::npos && isAddressLiteral(host.substr(dot + 1)))
    return "The server has no address " + quoted(host) +
           " (the bucket's name in front of the server's): " + kPathStyleAdvice + ".";
  return "The server name " + quoted(host) + " can't be found: check the endpoint, or " +
         kPathStyleAdvice + ".";
}

}  // namespace vfs::s3admin
