/*
 * Turns a password into the text that rclone.conf stores, and back. obscure draws a random IV,
 * encrypts the clear text with it and encodes IV and ciphertext as one string. reveal decodes that
 * string, splits off the IV and runs the same cipher step again. The two directions share nothing
 * but crypt and the fixed key, and a step that fails ends the call with its error.
 */
#include "rcfg/obscure.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <vector>

namespace vfs::rcfg {

namespace {

const unsigned char kKey[32] = {
    0x9c, 0x93, 0x5b, 0x48, 0x73, 0x0a, 0x55, 0x4d, 0x6b, 0xfd, 0x7c, 0x63, 0xc8, 0x86, 0xa9, 0x2b,
    0xd3, 0x90, 0x19, 0x8e, 0xb8, 0x12, 0x8a, 0xfb, 0xf4, 0xde, 0x16, 0x2b, 0x8b, 0x95, 0xf6, 0x38,
};
constexpr size_t kIV = 16;

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url(const std::vector<unsigned char>& in) {
  std::string out;
  size_t i = 0;
  // Three bytes form 24 bits, cut into four 6-bit digits from the top: 00 00 01 becomes "AAAB".
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  size_t rest = in.size() - i;
  // A single last byte is filled up with zero bits to two digits: FF becomes "_w". Two last bytes
  // become three digits in the same way.
  if (rest == 1) {
    unsigned v = in[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (rest == 2) {
    unsigned v = (in[i] << 16) | (in[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

Result<std::vector<unsigned char>> unbase64url(const std::string& in) {
  std::vector<unsigned char> out;
  unsigned v = 0;
  int bits = 0;
  for (char c : in) {
    int d;
    if (c >= 'A' && c <= 'Z')
      d = c - 'A';
    else if (c >= 'a' && c <= 'z')
      d = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      d = c - '0' + 52;
    else if (c == '-')
      d = 62;
    else if (c == '_')
      d = 63;
    else
      return err(
          "base64 decode failed when revealing password - is it obscured?: illegal base64 data");
    // Old bits simply shift out at the top of v; only the lowest `bits` bits still count.
    v = (v << 6) | static_cast<unsigned>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((v >> bits) & 0xFF));
    }
  }
  // One digit beyond a multiple of four leaves 6 bits, too few for a byte. The 2 or 4 bits left by
  // other lengths are the encoder's zero fill and are dropped.
  if (bits >= 6)
    return err(
        "base64 decode failed when revealing password - is it obscured?: illegal base64 data");
  return out;
}

// CTR mode is its own inverse.
Result<std::vector<unsigned char>> crypt(const unsigned char* iv, const unsigned char* in,
                                         size_t n) {
  std::vector<unsigned char> out(n + 16);
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  if (!c) return err("obscure: no cipher context");
  int len = 0, total = 0;
  bool ok = EVP_EncryptInit_ex(c, EVP_aes_256_ctr(), nullptr, kKey, iv) == 1 &&
            EVP_EncryptUpdate(c, out.data(), &len, in, static_cast<int>(n)) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(c, out.data() + total, &len) == 1;
  total += len;
  EVP_CIPHER_CTX_free(c);
  if (!ok) return err("obscure: cipher failed");
  out.resize(static_cast<size_t>(total));
  return out;
}

}  // namespace

Result<std::string> obscure(const std::string& clear) {
  std::vector<unsigned char> buf(kIV);
  if (RAND_bytes(buf.data(), static_cast<int>(kIV)) != 1) return err("failed to read iv");
  auto body = crypt(buf.data(), reinterpret_cast<const unsigned char*>(clear.data()), clear.size());
  if (!body) return body.error();
  buf.insert(buf.end(), body->begin(), body->end());
  return base64url(buf);
}

Result<std::string> reveal(const std::string& obscured) {
  auto raw = unbase64url(obscured);
  if (!raw) return raw.error();
  // Exactly 16 bytes pass and reveal an empty password, which obscure writes as 22 characters.
  if (raw->size() < kIV) return err("input too short when revealing password - is it obscured?");
  auto clear = crypt(raw->data(), raw->data() + kIV, raw->size() - kIV);
  if (!clear) return clear.error();
  return std::string(clear->begin(), clear->end());
}

}  // namespace vfs::rcfg
