/*
 * Turns a configuration section into a client and sends its S3 requests through libcurl.
 * configFromSection collects the settings, Client::open checks the endpoint and CA file once, and
 * the client then keeps the parsed pieces for every request. send() hands each request to
 * sendOnce(), which checks the headers, builds the address with target(), signs, transfers and
 * sorts the answer into a Response or a Failure. The region is passed along as an argument because
 * it decides both the AWS host and the signature, so a retry for another region has to go through
 * all those steps again.
 */
#include "s3admin/client.h"

#include "base/env.h"
#include "base/strings.h"
#include "library/http.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "store/connections.h"

namespace vfs::s3admin {

namespace {

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 may be, hence the cast
  // to unsigned char here and in iequals.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  // getenv returns null for an unset variable. Turning that into empty text makes unset and empty
  // the same to the callers.
  return v ? v : "";
}

// A bucket name that can lead a host name (no dots over TLS: the wildcard certificate wouldn't
// match).
bool hostCompatible(const std::string& bucket, bool tls) {
  // A host name label holds at most 63 characters. A name that fails here, such as "My_Bucket" or,
  // over TLS, "a.b", makes target() put the bucket in the path instead.
  if (bucket.size() < 3 || bucket.size() > 63) return false;
  for (char c : bucket) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || (c == '.' && !tls);
    if (!ok) return false;
  }
  if (bucket.front() == '-' || bucket.front() == '.' || bucket.back() == '-' ||
      bucket.back() == '.')
    return false;
  return bucket.find("..") == std::string::npos;
}

bool isIPHost(const std::string& host) {
  // A bracket starts an IPv6 literal. For the rest the port is cut off at the last colon, and what
  // remains counts as an address if it holds only digits and dots. A bucket can't be put in front
  // of an address as a subdomain.
  if (!host.empty() && host.front() == '[') return true;
  std::string h =
      host.substr(0, host.rfind(':') == std::string::npos ? host.size() : host.rfind(':'));
  if (h.empty()) return false;
  for (char c : h)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return false;
  return true;
}

// Reason phrases for answers that come without an <Error> body (HEAD requests above all).
void codeFromStatus(long status, Failure& f) {
  struct Entry {
    long status;
    const char* code;
    const char* message;
  };
  static const Entry table[] = {
      {301, "PermanentRedirect", "Moved Permanently"},
      {307, "TemporaryRedirect", "Temporary Redirect"},
      {400, "BadRequest", "Bad Request"},
      {403, "AccessDenied", "Access Denied"},
      {404, "NotFound", "Not Found"},
      {405, "MethodNotAllowed", "Method Not Allowed"},
      {409, "Conflict", "Conflict"},
      {412, "PreconditionFailed", "Precondition Failed"},
      {500, "InternalError", "Internal Server Error"},
      {501, "NotImplemented", "Not Implemented"},
      {503, "ServiceUnavailable", "Service Unavailable"},
  };
  for (const auto& e : table) {
    if (e.status == status) {
      f.code = e.code;
      f.message = e.message;
      return;
    }
  }
  // A status outside the table still gets a usable code: 429 becomes "HTTP429" with the message
  // "status 429".
  f.code = "HTTP" + std::to_string(status);
  f.message = "status " + std::to_string(status);
}

// Outside input never reaches the request line or other headers: names must be HTTP tokens and
// values free of line breaks and other control characters.
std::string headerProblem(const std::string& name, const std::string& value) {
  // The result is empty for a header that can be sent, otherwise the end of the sentence that
  // sendOnce() starts with "can't be sent: ". A line break in a value would end the header and
  // begin another one. A tab is allowed in values but not in names.
  static const std::string separators = "()<>@,;:\\\"/[]?={} \t";
  if (name.empty()) return "an empty name";
  if (iequals(name, "x-amz-meta-")) return "an empty metadata key";
  for (unsigned char c : name)
    if (c <= 32 || c >= 127 || separators.find(static_cast<char>(c)) != std::string::npos)
      return "its name holds a character headers can't carry";
  for (unsigned char c : value)
    if ((c < 32 && c != '\t') || c == 127)
      return "its value holds a line break or control character";
  return "";
}

// What collectHeader fills through curl's user pointer: the parsed headers, and a sink that
// applies the size limit to the raw header lines.
struct HeaderSink {
  Pairs* headers;
  library::CappedSink bytes;
};

// curl calls this once for each header line. Returning anything but size * n stops the transfer,
// which is how oversized headers end it.
size_t collectHeader(char* data, size_t size, size_t n, void* out) {
  auto* sink = static_cast<HeaderSink*>(out);
  if (library::collectCapped(data, size, n, &sink->bytes) != size * n) return 0;
  auto* headers = sink->headers;
  std::string line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();  // a new answer (after an interim one) starts over
    return size * n;
  }
  // The line is split at its first colon, so a value may hold colons itself. The blank line that
  // ends the headers has none and is skipped.
  size_t colon = line.find(':');
  if (colon != std::string::npos)
    headers->emplace_back(lower(trimLine(line.substr(0, colon))), trimLine(line.substr(colon + 1)));
  return size * n;
}

