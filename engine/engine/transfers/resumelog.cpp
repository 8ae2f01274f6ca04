/*
 * Hashes a key with SHA-1 to name its record file, so keys with slashes or great length still give
 * one flat name of fixed length.
 */
#include "engine/transfers/resumelog.h"

#include <openssl/evp.h>

#include "base/strings.h"
#include "paths/paths.h"

namespace vfs::engine {

namespace {

std::string sha1Hex(const std::string& s) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), md, &n, EVP_sha1(), nullptr);
  return hexLower(md, n);
}

}  // namespace

std::string recordFile(const std::string& folder, const std::string& key) {
  return paths::join(folder, sha1Hex(key) + ".json");
}

}  // namespace vfs::engine
