/*
 * Sends requests to the Cloudflare API through curl and turns the JSON envelopes that come back
 * into values or "cloudflare: ..." errors. Requests pass through cfCall, which checks the path and
 * the jurisdiction, encodes the body, lets send do the transfer and then unwraps the envelope. The
 * token checks and bucket calls go through cfDo, which keeps only the cursor, while cfPagedList
 * calls cfCall directly and counts pages itself. The checks have to run before send, which puts
 * path and jurisdiction into the request unchanged. The base address and the time limit are looked
 * up again for each request.
 */
#include "engine/providers/cloudflare.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>

#include "base/env.h"
#include "base/jsonread.h"
#include "base/strings.h"
#include "base/timefmt.h"
#include "library/http.h"
#include "s3admin/sigv4.h"
#include "store/connections.h"

namespace vfs::engine {

namespace {

const char* kDefaultBase = "https://api.cloudflare.com/client/v4";

// The most one answer may hold: far above any page the API sends (tokens, domains, buckets).
constexpr size_t kMaxAnswer = 16u << 20;

struct Answer {
  long status = 0;
  std::string body;
};

// Does one transfer and returns status and body whatever the HTTP status is; judging the answer is
// left to cfCall. The handle goes back through giveHandle only after a completed transfer, and the
// failure paths destroy it instead.
Result<Answer> send(const Context& ctx, const CfRequest& r, const std::string& url,
                    const std::string* body) {
  const std::string& method = r.method;
  if (ctx.cancelled()) return cancelledError();
  CURL* h = library::takeHandle();
  if (!h) return err("cloudflare: cannot create an HTTP handle");
  Answer a;
  // Both sinks must outlive the transfer, since curl gets their addresses. The header sink has no
  // target string, so headers are only counted against their limit.
  library::CappedSink answerBytes{&a.body, kMaxAnswer}, headerBytes{nullptr, library::kMaxHeaders};
  std::string auth = "Authorization: Bearer " + trim(r.token);
  curl_slist* headers = curl_slist_append(nullptr, auth.c_str());
  headers = curl_slist_append(headers, "Accept: application/json");
  if (body) headers = curl_slist_append(headers, "Content-Type: application/json");
  // The label comes from the endpoint's host name: letters only, so nothing can end the header.
  std::string jurisdiction = "cf-r2-jurisdiction: " + r.jurisdiction;
  if (!r.jurisdiction.empty()) headers = curl_slist_append(headers, jurisdiction.c_str());
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (body) {
    // curl keeps this pointer without copying the text, so the caller's string must stay alive and
    // unchanged until the transfer ends. The explicit size also keeps curl from measuring the body
    // by its terminator.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  } else if (method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, library::collectCapped);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answerBytes);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, library::collectCapped);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &headerBytes);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(cloudflareTimeoutSeconds()));
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Stops curl from resolving dot segments itself, so the address sent is the one cfCall checked.
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);

  library::Performed done = library::performAbortable(ctx, h);
  curl_slist_free_all(headers);
  // The header list held the token: wipe the copy we made.
  std::fill(auth.begin(), auth.end(), '\0');
  // The order of these tests picks the message: a cancelled call reports as cancelled whatever
  // code curl gave, and an answer over its limit is named as such rather than by curl's general
  // text.
  if (done.aborted) {
    curl_easy_cleanup(h);
    return cancelledError();
  }
  if (answerBytes.tooLarge || headerBytes.tooLarge) {
    curl_easy_cleanup(h);
    return err(std::string("cloudflare: ") + library::kAnswerTooLarge);
  }
  if (done.code != CURLE_OK) {
    curl_easy_cleanup(h);
    if (done.code == CURLE_OPERATION_TIMEDOUT)
      return err("cloudflare: no answer within " + std::to_string(cloudflareTimeoutSeconds()) +
                 " s");
    return err(std::string("cloudflare: ") + curl_easy_strerror(done.code));
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &a.status);
  library::giveHandle(h);
  return a;
}

}  // namespace

std::string cloudflareBase() {
  const char* v = std::getenv("VANTRELFS_CLOUDFLARE_API");
  std::string base = v && *v ? trim(v) : kDefaultBase;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

int cloudflareTimeoutSeconds() { return secondsFromEnv("VANTRELFS_CLOUDFLARE_TIMEOUT", 20); }

// A slash inside a name is encoded, so the name stays one segment. Dots pass through unchanged,
// which is why cfCall tests for dot segments separately.
std::string cfEscape(const std::string& segment) { return s3admin::uriEncode(segment); }

namespace {

// Whether a path holds a "." or ".." segment, which HTTP would resolve into another address.
bool hasDotSegment(const std::string& pathQuery) {
  // Only the path counts, so dots in a query value are fine. Without a '?', find returns npos and
  // substr keeps the whole string.
  std::string path = pathQuery.substr(0, pathQuery.find('?'));
  // The bound is <= so that the text after the last slash is tested too: "/a/.." yields "", "a"
  // and "..", and the last one matches.
  for (size_t start = 0; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string seg = path.substr(start, slash - start);
    if (seg == "." || seg == "..") return true;
    start = slash + 1;
  }
  return false;
}

}  // namespace

Result<Json> cfCall(const Context& ctx, const CfRequest& request, Json* out) {
  // Names (buckets, domains, ids) go into paths as given: "." and ".." would reach another address.
  if (hasDotSegment(request.pathQuery)) return err("cloudflare: a name can't be \".\" or \"..\"");
  // Admits letters, digits and hyphens only, because send copies the value into a header line,
  // where a line break would start another header. An empty value passes and sends no header.
  for (char c : request.jurisdiction)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
      return err("cloudflare: " + store::quote(request.jurisdiction) + " isn't an R2 jurisdiction");
  // Declared out here because send hands curl a pointer into it.
  std::string encoded;
  if (request.body) encoded = dumpCompact(*request.body);
  auto answer =
      send(ctx, request, cloudflareBase() + request.pathQuery, request.body ? &encoded : nullptr);
  if (!answer) return answer.error();
  const std::string status = "HTTP " + std::to_string(answer->status);
  auto parsed = parseJson(answer->body);
  // A body that isn't a JSON object, such as a gateway's HTML page, leaves only the HTTP status to
  // report.
  if (!parsed || !parsed->is_object()) return err("cloudflare: " + status);
  const Json& env = *parsed;
  auto success = env.find("success");
  // A "success" of another type, say the string "true", fails with the status alone. A missing or
  // null one falls to the next test, which also fails but can quote the errors list.
  if (success != env.end() && !success->is_boolean() && !success->is_null())
    return err("cloudflare: " + status);
  // The envelope's flag decides, not the HTTP status. Messages are joined in order, so "a" and "b"
  // read "a; b"; entries without a message are skipped, and with none left the status stands in.
  if (success == env.end() || !success->is_boolean() || !success->get<bool>()) {
    std::string messages;
    if (auto errors = env.find("errors"); errors != env.end() && errors->is_array()) {
      for (const auto& e : *errors) {
        std::string m = jsonText(e, "message");
        if (m.empty()) continue;
        if (!messages.empty()) messages += "; ";
        messages += m;
      }
    }
    return err("cloudflare: " + (messages.empty() ? status : messages));
  }
  // Written only on success, so after a failure the caller's value is untouched. An answer without
  // "result" sets it to null.
  if (out) {
    auto result = env.find("result");
    *out = result == env.end() ? Json() : *result;
  }
  auto info = env.find("result_info");
  return info == env.end() ? Json() : *info;
}

Result<std::string> cfDo(const Context& ctx, const std::string& method, const std::string& token,
                         const std::string& pathQuery, const Json* body, Json* out,
                         const std::string& jurisdiction) {
  auto info = cfCall(ctx, CfRequest{method, token, pathQuery, body, jurisdiction}, out);
  if (!info) return info.error();
  return jsonText(*info, "cursor");
}

// The path must not carry a query of its own, as one is appended here. A failure on a later page
// discards the items already gathered.
Result<std::vector<Json>> cfPagedList(const Context& ctx, const std::string& token,
                                      const std::string& path, int perPage) {
  std::vector<Json> items;
  for (int page = 1; page <= 200; page++) {
    Json result;
    std::string query = "?page=" + std::to_string(page) + "&per_page=" + std::to_string(perPage);
    auto info = cfCall(ctx, CfRequest{"GET", token, path + query, nullptr, ""}, &result);
    if (!info) return info.error();
    if (!result.is_array() || result.empty()) break;
    // Moving the items out leaves the array's length as it was, so result.size() below still
    // counts this page.
    for (auto& item : result) items.push_back(std::move(item));
    // The total decides; without one, a short page is the last.
    long long total = jsonInt(*info, "total_count", -1);
    // With perPage 50 and a total of 120, the sums 50, 100 and 120 stop after page 3. Without a
    // total, the third page's 20 items stop it; a list of exactly 100 would take one more, empty
    // page.
    if (total >= 0 ? static_cast<long long>(items.size()) >= total
                   : static_cast<long long>(result.size()) < perPage)
      break;
  }
  return items;
}

Result<std::string> cfTokenID(const Context& ctx, const std::string& account,
                              const std::string& token) {
  Json result;
  auto verified = cfDo(ctx, "GET", token, "/user/tokens/verify", nullptr, &result);
  // The second address is tried after any failure but a cancellation, and its outcome replaces the
  // first one, so the error reported is the account address's.
  if (!verified && !verified.error().cancelled && !account.empty())
    verified = cfDo(ctx, "GET", token, "/accounts/" + cfEscape(account) + "/tokens/verify", nullptr,
                    &result);
  if (!verified) {
    if (verified.error().cancelled) return verified.error();
    return verified.error().wrap("verify API token");
  }
  std::string status = jsonText(result, "status");
  // A missing status is let through; only a stated one other than "active" is refused.
  if (!status.empty() && status != "active") return err("the API token is " + status);
  std::string id = jsonText(result, "id");
  if (id.empty()) return err("cloudflare didn't return the token's id");
  return id;
}

// Trims as send does, so the hashed text is the same token that goes out as the bearer.
std::string r2Secret(const std::string& token) { return s3admin::sha256Hex(trim(token)); }

Result<std::vector<Entry>> cfBuckets(const Context& ctx, const std::string& account,
                                     const std::string& token, const std::string& jurisdiction) {
  std::vector<Entry> entries;
  std::string cursor;
  for (int page = 0; page < 100; page++) {
    std::string query =
        cursor.empty() ? "per_page=1000" : "cursor=" + cfEscape(cursor) + "&per_page=1000";
    Json result;
    auto next = cfDo(ctx, "GET", token, "/accounts/" + cfEscape(account) + "/r2/buckets?" + query,
                     nullptr, &result, jurisdiction);
    if (!next) return next.error();
    // A null list counts as empty, while a missing one is an error, so an unexpected answer isn't
    // taken for an account without buckets.
    if (!result.is_object() || !result.contains("buckets") ||
        !(result["buckets"].is_array() || result["buckets"].is_null()))
      return err("cloudflare: the bucket list isn't readable");
    const Json& buckets = result["buckets"];
    size_t before = entries.size();
    if (buckets.is_array()) {
      for (const auto& b : buckets) {
        std::string name = jsonText(b, "name");
        if (name.empty()) continue;
        Entry e;
        e.name = name;
        e.path = name;
        e.isDir = true;
        e.isBucket = true;
        e.size = -1;
        // A date that doesn't parse leaves modTime unset and the bucket still listed.
        if (auto t = parseRFC3339(jsonText(b, "creation_date"))) e.modTime = formatUTC(*t);
        entries.push_back(std::move(e));
      }
    }
    // A page that adds no entry ends the listing even if it brings a cursor, so empty pages can't
    // keep the loop going.
    if (next->empty() || entries.size() == before) break;
    cursor = *next;
  }
  return entries;
}

Status r2CreateBucket(const Context& ctx, const std::string& account, const std::string& token,
                      const std::string& name, const std::string& jurisdiction) {
  // The name travels in the JSON body and needs no escaping, unlike the account, which becomes
  // part of the path.
  Json body = {{"name", name}};
  auto r = cfDo(ctx, "POST", token, "/accounts/" + cfEscape(account) + "/r2/buckets", &body,
                nullptr, jurisdiction);
  if (!r) return r.error();
  return Status::success();
}

}  // namespace vfs::engine