Result<std::string> readCA(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return err("CA certificate: open " + path + ": " + std::strerror(errno));
  std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  int count = 0;
  // The certificates are parsed only to be counted, and each is freed at once. The caller gets the
  // file's text, which curl reads again for itself.
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_free(cert);
    count++;
  }
  BIO_free(bio);
  if (count == 0) return err("CA certificate " + path + " has no certificates");
  return pem;
}

}  // namespace

std::string Response::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (iequals(k, name)) return v;
  return "";
}

Credentials defaultCredentials() {
  Credentials c;
  c.accessKeyId = envValue("AWS_ACCESS_KEY_ID");
  if (c.accessKeyId.empty()) c.accessKeyId = envValue("AWS_ACCESS_KEY");
  c.secretAccessKey = envValue("AWS_SECRET_ACCESS_KEY");
  if (c.secretAccessKey.empty()) c.secretAccessKey = envValue("AWS_SECRET_KEY");
  // The environment counts only when it has both the key and the secret. With one of them missing,
  // the credentials file is used and the half that was found is dropped, so the two sources never
  // mix.
  if (!c.accessKeyId.empty() && !c.secretAccessKey.empty()) {
    c.sessionToken = envValue("AWS_SESSION_TOKEN");
    return c;
  }
  std::string file = envValue("AWS_SHARED_CREDENTIALS_FILE");
  if (file.empty()) {
    std::string home = envValue("HOME");
    if (home.empty()) return {};
    file = home + "/.aws/credentials";
  }
  std::string profile = envValue("AWS_PROFILE");
  if (profile.empty()) profile = envValue("AWS_DEFAULT_PROFILE");
  if (profile.empty()) profile = "default";
  std::ifstream in(file);
  Credentials found;
  std::string line, section;
  while (std::getline(in, line)) {
    line = trimLine(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = trimLine(line.substr(1, line.size() - 2));
      continue;
    }
    // Lines before the first section header are skipped here as well, since section is still empty
    // then and profile can't be.
    if (section != profile) continue;
    // Splitting at the first "=" keeps any later ones in the value, where a secret or token may
    // hold them.
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = lower(trimLine(line.substr(0, eq)));
    std::string v = trimLine(line.substr(eq + 1));
    if (k == "aws_access_key_id") found.accessKeyId = v;
    if (k == "aws_secret_access_key") found.secretAccessKey = v;
    if (k == "aws_session_token") found.sessionToken = v;
  }
  // Half a pair is useless for signing, so it is treated like a missing file or profile: empty
  // credentials.
  if (found.accessKeyId.empty() || found.secretAccessKey.empty()) return {};
  return found;
}

Result<Config> configFromSection(const SectionGetter& get) {
  auto value = [&](const char* key) { return trimLine(get(key)); };
  std::string type = value("type");
  if (type != "s3")
    return err("this needs an S3 connection (this one is " + store::quote(type) + ")");
  Config c;
  c.region = value("region");
  if (c.region.empty() || c.region == "other-v2-signature") c.region = "us-east-1";
  // With env_auth "true" the section's own keys are ignored, even when the default chain finds
  // nothing.
  if (value("env_auth") == "true") {
    c.credentials = defaultCredentials();
  } else {
    c.credentials = {value("access_key_id"), value("secret_access_key"), value("session_token")};
  }
  c.endpoint = value("endpoint");
  c.pathStyle = value("force_path_style") != "false";
  c.provider = value("provider");
  c.caCertFile = value("override.ca_cert");
  return c;
}

int s3TimeoutSeconds() { return secondsFromEnv("VANTRELFS_S3_TIMEOUT", 120); }

std::string awsEndpointHost(const std::string& region) {
  if (region.empty() || region == "us-east-1") return "s3.amazonaws.com";
  return "s3." + region + ".amazonaws.com";
}

