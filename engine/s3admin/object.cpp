/*
 * Turns object operations into requests for the client and its answers into plain values or
 * metadata records. Metadata flows through three layers: headObject parses the response headers,
 * readObjectMeta turns its failures into user text, and writeObjectMeta calls that before it sends
 * a copy of the object onto itself. That first read is needed, since the size decides whether a
 * copy is possible and the storage class has to be sent again. The functions keep no state between
 * calls.
 */
#include "s3admin/object.h"

#include <cctype>

#include <curl/curl.h>

#include "base/strings.h"
#include "s3admin/metadata.h"

namespace vfs::s3admin {

namespace {

Request objectRequest(const std::string& method, const std::string& bucket,
                      const std::string& key) {
  Request r;
  r.method = method;
  r.bucket = bucket;
  r.key = key;
  return r;
}

}  // namespace

// Works segment by segment so that the slashes stay literal separators. Empty segments survive: "a
// b/" gives "a%20b", the slash, then an empty last segment, so "a%20b/".
std::string escapeKey(const std::string& key) {
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t slash = key.find('/', start);
    out += uriEncode(
        key.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    out.push_back('/');
    start = slash + 1;
  }
  return out;
}

Outcome<std::string> putObject(const Context& ctx, const Client& c, const std::string& bucket,
                               const std::string& key, std::string_view body,
                               const Pairs& headers) {
  Request r = objectRequest("PUT", bucket, key);
  r.body = body;
  r.headers = headers;
  auto resp = c.send(ctx, r);
  VFS_TRY(resp);
  return resp->header("etag");
}

Outcome<std::string> getObject(const Context& ctx, const Client& c, const std::string& bucket,
                               const std::string& key) {
  Request r = objectRequest("GET", bucket, key);
  // The answer is held in memory, so its limit is raised to 1 GiB (1073741824 bytes) for this
  // request.
  r.maxAnswer = size_t{1} << 30;  // the object's own bytes, held whole
  auto resp = c.send(ctx, r);
  VFS_TRY(resp);
  return std::move(resp->body);
}

// S3 also reports success for a key that doesn't exist, so success here doesn't prove that there
// was an object.
Done deleteObject(const Context& ctx, const Client& c, const std::string& bucket,
                  const std::string& key) {
  VFS_TRY(c.send(ctx, objectRequest("DELETE", bucket, key)));
  return done();
}

Outcome<ObjectMeta> headObject(const Context& ctx, const Client& c, const std::string& bucket,
                               const std::string& key) {
  auto resp = c.send(ctx, objectRequest("HEAD", bucket, key));
  VFS_TRY(resp);
  ObjectMeta m;
  m.contentType = resp->header("content-type");
  m.cacheControl = resp->header("cache-control");
  m.contentDisposition = resp->header("content-disposition");
  m.contentEncoding = resp->header("content-encoding");
  m.contentLanguage = resp->header("content-language");
  static const std::string prefix = "x-amz-meta-";
  // The comparison is case-sensitive and so relies on header names in lower case. A header that
  // consists of the prefix alone is skipped, as it would give an empty metadata key.
  for (const auto& [name, value] : resp->headers)
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
      m.metadata[name.substr(prefix.size())] = decodeMetaValue(value);
  m.etag = resp->header("etag");
  // Strips the quotes at both ends: for "abc" in quotes b is 1 and the last other character is at
  // 3, so 3 characters are kept. A tag that is absent or only quotes becomes empty, which also
  // keeps substr from getting npos as its start.
  size_t b = m.etag.find_first_not_of('"');
  m.etag = b == std::string::npos ? "" : m.etag.substr(b, m.etag.find_last_not_of('"') - b + 1);
  m.storageClass = resp->header("x-amz-storage-class");
  m.versionId = resp->header("x-amz-version-id");
  std::string length = resp->header("content-length");
  if (!length.empty()) m.size = std::strtoll(length.c_str(), nullptr, 10);
  std::string modified = resp->header("last-modified");
  if (!modified.empty()) {
    // curl_getdate gives -1 for a date it can't parse; lastModified then keeps its zero value,
    // which the JSON form leaves out.
    time_t t = curl_getdate(modified.c_str(), nullptr);
    if (t > 0) m.lastModified = std::chrono::system_clock::from_time_t(t);
  }
  return m;
}

Result<ObjectMeta> readObjectMeta(const Context& ctx, const Client& c, const std::string& bucket,
                                  const std::string& key) {
  auto m = headObject(ctx, c, bucket, key);
  if (!m.ok()) {
    // Cancellation stays an error of its own, so that callers can tell it from a failure of the
    // service.
    if (m.error().cancelled) return cancelledError();
    return err(explain(m.error()));
  }
  return std::move(m.value());
}

Status writeObjectMeta(const Context& ctx, const Client& c, const std::string& bucket,
                       const std::string& key, const ObjectMeta& meta) {
  auto head = readObjectMeta(ctx, c, bucket, key);
  if (!head.ok()) return head.error();
  if (head->size > kMaxCopySize)
    return err("objects over 5 GB can't have their metadata changed in place");

  Request r = objectRequest("PUT", bucket, key);
  // S3 may answer a copy with status 200 and still put an error in the body, so the status alone
  // doesn't prove success.
  r.errorIn200 = true;
  // The source travels in a header, so bucket and key must be percent-encoded here. REPLACE makes
  // the service take headers and metadata from this request; by default a copy keeps those of the
  // source.
  r.headers = {{"x-amz-copy-source", uriEncode(bucket) + "/" + escapeKey(key)},
               {"x-amz-metadata-directive", "REPLACE"}};
  const std::pair<const char*, const std::string*> standard[] = {
      {"Content-Type", &meta.contentType},
      {"Cache-Control", &meta.cacheControl},
      {"Content-Disposition", &meta.contentDisposition},
      {"Content-Encoding", &meta.contentEncoding},
      {"Content-Language", &meta.contentLanguage},
  };
  for (const auto& [name, value] : standard) {
    // A value that is blank after trimming is not sent, and under REPLACE that removes the header
    // from the object.
    std::string v = trimLine(*value);
    if (v.empty()) continue;
    r.headers.emplace_back(name, v);
  }
  Pairs user = metadataHeaders(meta.metadata);
  r.headers.insert(r.headers.end(), user.begin(), user.end());
  // The class comes from the object as just read, not from the caller's record. Without this
  // header S3 would store the copy in its standard class.
  if (!head->storageClass.empty())
    r.headers.emplace_back("x-amz-storage-class", head->storageClass);
  auto copied = c.send(ctx, r);
  if (!copied.ok()) {
    if (copied.error().cancelled) return cancelledError();
    return err(explain(copied.error()));
  }
  return Status::success();
}

}  // namespace vfs::s3admin
