// Multipart uploads (create, upload part, list parts page by page, complete, abort, list the
// unfinished ones), the paged object and version listings and their batch deletion.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/timefmt.h"
#include "s3admin/client.h"
#include "s3admin/failure.h"

namespace vfs::s3admin {

struct UploadedPart {
  int number = 0;
  std::string etag;  // as the service gives it (quoted)
  int64_t size = 0;
};

struct PartsPage {
  std::vector<UploadedPart> parts;
  bool truncated = false;
  int nextMarker = 0;
};

// Starts an upload; its value is the upload id. Metadata keys go out as x-amz-meta-<key>.
Outcome<std::string> createMultipartUpload(const Context& ctx, const Client& c,
                                           const std::string& bucket, const std::string& key,
                                           const std::string& contentType,
                                           const std::map<std::string, std::string>& metadata);
// Sends one part (numbered from 1); its value is the part's entity tag.
Outcome<std::string> uploadPart(const Context& ctx, const Client& c, const std::string& bucket,
                                const std::string& key, const std::string& uploadId, int partNumber,
                                std::string_view body);
// One page of the parts stored so far, after the part number marker (0: from the start);
// maxParts 0 leaves the page size to the service.
Outcome<PartsPage> listParts(const Context& ctx, const Client& c, const std::string& bucket,
                             const std::string& key, const std::string& uploadId, int marker,
                             int maxParts = 0);
// Every stored part, page after page.
Outcome<std::vector<UploadedPart>> listAllParts(const Context& ctx, const Client& c,
                                                const std::string& bucket, const std::string& key,
                                                const std::string& uploadId, int pageSize = 0);
// Completes the upload with the parts in ascending number order (a 200 answer carrying an
// <Error> is a failure); its value is the object's entity tag.
Outcome<std::string> completeMultipartUpload(const Context& ctx, const Client& c,
                                             const std::string& bucket, const std::string& key,
                                             const std::string& uploadId,
                                             std::vector<UploadedPart> parts);
Done abortMultipartUpload(const Context& ctx, const Client& c, const std::string& bucket,
                          const std::string& key, const std::string& uploadId);

struct ListedObject {
  std::string key;
  int64_t size = 0;
  std::string etag;
  SysTime lastModified{};
  std::string storageClass;
};

struct ObjectsPage {
  std::vector<ListedObject> objects;
  bool truncated = false;
  std::string nextToken;
};

// One page of ListObjectsV2 under a prefix, continuing from a token (empty: the first page);
// maxKeys 0 leaves the page size to the service.
Outcome<ObjectsPage> listObjectsV2(const Context& ctx, const Client& c, const std::string& bucket,
                                   const std::string& prefix, const std::string& token,
                                   int maxKeys = 0);
// Deletes up to 1000 keys in one request; its value is the keys the service couldn't delete.
Outcome<std::vector<std::string>> deleteObjects(const Context& ctx, const Client& c,
                                                const std::string& bucket,
                                                const std::vector<std::string>& keys);

// One stored version of a key: an object version or a delete marker.
struct ObjectVersion {
  std::string key;
  std::string versionId;
  bool deleteMarker = false;
};

struct VersionsPage {
  std::vector<ObjectVersion> versions;  // versions and delete markers, in the order listed
  bool truncated = false;
  std::string nextKeyMarker, nextVersionIdMarker;
};

// One page of ListObjectVersions from the markers (empty: the first page); maxKeys 0 leaves the
// page size to the service.
Outcome<VersionsPage> listObjectVersions(const Context& ctx, const Client& c,
                                         const std::string& bucket, const std::string& keyMarker,
                                         const std::string& versionIdMarker, int maxKeys = 0);
// Deletes up to 1000 versions (key and version id) in one request; its value is the keys of the
// versions the service couldn't delete.
Outcome<std::vector<std::string>> deleteVersions(const Context& ctx, const Client& c,
                                                 const std::string& bucket,
                                                 const std::vector<ObjectVersion>& versions);

struct UnfinishedUpload {
  std::string key;
  std::string uploadId;
};

struct UploadsPage {
  std::vector<UnfinishedUpload> uploads;
  bool truncated = false;
  std::string nextKeyMarker, nextUploadIdMarker;
};

// One page of ListMultipartUploads from the markers (empty: the first page).
Outcome<UploadsPage> listMultipartUploads(const Context& ctx, const Client& c,
                                          const std::string& bucket, const std::string& keyMarker,
                                          const std::string& uploadIdMarker, int maxUploads = 0);

}  // namespace vfs::s3admin