Result<Client> Client::open(Config cfg) {
  Client c;
  c.m_region = cfg.region.empty() ? "us-east-1" : cfg.region;
  if (!cfg.endpoint.empty()) {
    std::string ep = cfg.endpoint;
    // curl needs a scheme to parse the endpoint as intended, so a bare "host:9000" is taken as
    // https.
    if (ep.find("://") == std::string::npos) ep = "https://" + ep;
    CURLU* u = curl_url();
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, ep.c_str(), 0);
    if (rc != CURLUE_OK) {
      curl_url_cleanup(u);
      return err(std::string("endpoint: ") + curl_url_strerror(rc));
    }
    // Copies one piece out of the parsed URL and frees curl's string. A piece that isn't there,
    // such as a port nobody wrote, comes back as empty text.
    auto part = [&](CURLUPart which, unsigned flags) {
      char* p = nullptr;
      std::string out;
      if (curl_url_get(u, which, &p, flags) == CURLUE_OK && p) out = p;
      curl_free(p);
      return out;
    };
    c.m_scheme = lower(part(CURLUPART_SCHEME, 0));
    c.m_host = part(CURLUPART_HOST, 0);
    std::string port = part(CURLUPART_PORT, 0);
    if (!port.empty()) c.m_host += ":" + port;
    // The path is kept decoded because target() appends the unescaped bucket and key and encodes
    // the whole once; keeping it encoded would escape its percent signs again. Trailing slashes go
    // next, so "/s3/" becomes "/s3" and "/" becomes empty.
    c.m_basePath = part(CURLUPART_PATH, CURLU_URLDECODE);
    curl_url_cleanup(u);
    while (!c.m_basePath.empty() && c.m_basePath.back() == '/') c.m_basePath.pop_back();
    if (c.m_host.empty()) return err("endpoint: no host in " + store::quote(cfg.endpoint));
  }
  if (!cfg.caCertFile.empty()) {
    auto pem = readCA(cfg.caCertFile);
    if (!pem.ok()) return pem.error();
    c.m_caPem = std::make_shared<const std::string>(std::move(pem.value()));
  }
  // The move comes last because the checks above still read cfg.
  c.m_cfg = std::move(cfg);
  return c;
}

Result<Client> clientFromSection(const SectionGetter& get) {
  auto cfg = configFromSection(get);
  if (!cfg.ok()) return cfg.error();
  return Client::open(std::move(cfg.value()));
}

Client Client::withRegion(const std::string& region) const {
  // The copy shares the CA text through its shared pointer, so the file isn't read again.
  Client c = *this;
  c.m_region = region.empty() ? "us-east-1" : region;
  c.m_cfg.region = c.m_region;
  return c;
}

Client::Target Client::target(const std::string& bucket, const std::string& key,
                              const std::string& region) const {
  std::string scheme = m_cfg.endpoint.empty() ? "https" : m_scheme;
  std::string host = m_cfg.endpoint.empty() ? awsEndpointHost(region) : m_host;
  // The bucket goes into the host name only if path style is off and the host can take a
  // subdomain. With base path "/s3", bucket "photos" and key "a.txt", path style gives
  // "/s3/photos/a.txt" on the plain host; otherwise the path is "/s3/a.txt" and the host starts
  // with "photos.".
  bool virtualHost = !m_cfg.pathStyle && !bucket.empty() &&
                     hostCompatible(bucket, scheme == "https") && !isIPHost(host) &&
                     host.rfind("localhost", 0) != 0;
  Target t;
  t.host = virtualHost ? bucket + "." + host : host;
  t.path = m_basePath;
  if (!bucket.empty() && !virtualHost) t.path += "/" + bucket;
  if (!key.empty()) t.path += "/" + key;
  if (t.path.empty()) t.path = "/";
  t.url = scheme + "://" + t.host + uriEncode(t.path, true);
  return t;
}

std::string Client::url(const std::string& bucket, const std::string& key,
                        const std::string& region) const {
  return target(bucket, key, region.empty() ? m_region : region).url;
}

Outcome<Response> Client::send(const Context& ctx, const Request& r) const {
  std::string region = r.region.empty() ? m_region : r.region;
  auto first = sendOnce(ctx, r, region);
  // Without a bucket there is no bucket region to follow, so the first answer stands.
  if (first.ok() || r.bucket.empty()) return first;
  const Failure& f = first.error();
  bool moved = f.status == 301 || f.status == 307 || f.status == 400;
  // Repeating the request makes sense only if the answer names a region other than the one just
  // used. The second answer is returned whatever it says, so two servers pointing at each other
  // can't cause a loop.
  if (!moved || f.region.empty() || f.region == region) return first;
  return sendOnce(ctx, r, f.region);
}

