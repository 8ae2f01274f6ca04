/*
 * Uploads one local file to an S3 key as a multipart upload that a later run can continue. A
 * record file named from connection, bucket and key keeps the upload id with the source's path,
 * size and modification time. A run that finds a matching record asks the server which parts it
 * holds and sends only the rest, from up to four threads. The record is written before the first
 * part goes out and removed once the upload completes, so a failed or cancelled run leaves it for
 * the next one.
 */
#include "engine/transfers/resumeupload.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <openssl/evp.h>

#include "base/jsonread.h"
#include "engine/connections/s3access.h"
#include "engine/transfers/stats.h"
#include "paths/paths.h"
#include "s3admin/multipart.h"
#include "store/files.h"

namespace vfs::engine {

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

// Guards busy, the record paths of uploads running in this process. Two runs on one key would
// otherwise share a record and an upload id.
std::mutex busyMu;
std::set<std::string> busy;

// The facts that must still hold for an upload to continue. partSize is stored because the
// remaining parts must keep the boundaries of those already sent.
struct Record {
  std::string uploadId, source;
  int64_t size = 0, modTime = 0, partSize = 0;
};

Json toJson(const Record& r) {
  return Json{{"uploadId", r.uploadId},
              {"source", r.source},
              {"size", r.size},
              {"modTime", r.modTime},
              {"partSize", r.partSize}};
}

// A file that can't be read or isn't a JSON object counts as no record, so the upload starts
// afresh instead of failing.
std::optional<Record> readRecord(const std::string& path) {
  Json j;
  if (!store::readJSON(path, j).ok() || !j.is_object()) return std::nullopt;
  return Record{jsonText(j, "uploadId"), jsonText(j, "source"), jsonInt(j, "size"),
                jsonInt(j, "modTime"), jsonInt(j, "partSize")};
}

// The MD5 of a whole file as base64 of its 16 bytes, the form the library keeps in "md5chksum".
Result<std::string> fileMd5(const Context& ctx, const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err(path + ": " + std::strerror(errno));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  EVP_DigestInit_ex(md.get(), EVP_md5(), nullptr);
  // Reading 1 MiB at a time keeps memory flat and lets a cancel be noticed between blocks of a
  // large file.
  std::vector<unsigned char> buf(size_t(1) << 20);
  for (;;) {
    if (ctx.cancelled()) {
      ::close(fd);
      return cancelledError();
    }
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The text is taken before close, which may change errno.
      std::string why = std::strerror(errno);
      ::close(fd);
      return err(path + ": " + why);
    }
    if (n == 0) break;
    EVP_DigestUpdate(md.get(), buf.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(md.get(), digest, &len);
  // A 16-byte digest becomes 24 characters, and EVP_EncodeBlock adds a NUL after them.
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, static_cast<int>(len));
  return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

// Whether the connection's section turns the library's upload checksums off ("disable_checksum",
// a boolean as the library reads one).
bool checksumsOff(const Context& ctx, const std::string& connection) {
  auto get = sectionGetter(ctx, connection);
  if (!get) return false;
  std::string v = (*get)("disable_checksum");
  return v == "1" || v == "t" || v == "T" || v == "true" || v == "TRUE" || v == "True";
}

Status writeRecord(const std::string& path, const Record& r) {
  VFS_TRY(paths::mkdirAll(path.substr(0, path.rfind('/')), 0700));
  return store::writeFileAtomic(path, toJson(r).dump());
}

}  // namespace

Status resumableUpload(const CopyRun& run, const std::string& local,
                       const std::string& dstConnection, const std::string& dstPath,
                       const std::string& name) {
  const Context& ctx = run.ctx;
  auto [bucket, key] = splitBucket(dstPath);
  if (bucket.empty() || key.empty())
    return err("can't upload to \"" + dstPath + "\": choose a bucket");
  auto client = s3Client(ctx, dstConnection, bucket);
  if (!client) return client.error();

  struct stat ls {};
  if (::stat(local.c_str(), &ls) != 0) return err(local + ": " + std::strerror(errno));
  int64_t size = ls.st_size;
  int64_t modTime = int64_t(ls.st_mtim.tv_sec) * 1000000000 + ls.st_mtim.tv_nsec;

  std::string u = recordFile(paths::uploads(), dstConnection + "|" + bucket + "|" + key);
  {
    std::lock_guard lock(busyMu);
    if (!busy.insert(u).second) return err(dstPath + ": another transfer is uploading it");
  }
  // Set up only after the insert succeeded, so a refused run can't erase the entry of the one that
  // holds it. From here each return frees the key.
  struct Release {
    std::string k;
    ~Release() {
      std::lock_guard lock(busyMu);
      busy.erase(k);
    }
  } release{u};

  // Starts as a new upload; the empty uploadId is what makes the code below create one.
  Record rec{"", local, size, modTime, uploadPartSize(size)};
  std::map<int, std::string> doneParts;  // number -> ETag
  if (auto old = readRecord(u)) {
    bool sameFile = old->size == size && old->modTime == modTime;
    if (old->source != local || !sameFile || old->partSize <= 0) {
      // Another file, a changed file or a damaged record: its upload can't be continued.
      if (!old->uploadId.empty())
        (void)s3admin::abortMultipartUpload(ctx, *client, bucket, key, old->uploadId);
    } else if (auto parts = s3admin::listAllParts(ctx, *client, bucket, key, old->uploadId)) {
      // Reached only when the server could list the parts. If the listing fails, rec keeps its
      // empty id and a new upload replaces the record. A listed part counts as done only at its
      // exact expected length; others are sent again under the same number.
      rec = *old;
      for (const auto& p : *parts)
        if (p.number >= 1 && p.size == partLen(size, rec.partSize, p.number))
          doneParts[p.number] = p.etag;
    }
  }
  if (rec.uploadId.empty()) {
    // Beside the time, the whole file's MD5, as the library keeps it on its own multipart
    // uploads: their entity tag isn't one, and checksum comparisons would see no change.
    std::map<std::string, std::string> meta{{"mtime", mtimeText(modTime)}};
    if (!checksumsOff(ctx, dstConnection)) {
      // Reads the whole file once before any part is sent, which a continued upload skips because
      // its metadata was set at creation.
      auto md5 = fileMd5(ctx, local);
      if (!md5) return md5.error();
      meta["md5chksum"] = *md5;
    }
    auto id = s3admin::createMultipartUpload(ctx, *client, bucket, key, contentTypeOf(key), meta);
    if (!id) return s3admin::awsErr("S3", id.error());
    rec.uploadId = *id;
    // Must come before the first part: a process killed from here on leaves an id under which the
    // stored parts can be found.
    VFS_TRY(writeRecord(u, rec));
  }
  ResumeLog::Upload entry{dstConnection, bucket, key, rec.uploadId};
  if (run.log) {
    std::lock_guard lock(run.log->mu);
    run.log->uploads[u] = entry;
  }

  auto flight = EngineStats::begin(run.group, name, size);
  int parts = partCount(size, rec.partSize);
  // Parts already on the server count toward progress at once, so a continued upload doesn't start
  // from zero.
  for (const auto& [n, etag] : doneParts) flight->add(partLen(size, rec.partSize, n), false);
  int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    EngineStats::end(run.group, flight, false);
    return err(local + ": " + std::strerror(errno));
  }

