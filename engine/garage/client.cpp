/*
 * Turns an admin call, given by endpoint name, into one HTTP request and its reply into one line
 * of JSON or a Failure. dial splits the address list and builds Clients through create; callRaw
 * then checks the name against a fixed table, sends the request and sorts the outcome.
 * Caller::call parses that text, so single and multi-node callers share it. A Failure with an HTTP
 * status ends the failover in Nodes, while status 0 lets it go on to the next node unless the
 * context is cancelled. The time limit is shared by the whole process.
 */
#include "garage/client.h"

#include <atomic>
#include <curl/curl.h>

#include "base/jsonread.h"
#include "base/strings.h"
#include "library/http.h"

namespace vfs::garage {

namespace {

// Allow list and method choice in one: callRaw refuses a name that is missing here. Keys are
// case-sensitive, and the map's order is what gives allowedEndpoints its byte order.
const std::map<std::string, std::string>& table() {
  static const std::map<std::string, std::string> t = {
      {"GetClusterHealth", "GET"},   {"GetClusterStatus", "GET"},
      {"GetClusterLayout", "GET"},   {"GetClusterStatistics", "GET"},
      {"ListBuckets", "GET"},        {"GetBucketInfo", "GET"},
      {"CreateBucket", "POST"},      {"UpdateBucket", "POST"},
      {"DeleteBucket", "POST"},      {"AddBucketAlias", "POST"},
      {"RemoveBucketAlias", "POST"}, {"CleanupIncompleteUploads", "POST"},
      {"ListKeys", "GET"},           {"GetKeyInfo", "GET"},
      {"CreateKey", "POST"},         {"UpdateKey", "POST"},
      {"DeleteKey", "POST"},         {"AllowBucketKey", "POST"},
      {"DenyBucketKey", "POST"},
  };
  return t;
}

// Atomic, so that the limit can change while other threads send. A request reads it once during
// set-up, so a change doesn't reach one already running.
std::atomic<long> timeoutMs{30000};

struct Body {
  std::string data;
  bool tooLarge = false;
};

// libcurl may call this many times per answer. The check comes before the append, so data never
// grows past kMaxAnswer: exactly 33554432 bytes pass, one more is refused.
size_t collect(char* data, size_t size, size_t n, void* out) {
  auto* b = static_cast<Body*>(out);
  size_t len = size * n;
  if (b->data.size() + len > kMaxAnswer) {
    b->tooLarge = true;
    return 0;  // ends the transfer
  }
  b->data.append(data, len);
  return len;
}

std::string escape(CURL* h, const std::string& s) {
  // libcurl allocates the result, so it must go back through curl_free, which accepts null.
  char* e = curl_easy_escape(h, s.c_str(), static_cast<int>(s.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}

// Status stays 0, so answered() is false and Nodes tries the next address.
Failure transport(const std::string& why) { return Failure{"garage admin: " + why}; }

}  // namespace

std::optional<std::string> methodOf(const std::string& endpoint) {
  auto it = table().find(endpoint);
  if (it == table().end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> allowedEndpoints() {
  std::vector<std::string> out;
  for (const auto& [name, method] : table()) out.push_back(name);
  return out;
}

void setRequestTimeout(std::chrono::milliseconds limit) {
  timeoutMs = static_cast<long>(limit.count());
}

Result<std::unique_ptr<Client>> create(const std::string& address, const std::string& token) {
  std::string a = trim(address), t = trim(token);
  if (a.empty()) return err("no Garage admin address");
  if (t.empty()) return err("no Garage admin token");
  auto c = std::unique_ptr<Client>(new Client());
  c->m_token = t;
  // This test must come first: a socket path has no "://" either and would otherwise be taken for
  // a host. The host in the base URL isn't looked up, as the connection goes to the socket.
  if (a[0] == '/') {
    c->m_socket = a;
    c->m_base = "http://garage";
  } else if (a.find("://") == std::string::npos) {
    c->m_base = "http://" + a;
  } else {
    while (!a.empty() && a.back() == '/') a.pop_back();
    c->m_base = a;
  }
  return c;
}

std::optional<std::string> compactJson(const std::string& text) {
  // Checking first lets the loop rely on paired quotes. The text is copied, not parsed and written
  // again, so a number such as 1.50 keeps its spelling.
  if (!Json::accept(text)) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      out += c;
      // An escaped quote must not end the string. In "\\" the second backslash clears the flag, so
      // a quote after it does close.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
      out += c;
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      out += c;
    }
  }
  return out;
}

Answer Caller::call(const Context& ctx, const std::string& endpoint, const Query& query,
                    const Json& body) {
  auto raw = callRaw(ctx, endpoint, query, body);
  if (!raw) return raw.error();
  auto parsed = parseJson(*raw);
  if (!parsed) return Failure{"garage admin: " + parsed.error().message};
  return std::move(*parsed);
}

RawAnswer Client::callRaw(const Context& ctx, const std::string& endpoint, const Query& query,
                          const Json& body) {
  auto method = methodOf(endpoint);
  if (!method) return Failure{"garage: " + endpoint + " isn't an allowed admin call"};
  if (ctx.cancelled()) return Failure{"cancelled", true};

  // From here on every return must dispose of h: cleanup after a failed transfer, giveHandle once
  // an HTTP answer is complete.
  CURL* h = library::takeHandle();
  if (!h) return transport("cannot create an HTTP handle");
  std::string url = m_base + "/v2/" + endpoint;
  // {"id", {"a", "b"}} becomes "id=a&id=b"; a key with an empty list adds nothing.
  std::string q;
  for (const auto& [key, values] : query)
    for (const auto& v : values) q += (q.empty() ? "" : "&") + escape(h, key) + "=" + escape(h, v);
  if (!q.empty()) url += "?" + q;

  std::string auth = "Authorization: Bearer " + m_token;
  curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
  std::string payload;
  bool post = *method == "POST";
  if (post && !body.is_null()) {
    payload = dumpCompact(body);
    headers = curl_slist_append(headers, "Content-Type: application/json");
  }
  Body answer;
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  if (!m_socket.empty()) curl_easy_setopt(h, CURLOPT_UNIX_SOCKET_PATH, m_socket.c_str());
  if (post) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so payload must live until the transfer ends.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs.load());
  // Keeps libcurl from using signals for its timeouts, which doesn't suit a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");

  library::Performed done = library::performAbortable(ctx, h);
  curl_slist_free_all(headers);
  if (done.aborted) {
    curl_easy_cleanup(h);
    return Failure{"cancelled", true};
  }
  // Must precede the check of done.code: collect's refusal also ends as a libcurl write error,
  // whose text would hide the cause.
  if (answer.tooLarge) {
    curl_easy_cleanup(h);
    return transport("the answer is larger than 32 MiB");
  }
  if (done.code != CURLE_OK) {
    std::string why = errbuf[0] ? errbuf : curl_easy_strerror(done.code);
    curl_easy_cleanup(h);
    return transport(why);
  }
  long status = 0;
  char* type = nullptr;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
  // The string behind type belongs to the handle, so it is copied before the handle is given away.
  std::string contentType = type ? type : "";
  library::giveHandle(h);

  if (status < 300) {
    if (trim(answer.data).empty()) return std::string("null");
    if (auto text = compactJson(answer.data)) return std::move(*text);
    // Status stays 0 here although HTTP worked, so Nodes goes on to the next address.
    return Failure{
        m_base + " isn't Garage's admin API: it answered with a web page (HTTP " +
        std::to_string(status) + ", " + (contentType.empty() ? "not JSON" : contentType) +
        "). Use the admin API's own address (admin.api_bind_addr in garage.toml, port 3903 by "
        "default), not a web UI such as garage-webui"};
  }
  Failure f;
  f.status = static_cast<int>(status);
  std::string message;
  if (auto parsed = parseJson(answer.data); parsed && parsed->is_object()) {
    f.code = jsonText(*parsed, "code");
    message = jsonText(*parsed, "message");
  }
  // {"code":"InvalidRequest"} has no message, so the whole body is shown; an empty 502 gives
  // "garage: HTTP 502".
  if (message.empty()) message = trim(answer.data);
  f.message = message.empty() ? "garage: HTTP " + std::to_string(status) : "garage: " + message;
  return f;
}

RawAnswer Nodes::callRaw(const Context& ctx, const std::string& endpoint, const Query& query,
                         const Json& body) {
  // Checked before the loop, since the refusal has status 0 and would otherwise be repeated for
  // each node.
  if (!methodOf(endpoint)) return Failure{"garage: " + endpoint + " isn't an allowed admin call"};
  RawAnswer last = Failure{"no Garage admin address"};
  for (auto& node : m_nodes) {
    last = node->callRaw(ctx, endpoint, query, body);
    if (last.ok() || last.error().answered()) return last;
    if (ctx.cancelled()) return last;
  }
  return last;
}

Result<std::unique_ptr<Caller>> dial(const std::string& addresses, const std::string& token) {
  std::vector<std::string> pieces;
  std::string cur;
  // The added comma flushes the last piece; empty pieces, as between a comma and a blank, are
  // dropped.
  for (char c : addresses + ",") {
    if (c == ',' || c == ' ' || c == '\t' || c == '\n') {
      if (!cur.empty()) pieces.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (pieces.size() < 2) {
    auto c = create(addresses, token);
    if (!c) return c.error();
    return std::unique_ptr<Caller>(std::move(*c));
  }
  std::vector<std::unique_ptr<Client>> nodes;
  for (const auto& p : pieces) {
    auto c = create(p, token);
    // One unusable piece fails the whole dial; nothing has been sent yet.
    if (!c) return c.error();
    nodes.push_back(std::move(*c));
  }
  return std::unique_ptr<Caller>(new Nodes(std::move(nodes)));
}

}  // namespace vfs::garage