Outcome<Response> Client::sendOnce(const Context& ctx, const Request& r,
                                   const std::string& region) const {
  // Checked on every attempt, so a cancellation during the first one also prevents the retry.
  if (ctx.cancelled()) return cancelledFailure();
  for (const auto& [k, v] : r.headers) {
    std::string why = headerProblem(k, v);
    if (!why.empty())
      return transportFailure("header " + store::quote(k) + " can't be sent: " + why);
  }
  Target t = target(r.bucket, r.key, region);
  std::string query = canonicalQuery(r.query);
  std::string url = t.url + (query.empty() ? "" : "?" + query);

  Pairs headers = {{"Host", t.host}};
  // The same hash and date go into the headers and into the signature; if either differed between
  // the two, the server would refuse the request.
  std::string payloadHash = sha256Hex(r.body);
  bool signing = !m_cfg.credentials.anonymous();
  std::string date = amzDate(std::chrono::system_clock::now());
  headers.emplace_back("x-amz-date", date);
  headers.emplace_back("x-amz-content-sha256", payloadHash);
  if (signing && !m_cfg.credentials.sessionToken.empty())
    headers.emplace_back("x-amz-security-token", m_cfg.credentials.sessionToken);
  bool hasContentType = false;
  for (const auto& h : r.headers) {
    headers.push_back(h);
    if (iequals(h.first, "content-type")) hasContentType = true;
  }
  curl_slist* list = nullptr;
  for (const auto& [k, v] : headers) list = curl_slist_append(list, (k + ": " + v).c_str());
  if (signing) {
    // The signature covers the headers collected so far, Host included, and the unescaped path.
    // Anything that changes one of them has to come before this point. The lines added to the list
    // below stay unsigned.
    SignRequest s{r.method,    t.path, r.query, headers,
                  payloadHash, date,   region,  r.service.empty() ? "s3" : r.service};
    list = curl_slist_append(
        list, ("Authorization: " + signV4(s, m_cfg.credentials).authorization).c_str());
  }
  // A name with nothing after the colon tells curl to leave that header out. Without this line
  // curl may announce a larger body with "Expect: 100-continue" and wait for the server's consent.
  list = curl_slist_append(list, "Expect:");
  if (!hasContentType)
    list = curl_slist_append(list, "Content-Type:");  // curl's own form type never goes out

  CURL* h = library::takeHandle();
  if (!h) {
    curl_slist_free_all(list);
    return transportFailure("s3: cannot create a handle");
  }
  Response resp;
  library::CappedSink body{&resp.body, r.maxAnswer};
  HeaderSink headerSink{&resp.headers, {nullptr, library::kMaxHeaders}};
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Without this curl would resolve "/../" and "/./" inside an object key, and the path sent would
  // no longer be the one signed.
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, library::collectCapped);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &headerSink);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(s3TimeoutSeconds()));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A redirect can't simply be followed, since the signature covers the host. It comes back as a
  // Failure, and send() decides whether to sign again for another region.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  if (r.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (r.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    // PUT and POST get a body even when it is empty, so that a length of 0 is sent; other methods
    // get one only if there is something in it. The explicit size lets the body hold zero bytes,
    // and curl reads the caller's memory without copying it.
    if (r.method == "PUT" || r.method == "POST" || !r.body.empty()) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, r.body.empty() ? "" : r.body.data());
    }
  }
  if (m_caPem) {
    // curl doesn't copy the certificate text, which m_caPem keeps alive throughout the transfer.
    // CAPATH is cleared so that curl's default certificate directory adds no further roots.
    curl_blob blob{const_cast<char*>(m_caPem->data()), m_caPem->size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }

  library::Performed done = library::performAbortable(ctx, h);
  bool aborted = done.aborted;
  CURLcode code = done.code;
  // curl uses the header list without copying it, so it can be freed only once the transfer is
  // over.
  curl_slist_free_all(list);
  if (aborted) {
    curl_easy_cleanup(h);  // cut mid-request: its connection can't be reused
    return cancelledFailure();
  }
  // A sink that stops the transfer makes curl report a write error. Testing the flags before code
  // gives the real reason instead.
  if (body.tooLarge || headerSink.bytes.tooLarge) {
    curl_easy_cleanup(h);
    return transportFailure(r.method + " " + t.url + ": " + library::kAnswerTooLarge);
  }
  if (code != CURLE_OK) {
    curl_easy_cleanup(h);
    std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(code);
    if (code == CURLE_OPERATION_TIMEDOUT)
      detail = "no answer within " + std::to_string(s3TimeoutSeconds()) + " s";
    return transportFailure(r.method + " " + t.url + ": " + detail);
  }
  // The status has to be read while the handle is still ours. Only a completed transfer reaches
  // giveHandle; the failures above destroy their handle.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resp.status);
  library::giveHandle(h);

  Failure f;
  f.status = resp.status;
  // Set before the status is judged, because send() takes the region for its retry from the
  // Failure.
  f.region = resp.header("x-amz-bucket-region");
  if (resp.status < 200 || resp.status >= 300) {
    if (!parseErrorBody(resp.body, f)) codeFromStatus(resp.status, f);
    return f;
  }
  // Such a failure keeps its 2xx status, so callers have to go by the Failure itself and not by
  // the number.
  if (r.errorIn200 && parseErrorBody(resp.body, f)) return f;
  return resp;
}

}  // namespace vfs::s3admin