  std::mutex mu;
  std::string failures;
  std::vector<int> todo;
  for (int n = 1; n <= parts; n++)
    if (!doneParts.count(n)) todo.push_back(n);
  std::atomic<size_t> next{0};
  auto worker = [&] {
    std::string buf;
    for (;;) {
      if (ctx.cancelled()) return;
      {
        std::lock_guard lock(mu);
        // After one failure the other workers finish the part they are on but take no new one.
        if (!failures.empty()) return;
      }
      size_t i = next++;
      if (i >= todo.size()) return;
      int n = todo[i];
      int64_t len = partLen(size, rec.partSize, n);
      buf.resize(static_cast<size_t>(len));
      int64_t got = 0;
      std::string failure;
      while (got < len) {
        // pread takes its own offset, so the workers can share one descriptor. With 16 MiB parts,
        // part 3 starts at 32 MiB. The loop is needed because a read may return less than asked.
        ssize_t r = ::pread(fd, buf.data() + got, static_cast<size_t>(len - got),
                            (n - 1) * rec.partSize + got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) failure = local + ": " + std::strerror(errno);
        if (r <= 0) break;
        got += r;
      }
      buf.resize(static_cast<size_t>(got));
      if (failure.empty()) {
        auto etag = s3admin::uploadPart(ctx, *client, bucket, key, rec.uploadId, n, buf);
        if (etag) {
          std::lock_guard lock(mu);
          doneParts[n] = *etag;
          flight->add(got);
          continue;
        }
        // An error caused by the cancel isn't recorded as a failure of the part.
        if (ctx.cancelled()) return;
        failure = s3admin::awsErr("S3", etag.error()).message;
      }
      std::lock_guard lock(mu);
      failures += (failures.empty() ? "" : "\n") + failure;
    }
  };
  // Each worker holds a whole part in memory, so four buffers stay within 256 MiB; parts above 64
  // MiB get two workers.
  int slots = rec.partSize <= (int64_t(64) << 20) ? 4 : 2;
  std::vector<std::thread> workers;
  for (int i = 0; i < slots && i < static_cast<int>(todo.size()); i++) workers.emplace_back(worker);
  // After the joins doneParts and failures can be read without the lock, and the descriptor is no
  // longer in use.
  for (auto& w : workers) w.join();
  ::close(fd);

