/*
 * Builds the S3 requests for multipart uploads, paged listings and batch deletion, and reads their
 * XML answers into plain structs. An upload starts with createMultipartUpload(), whose id the
 * part, listing, completion and abort calls then need; completion also needs the number and entity
 * tag of each part. The listing calls fetch one page and return the markers for the next, and
 * listAllParts() is the one that follows them itself. No state is kept between calls, so ids, tags
 * and markers are the caller's to hold.
 */
#include "s3admin/multipart.h"

#include <algorithm>

#include "s3admin/metadata.h"
#include "s3admin/xmlutil.h"

namespace vfs::s3admin {

namespace {

// This only checks that the body is XML; the callers look up elements by name, and a missing one
// reads as empty text.
Outcome<Unit> parse(const Response& resp, pugi::xml_document& doc) {
  if (!doc.load_buffer(resp.body.data(), resp.body.size()))
    return transportFailure("s3: unreadable XML answer");
  return done();
}

// Adds a query parameter whose value isn't empty (a count: greater than 0).
void addIf(Pairs& query, const char* name, const std::string& value) {
  if (!value.empty()) query.emplace_back(name, value);
}
// A count of 0 sends no parameter, which leaves the page size to the service.
void addIf(Pairs& query, const char* name, int count) {
  if (count > 0) query.emplace_back(name, std::to_string(count));
}

// One page of a bucket listing (GET of the bucket with the query) as an XML document; its root
// element is the value's node, and the page's truncation flag and next markers are read by name.
Done getListing(const Context& ctx, const Client& c, const std::string& bucket, Pairs query,
                pugi::xml_document& doc) {
  Request r;
  r.bucket = bucket;
  r.query = std::move(query);
  auto resp = c.send(ctx, r);
  VFS_TRY(resp);
  return parse(*resp, doc);
}

// A missing flag reads as false, so a page without one ends the paging.
bool truncated(pugi::xml_node root) {
  return std::string(root.child_value("IsTruncated")) == "true";
}

// The common part of the requests on an existing upload: the uploadId parameter is what makes S3
// treat them as multipart calls and not as plain operations on the object. A DELETE without it
// would address the object itself.
Request uploadRequest(const std::string& method, const std::string& bucket, const std::string& key,
                      const std::string& uploadId) {
  Request r;
  r.method = method;
  r.bucket = bucket;
  r.key = key;
  r.query = {{"uploadId", uploadId}};
  return r;
}

}  // namespace

Outcome<std::string> createMultipartUpload(const Context& ctx, const Client& c,
                                           const std::string& bucket, const std::string& key,
                                           const std::string& contentType,
                                           const std::map<std::string, std::string>& metadata) {
  Request r;
  r.method = "POST";
  r.bucket = bucket;
  r.key = key;
  // The bare "uploads" parameter makes this POST start an upload; in listMultipartUploads() the
  // same parameter on the bucket lists the unfinished ones.
  r.query = {{"uploads", ""}};
  if (!contentType.empty()) r.headers.emplace_back("Content-Type", contentType);
  Pairs user = metadataHeaders(metadata);
  r.headers.insert(r.headers.end(), user.begin(), user.end());
  auto resp = c.send(ctx, r);
  VFS_TRY(resp);
  pugi::xml_document doc;
  VFS_TRY(parse(*resp, doc));
  std::string id = doc.document_element().child_value("UploadId");
  // Without an id the upload could be neither continued nor aborted, so this fails before any part
  // is sent.
  if (id.empty()) return transportFailure("s3: the service gave no upload id");
  return id;
}

Outcome<std::string> uploadPart(const Context& ctx, const Client& c, const std::string& bucket,
                                const std::string& key, const std::string& uploadId, int partNumber,
                                std::string_view body) {
  Request r = uploadRequest("PUT", bucket, key, uploadId);
  r.query.emplace_back("partNumber", std::to_string(partNumber));
  r.body = body;
  auto resp = c.send(ctx, r);
  VFS_TRY(resp);
  // The caller has to keep this tag with its part number, because completeMultipartUpload() sends
  // both back and S3 compares them with what it stored.
  return resp->header("etag");
}

Outcome<PartsPage> listParts(const Context& ctx, const Client& c, const std::string& bucket,
                             const std::string& key, const std::string& uploadId, int marker,
                             int maxParts) {
  Request r = uploadRequest("GET", bucket, key, uploadId);
  if (marker > 0) r.query.emplace_back("part-number-marker", std::to_string(marker));
  if (maxParts > 0) r.query.emplace_back("max-parts", std::to_string(maxParts));
  auto resp = c.send(ctx, r);
  VFS_TRY(resp);
  pugi::xml_document doc;
  VFS_TRY(parse(*resp, doc));
  pugi::xml_node root = doc.document_element();
  PartsPage page;
  for (pugi::xml_node p : root.children("Part"))
    page.parts.push_back({childInt(p, "PartNumber"), p.child_value("ETag"), childInt64(p, "Size")});
  page.truncated = truncated(root);
  page.nextMarker = childInt(root, "NextPartNumberMarker");
  return page;
}

// Each page starts after the last part number of the one before: with a page size of 2 and parts 1
// to 3, the markers sent are 0 (left out) and 2. If any page fails, the parts gathered so far are
// dropped and the failure is returned.
Outcome<std::vector<UploadedPart>> listAllParts(const Context& ctx, const Client& c,
                                                const std::string& bucket, const std::string& key,
                                                const std::string& uploadId, int pageSize) {
  std::vector<UploadedPart> all;
  int marker = 0;
  for (;;) {
    auto page = listParts(ctx, c, bucket, key, uploadId, marker, pageSize);
    VFS_TRY(page);
    // The parts are added before the stop test, so those of the last page are included.
    all.insert(all.end(), page->parts.begin(), page->parts.end());
    // A truncated page whose marker doesn't advance would repeat forever: stop there.
    if (!page->truncated || page->nextMarker <= marker) break;
    marker = page->nextMarker;
  }
  return all;
}

Outcome<std::string> completeMultipartUpload(const Context& ctx, const Client& c,
                                             const std::string& bucket, const std::string& key,
                                             const std::string& uploadId,
                                             std::vector<UploadedPart> parts) {
  // S3 refuses a part list that isn't in ascending order, and parts sent in parallel may finish in
  // any order. The list is taken by value, so the caller's own order is untouched. Repeated part
  // numbers are not merged.
  std::sort(parts.begin(), parts.end(),
            [](const auto& a, const auto& b) { return a.number < b.number; });
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("CompleteMultipartUpload");
  root.append_attribute("xmlns") = kS3Namespace;
  for (const auto& p : parts) {
    pugi::xml_node n = root.append_child("Part");
    addText(n, "ETag", p.etag);
    addText(n, "PartNumber", std::to_string(p.number));
  }
  std::string body = xmlText(doc);
  Request r = uploadRequest("POST", bucket, key, uploadId);
  r.body = body;
  r.headers = {{"Content-Type", "application/xml"}};
  // S3 may send the 200 status before it has finished joining the parts and report a later error
  // in the body, so the status alone doesn't prove success.
  r.errorIn200 = true;
  auto resp = c.send(ctx, r);
  VFS_TRY(resp);
  pugi::xml_document answer;
  // The request has already succeeded here, so an unreadable answer costs only the tag: callers
  // must take an empty result as "tag unknown", not as a failed upload.
  if (!answer.load_buffer(resp->body.data(), resp->body.size())) return std::string();
  return std::string(answer.document_element().child_value("ETag"));
}

Done abortMultipartUpload(const Context& ctx, const Client& c, const std::string& bucket,
                          const std::string& key, const std::string& uploadId) {
  VFS_TRY(c.send(ctx, uploadRequest("DELETE", bucket, key, uploadId)));
  return done();
}

Outcome<ObjectsPage> listObjectsV2(const Context& ctx, const Client& c, const std::string& bucket,
                                   const std::string& prefix, const std::string& token,
                                   int maxKeys) {
  Pairs query = {{"list-type", "2"}};
  addIf(query, "prefix", prefix);
  // The token comes from nextToken of the page before; bucket and prefix should stay the same
  // while following it.
  addIf(query, "continuation-token", token);
  addIf(query, "max-keys", maxKeys);
  pugi::xml_document doc;
  VFS_TRY(getListing(ctx, c, bucket, std::move(query), doc));
  pugi::xml_node root = doc.document_element();
  ObjectsPage page;
  for (pugi::xml_node n : root.children("Contents")) {
    ListedObject o;
    o.key = n.child_value("Key");
    o.size = childInt64(n, "Size");
    o.etag = n.child_value("ETag");
    o.storageClass = n.child_value("StorageClass");
    // An unreadable date leaves lastModified at zero and keeps the object in the page.
    if (auto t = parseRFC3339(n.child_value("LastModified"))) o.lastModified = *t;
    page.objects.push_back(std::move(o));
  }
  page.truncated = truncated(root);
  page.nextToken = root.child_value("NextContinuationToken");
  return page;
}

Outcome<std::vector<std::string>> deleteObjects(const Context& ctx, const Client& c,
                                                const std::string& bucket,
                                                const std::vector<std::string>& keys) {
  std::vector<ObjectVersion> current;
  // An empty version id makes deleteVersions() leave out VersionId, so S3 deletes the current
  // object; in a bucket with versioning that adds a delete marker and keeps the older versions.
  for (const auto& k : keys) current.push_back({k, "", false});
  return deleteVersions(ctx, c, bucket, current);
}

Outcome<std::vector<std::string>> deleteVersions(const Context& ctx, const Client& c,
                                                 const std::string& bucket,
                                                 const std::vector<ObjectVersion>& versions) {
  // S3 rejects a delete request that names no objects, so an empty list succeeds without one.
  if (versions.empty()) return std::vector<std::string>{};
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Delete");
  root.append_attribute("xmlns") = kS3Namespace;
  // In quiet mode the answer lists only the objects that failed, and those are all the loop below
  // reads.
  addText(root, "Quiet", "true");
  for (const auto& v : versions) {
    pugi::xml_node o = root.append_child("Object");
    addText(o, "Key", v.key);
    if (!v.versionId.empty()) addText(o, "VersionId", v.versionId);
  }
  std::string body = xmlText(doc);
  Request r;
  r.method = "POST";
  r.bucket = bucket;
  r.query = {{"delete", ""}};
  r.body = body;
  // The digest must cover the exact bytes sent, so body may not change after this line.
  r.headers = {{"Content-Type", "application/xml"}, {"Content-MD5", md5Base64(body)}};
  auto resp = c.send(ctx, r);
  VFS_TRY(resp);
  pugi::xml_document answer;
  // Unlike on completion, an unreadable answer is a failure here: returning an empty list would
  // claim that each key was deleted.
  VFS_TRY(parse(*resp, answer));
  std::vector<std::string> failed;
  // Errors are reported inside a successful answer, so callers must check this list as well as the
  // outcome. Only the key is kept, and a key may appear more than once when several of its
  // versions fail.
  for (pugi::xml_node e : answer.document_element().children("Error"))
    failed.emplace_back(e.child_value("Key"));
  return failed;
}

Outcome<VersionsPage> listObjectVersions(const Context& ctx, const Client& c,
                                         const std::string& bucket, const std::string& keyMarker,
                                         const std::string& versionIdMarker, int maxKeys) {
  Pairs query = {{"versions", ""}};
  addIf(query, "key-marker", keyMarker);
  // A version id marker has a meaning only together with its key marker, so pass on both from the
  // same page: one key's versions can spread over two pages.
  addIf(query, "version-id-marker", versionIdMarker);
  addIf(query, "max-keys", maxKeys);
  pugi::xml_document doc;
  VFS_TRY(getListing(ctx, c, bucket, std::move(query), doc));
  pugi::xml_node root = doc.document_element();
  VersionsPage page;
  // Versions and delete markers are sibling elements mixed in one sequence, so walking the
  // children once keeps their listed order, which two lookups by name would lose. Other elements,
  // such as the truncation flag, are skipped.
  for (pugi::xml_node n : root.children()) {
    bool marker = std::string_view(n.name()) == "DeleteMarker";
    if (!marker && std::string_view(n.name()) != "Version") continue;
    page.versions.push_back({n.child_value("Key"), n.child_value("VersionId"), marker});
  }
  page.truncated = truncated(root);
  page.nextKeyMarker = root.child_value("NextKeyMarker");
  page.nextVersionIdMarker = root.child_value("NextVersionIdMarker");
  return page;
}

Outcome<UploadsPage> listMultipartUploads(const Context& ctx, const Client& c,
                                          const std::string& bucket, const std::string& keyMarker,
                                          const std::string& uploadIdMarker, int maxUploads) {
  Pairs query = {{"uploads", ""}};
  addIf(query, "key-marker", keyMarker);
  // One key can have several unfinished uploads, so the key alone doesn't say where the next page
  // starts; the upload id marker settles the place within that key.
  addIf(query, "upload-id-marker", uploadIdMarker);
  addIf(query, "max-uploads", maxUploads);
  pugi::xml_document doc;
  VFS_TRY(getListing(ctx, c, bucket, std::move(query), doc));
  pugi::xml_node root = doc.document_element();
  UploadsPage page;
  for (pugi::xml_node n : root.children("Upload"))
    page.uploads.push_back({n.child_value("Key"), n.child_value("UploadId")});
  page.truncated = truncated(root);
  page.nextKeyMarker = root.child_value("NextKeyMarker");
  page.nextUploadIdMarker = root.child_value("NextUploadIdMarker");
  return page;
}

}  // namespace vfs::s3admin