  Status st = Status::success();
  if (ctx.cancelled()) {
    st = cancelledError();
  } else if (!failures.empty()) {
    st = err(failures);
  } else {
    std::vector<s3admin::UploadedPart> all;
    // The map iterates by part number, giving the ascending order S3 requires for completion,
    // whatever order the parts finished in.
    for (const auto& [n, etag] : doneParts) all.push_back({n, etag, 0});
    auto completed = s3admin::completeMultipartUpload(ctx, *client, bucket, key, rec.uploadId, all);
    if (!completed) {
      st = ctx.cancelled() ? Status(cancelledError())
                           : Status(s3admin::awsErr("S3", completed.error()));
    } else {
      ::unlink(u.c_str());
      if (run.log) {
        std::lock_guard lock(run.log->mu);
        run.log->uploads.erase(u);
      }
    }
  }
  EngineStats::end(run.group, flight, st.ok(), !ctx.cancelled());
  return st;
}

// Keeps the count within S3's limit of 10,000 parts. For 200,000,000,000 bytes per is 20,000,000,
// rounded up to 20 MiB (20,971,520), which makes 9537 parts.
int64_t uploadPartSize(int64_t size) {
  int64_t per = (size + 9999) / 10000;
  if (per <= 16 * kMiB) return 16 * kMiB;
  return (per + kMiB - 1) / kMiB * kMiB;
}

// Rounds up: 100 MiB in 16 MiB parts gives 7. An empty file still gets one part, of length 0.
int partCount(int64_t size, int64_t partSize) {
  if (partSize <= 0) return 1;
  int64_t n = (size + partSize - 1) / partSize;
  return static_cast<int>(std::max<int64_t>(n, 1));
}

// Numbers start at 1. For 100 MiB in 16 MiB parts, part 7 starts at 96 MiB and is 4 MiB long; a
// number past the end gives 0.
int64_t partLen(int64_t size, int64_t partSize, int number) {
  int64_t start = (number - 1) * partSize;
  return std::max<int64_t>(0, std::min(partSize, size - start));
}

std::string mtimeText(int64_t ns) {
  bool neg = ns < 0;
  // Adding 1 before negating avoids overflow for the smallest int64_t, which has no positive
  // counterpart.
  uint64_t a = neg ? static_cast<uint64_t>(-(ns + 1)) + 1 : static_cast<uint64_t>(ns);
  std::string out = (neg ? "-" : "") + std::to_string(a / 1000000000);
  uint64_t frac = a % 1000000000;
  if (frac) {
    char buf[16];
    // Padding to nine digits keeps the place value: 50,000,000 ns becomes "050000000" and then
    // ".05", not ".5".
    std::snprintf(buf, sizeof buf, "%09llu", static_cast<unsigned long long>(frac));
    std::string f = buf;
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out;
}

std::string contentTypeOf(const std::string& key) {
  static const std::map<std::string, std::string> types = {
      {"txt", "text/plain; charset=utf-8"},
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"csv", "text/csv; charset=utf-8"},
      {"json", "application/json"},
      {"xml", "text/xml; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"pdf", "application/pdf"},
      {"zip", "application/zip"},
      {"gz", "application/gzip"},
      {"tar", "application/x-tar"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"mp4", "video/mp4"},
      {"mov", "video/quicktime"},
      {"mkv", "video/x-matroska"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"iso", "application/x-iso9660-image"},
      {"dmg", "application/x-apple-diskimage"}};
  // Looks at the last path segment only, so the dot in "a.d/noext" isn't taken for an extension.
  std::string last = key.substr(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1);
  auto dot = last.rfind('.');
  if (dot == std::string::npos) return "application/octet-stream";
  std::string ext = last.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

}  // namespace vfs::engine
