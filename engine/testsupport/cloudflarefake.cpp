/*
 * Answers Cloudflare API requests from state held in memory, so that tests can set up tokens,
 * buckets, zones and domains and then inspect what a client did to them. The HTTP server passes a
 * request to handle(), which logs it, applies the knobs, parses it and calls route(); that
 * authenticates the bearer and hands over to tokensRoute() or bucketsRoute(), or answers itself.
 * Setup calls, accessors and request handling share one mutex, m_mu, which is not recursive: code
 * under route() runs with it held and must not call the public methods that lock it.
 */
#include "testsupport/cloudflarefake.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>

namespace vfs::test {

namespace {

using Json = FakeCloudflare::Json;

// base() appends this to the server's endpoint and handle() strips it again, so log entries, knob
// routes and path segments all start below it.
const char* kPrefix = "/client/v4";

// In a query '+' stands for a space, in a path it is an ordinary character, hence the flag. A '%'
// with fewer than two characters after it is copied as it stands: "a%4" stays "a%4", while "a%41"
// becomes "aA".
std::string decodeUrl(const std::string& s, bool plusIsSpace) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (s[i] == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits first and decodes afterwards, so an escaped slash stays inside its segment:
// "/accounts/a%2Fb//x" gives "accounts", "a/b", "x". The scan starts at 1 to skip the leading
// slash, and empty segments are dropped, so a trailing slash makes no difference to routing.
std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 1;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) out.push_back(decodeUrl(path.substr(start, slash - start), false));
    start = slash + 1;
  }
  return out;
}

// Splits at '&' and '=' before decoding, so escaped separators stay part of a name or value. A
// name without '=' gets an empty value, and of repeated names the last one wins.
std::map<std::string, std::string> parseQuery(const std::string& q) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start < q.size()) {
    size_t amp = q.find('&', start);
    if (amp == std::string::npos) amp = q.size();
    std::string pair = q.substr(start, amp - start);
    size_t eq = pair.find('=');
    out[decodeUrl(pair.substr(0, eq), true)] =
        eq == std::string::npos ? "" : decodeUrl(pair.substr(eq + 1), true);
    start = amp + 1;
  }
  return out;
}

FakeReply envelope(int status, bool success, const Json& result, const Json& errors,
                   const Json& info = nullptr) {
  Json j = {
      {"success", success}, {"errors", errors}, {"messages", Json::array()}, {"result", result}};
  // The result_info member is left out altogether, not sent as null, when a route has no paging
  // details to give.
  if (!info.is_null()) j["result_info"] = info;
  return FakeReply{status, {{"Content-Type", "application/json"}}, j.dump()};
}

FakeReply ok(const Json& result, const Json& info = nullptr) {
  return envelope(200, true, result, Json::array(), info);
}

// An error carries a null result and an array holding a single code and message. The HTTP status
// and the API's own code are separate: a route can answer 403 with code 9109 or with code 1000.
FakeReply fail(int status, int code, const std::string& message) {
  return envelope(status, false, nullptr, Json::array({{{"code", code}, {"message", message}}}));
}

// Pads with zeros on the left up to the given number of digits: hex(26, 32) is thirty zeros
// followed by "1a". The buffer bounds the result at 63 characters.
std::string hex(int n, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0*x", digits, n);
  return buf;
}

// A fixed time keeps the records made through the API the same from run to run, so tests can
// compare them whole.
std::string nowText() { return "2026-01-02T03:04:05Z"; }

// Where a bucket's domains are kept: its jurisdiction and name.
std::string placeOf(const std::string& bucket, const std::string& jurisdiction) {
  // An empty jurisdiction and "default" must give the same key, because setup calls pass "" while
  // requests arrive here with "default": both lead to "default/photos" for a bucket "photos".
  return (jurisdiction.empty() ? "default" : jurisdiction) + "/" + bucket;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

FakeCloudflare::FakeCloudflare(std::string account) : m_account(std::move(account)) {
  // As the permission group lists answer them: the documented ids, names and scopes.
  const std::string accountScope = "com.cloudflare.api.account",
                    bucketScope = "com.cloudflare.edge.r2.bucket";
  m_groups = {{kStorageRead, "Workers R2 Storage Read", accountScope},
              {kStorageWrite, "Workers R2 Storage Write", accountScope},
              {kItemRead, "Workers R2 Storage Bucket Item Read", bucketScope},
              {kItemWrite, "Workers R2 Storage Bucket Item Write", bucketScope},
              {"c8fed203ed3043cba015a93ad1616f1f", "Zone Read", accountScope + ".zone"}};
  // A late answer may meet a client that gave up: writing to its closed socket must not end the
  // test.
  std::signal(SIGPIPE, SIG_IGN);
  // Created last, since its callback reads the groups and the other state through handle(); a
  // request may come as soon as the server runs.
  m_http = std::make_unique<FakeHttp>([this](const FakeRequest& r) { return handle(r); });
}

FakeCloudflare::~FakeCloudflare() {
  {
    std::lock_guard<std::mutex> lk(m_mu);
    // Set under the mutex so that a delayed request can't test the flag, miss the change and then
    // sleep through the notification.
    m_stopping = true;
  }
  m_stopCv.notify_all();
  // Ends the server while the mutex, the condition variable and the state its handlers use still
  // exist. The lock is released before this, because a handler that is finishing needs it.
  m_http.reset();
}

std::string FakeCloudflare::base() const { return m_http->endpoint() + kPrefix; }

void FakeCloudflare::addToken(const std::string& value, Json record, const std::string& owner) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_tokens.push_back({value, owner, std::move(record)});
}

// The empty value marks a token that can't authenticate: route() skips such entries, so a request
// without a bearer, whose value is empty too, doesn't match one.
void FakeCloudflare::addListedToken(Json record, const std::string& owner) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_tokens.push_back({"", owner, std::move(record)});
}

void FakeCloudflare::addBucket(const std::string& name, const std::string& created,
                               const std::string& jurisdiction) {
  std::lock_guard<std::mutex> lk(m_mu);
  // The jurisdiction is stored as "default" rather than empty, since buckets() and bucketsRoute()
  // compare it with that word. Names aren't checked for duplicates here, unlike in a create
  // request.
  m_buckets.push_back({{"name", name},
                       {"creation_date", created},
                       {"location", "ENAM"},
                       {"jurisdiction", jurisdiction.empty() ? "default" : jurisdiction}});
}

void FakeCloudflare::addZone(const std::string& id, const std::string& name,
                             const std::string& account) {
  std::lock_guard<std::mutex> lk(m_mu);
  // An empty account means the fake's own; naming another one lets a test check the account.id
  // filter of the zone list.
  m_zones.push_back(
      {{"id", id}, {"name", name}, {"account", {{"id", account.empty() ? m_account : account}}}});
}

void FakeCloudflare::addCustomDomain(const std::string& bucket, Json record,
                                     const std::string& jurisdiction) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_custom[placeOf(bucket, jurisdiction)].push_back(std::move(record));
}

void FakeCloudflare::addPermissionGroup(const std::string& id, const std::string& name,
                                        const std::string& scope) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_groups.push_back({id, name, scope});
}

void FakeCloudflare::renamePermissionGroup(const std::string& id, const std::string& name) {
  std::lock_guard<std::mutex> lk(m_mu);
  // Changes the group list only. Tokens created earlier keep the name that tokensRoute() copied
  // into their policies.
  for (auto& g : m_groups)
    if (g.id == id) g.name = name;
}

void FakeCloudflare::refuse(const std::string& route) {
  std::lock_guard<std::mutex> lk(m_mu);
  // The presence of the key is what counts; the empty value is there because the three knobs share
  // one map type, which knob() searches.
  m_refuse[route] = "";
}

void FakeCloudflare::badGateway(const std::string& route) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_badGateway[route] = "";
}

void FakeCloudflare::delay(const std::string& route, int seconds) {
  std::lock_guard<std::mutex> lk(m_mu);
  // Kept as text to fit the map type of the other knobs; handle() turns it back into a number.
  m_delay[route] = std::to_string(seconds);
}

std::vector<std::string> FakeCloudflare::log() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_log;
}

std::vector<FakeRequest> FakeCloudflare::requests() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_requests;
}

Json FakeCloudflare::tokens(const std::string& owner) const {
  std::lock_guard<std::mutex> lk(m_mu);
  Json out = Json::array();
  for (const auto& t : m_tokens)
    if (t.owner == owner) out.push_back(t.record);
  return out;
}

Json FakeCloudflare::buckets(const std::string& jurisdiction) const {
  std::lock_guard<std::mutex> lk(m_mu);
  Json out = Json::array();
  for (const auto& b : m_buckets)
    if (b["jurisdiction"] == (jurisdiction.empty() ? "default" : jurisdiction)) out.push_back(b);
  return out;
}

Json FakeCloudflare::managed(const std::string& bucket, const std::string& jurisdiction) const {
  std::lock_guard<std::mutex> lk(m_mu);
  auto it = m_managed.find(placeOf(bucket, jurisdiction));
  // Null means that neither a GET nor a PUT has reached the bucket's managed domain yet, as
  // bucketsRoute() creates the record on first use.
  return it == m_managed.end() ? Json() : it->second;
}

Json FakeCloudflare::customDomains(const std::string& bucket,
                                   const std::string& jurisdiction) const {
  std::lock_guard<std::mutex> lk(m_mu);
  auto it = m_custom.find(placeOf(bucket, jurisdiction));
  return it == m_custom.end() ? Json::array() : it->second;
}

// Returns the value of the first route that matches, or null. Prefixes are compared by characters,
// so "GET /user/tokens" also covers "/user/tokens/verify". The map is sorted, so of two
// overlapping prefixes the shorter is found first. The pointer leads into the map and is to be
// used while the caller holds m_mu.
const std::string* FakeCloudflare::knob(const std::map<std::string, std::string>& knobs,
                                        const std::string& method, const std::string& path) const {
  for (const auto& [route, value] : knobs) {
    size_t sp = route.find(' ');
    if (route.substr(0, sp) != method) continue;
    std::string prefix = route.substr(sp + 1);
    if (path.compare(0, prefix.size(), prefix) == 0) return &value;
  }
  return nullptr;
}

FakeReply FakeCloudflare::handle(const FakeRequest& r) {
  std::string target = r.target;
  // A target without the prefix is taken as it is.
  if (target.rfind(kPrefix, 0) == 0) target = target.substr(std::string(kPrefix).size());
  size_t q = target.find('?');
  std::string path = target.substr(0, q);
  std::string query = q == std::string::npos ? "" : target.substr(q + 1);
  int wait = 0;
  {
    std::lock_guard<std::mutex> lk(m_mu);
    // Logged before the knobs apply, so tests also see requests that were refused, delayed or
    // answered with a 502.
    m_log.push_back(r.method + " " + target);
    m_requests.push_back(r);
    // The order of the knobs decides when several match: the 502 wins over the refusal, and either
    // one answers at once without the delay. The path has no query here but is still
    // percent-encoded.
    if (knob(m_badGateway, r.method, path))
      return FakeReply{
          502, {{"Content-Type", "text/html"}}, "<html><body>502 Bad Gateway</body></html>"};
    if (knob(m_refuse, r.method, path)) return fail(403, 10000, "Authentication error");
    if (const std::string* d = knob(m_delay, r.method, path)) wait = std::stoi(*d);
  }
  if (wait > 0) {
    std::unique_lock<std::mutex> lk(m_mu);
    // Waiting on the condition variable releases the mutex, so other requests and the test's own
    // calls go on during the delay. The destructor cuts the wait short; the request is then still
    // handled as usual.
    m_stopCv.wait_for(lk, std::chrono::seconds(wait), [this] { return m_stopping; });
  }
  Json body;
  if (!r.body.empty()) {
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value. It is
    // answered before the bearer is looked at, so a malformed body gets 400 even without a valid
    // token. An empty body leaves null.
    body = Json::parse(r.body, nullptr, false);
    if (body.is_discarded()) return fail(400, 6007, "Malformed JSON in request body");
  }
  std::string auth = r.header("authorization");
  // The scheme must be spelled exactly "Bearer "; anything else leaves the value empty, which
  // matches no token.
  std::string bearer = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : "";
  std::string jurisdiction = r.header("cf-r2-jurisdiction");
  // Held for the whole of routing, so a request sees and changes the state as one step.
  std::lock_guard<std::mutex> lk(m_mu);
  return route(r.method, segments(path), parseQuery(query), body, bearer,
               jurisdiction.empty() ? "default" : jurisdiction);
}

FakeReply FakeCloudflare::route(const std::string& method, const std::vector<std::string>& p,
                                const std::map<std::string, std::string>& query, const Json& body,
                                const std::string& bearer, const std::string& jurisdiction) {
  // Points into m_tokens, which creating or deleting a token may move. Use it only before
  // tokensRoute() runs; the status below is a copy for that reason.
  const Token* caller = nullptr;
  for (const auto& t : m_tokens)
    if (!t.value.empty() && t.value == bearer) caller = &t;
  if (!caller) return fail(400, 6003, "Invalid request headers");
  // Matches a path of exactly this many segments, where "*" stands for any single one.
  auto is = [&](std::initializer_list<const char*> want) {
    if (p.size() != want.size()) return false;
    size_t i = 0;
    for (const char* w : want) {
      if (std::string(w) != "*" && p[i] != w) return false;
      i++;
    }
    return true;
  };
  const std::string status = caller->record.value("status", "active");

  // Token verification answers for tokens of its own kind only.
  if (method == "GET" && is({"user", "tokens", "verify"})) {
    if (caller->owner != "user") return fail(401, 1000, "Invalid API Token");
    return ok({{"id", caller->record["id"]}, {"status", status}});
  }
  if (method == "GET" && is({"accounts", "*", "tokens", "verify"})) {
    // Another account's id gives 401 here, while the check further down answers 403 for other
    // paths.
    if (caller->owner != "account" || p[1] != m_account)
      return fail(401, 1000, "Invalid API Token");
    return ok({{"id", caller->record["id"]}, {"status", status}});
  }
  // Comes after verification on purpose: a disabled token can still ask for its status, but
  // everything else is refused. A record without a status counts as active.
  if (status != "active") return fail(403, 1000, "Invalid API Token");
  if (p.size() >= 2 && p[0] == "accounts" && p[1] != m_account)
    return fail(403, 9109, "Unauthorized to access requested resource");

  // API tokens and their permission groups, of the account or of the user.
  bool accountTokens = p.size() >= 3 && p[0] == "accounts" && p[2] == "tokens";
  // The shared handler gets only the segments after "tokens": three are cut from an account path
  // and two from a user path, so both "/accounts/ID/tokens/X" and "/user/tokens/X" leave "X".
  bool userTokens = p.size() >= 2 && p[0] == "user" && p[1] == "tokens";
  if (accountTokens || userTokens)
    return tokensRoute(accountTokens ? "account" : "user", method,
                       std::vector<std::string>(p.begin() + (accountTokens ? 3 : 2), p.end()),
                       query, body);
  if (p.size() >= 4 && p[0] == "accounts" && p[2] == "r2" && p[3] == "buckets")
    return bucketsRoute(method, p, query, body, jurisdiction);

  // Zones by account and exact name.
  if (method == "GET" && is({"zones"})) {
    Json out = Json::array();
    for (const auto& z : m_zones) {
      if (query.count("name") && z["name"] != query.at("name")) continue;
      if (query.count("account.id") && z["account"]["id"] != query.at("account.id")) continue;
      out.push_back(z);
    }
    // Both filters are optional and the matches come back together; the page numbers are fixed and
    // the page and per_page parameters aren't read.
    return ok(out,
              {{"page", 1}, {"per_page", 20}, {"count", out.size()}, {"total_count", out.size()}});
  }
  return fail(400, 7003,
              "Could not route to the requested path, perhaps your object identifier is invalid?");
}

FakeReply FakeCloudflare::tokensRoute(const std::string& owner, const std::string& method,
                                      const std::vector<std::string>& rest,
                                      const std::map<std::string, std::string>& query,
                                      const Json& body) {
  if (rest.size() == 1 && rest[0] == "permission_groups" && method == "GET") {
    Json out = Json::array();
    for (const auto& g : m_groups)
      out.push_back({{"id", g.id}, {"name", g.name}, {"scopes", {g.scope}}});
    return ok(out);
  }
  if (rest.empty() && method == "GET") {
    // Paged by number: page from 1, per_page 20 unless asked, 5 to 50.
    long page = query.count("page") ? std::max(1L, std::stol(query.at("page"))) : 1;
    long perPage =
        query.count("per_page") ? std::clamp(std::stol(query.at("per_page")), 5L, 50L) : 20;
    Json all = Json::array();
    for (const auto& t : m_tokens)
      if (t.owner == owner) all.push_back(t.record);
    Json out = Json::array();
    // With 12 tokens, page=3 and per_page=5 the start is index 10, so two records are returned and
    // total_pages is (12 + 4) / 5 = 3. A page past the end gives an empty result, not an error.
    for (size_t i = static_cast<size_t>((page - 1) * perPage);
         i < all.size() && out.size() < static_cast<size_t>(perPage); i++)
      out.push_back(all[i]);
    long total = static_cast<long>(all.size());
    return ok(out, {{"page", page},
                    {"per_page", perPage},
                    {"count", out.size()},
                    {"total_count", total},
                    {"total_pages", (total + perPage - 1) / perPage}});
  }
  if (rest.empty() && method == "POST") {
    Json policies = body.value("policies", Json::array());
    // Cloudflare answers a policy whose resources don't fit its groups as it answers a
    // resource the caller may not reach.
    if (!policyFault(policies).empty())
      return fail(403, 9109, "Unauthorized to access requested resource");
    // Clients need to send only group ids; the names are filled in from the known groups,
    // replacing any that were sent.
    for (auto& pol : policies)
      for (auto& g : pol["permission_groups"])
        for (const auto& known : m_groups)
          if (g.value("id", "") == known.id) g["name"] = known.name;
    // The id and the value use the same number, as the counter moves on only when the value is
    // built: the first token has an id of 31 zeros and a "1", and the value "fake-token-value-1".
    Json record = {{"id", hex(m_nextId, 32)},  {"name", body.value("name", "")},
                   {"status", "active"},       {"issued_on", nowText()},
                   {"modified_on", nowText()}, {"policies", policies}};
    std::string value = "fake-token-value-" + std::to_string(m_nextId++);
    // Stored before the value is added to the record, so the secret appears in this one reply and
    // not in later listings.
    m_tokens.push_back({value, owner, record});
    record["value"] = value;
    return ok(record);
  }
  if (rest.size() == 1 && method == "DELETE") {
    // Owner and id must both match, so a user token can't be deleted through the account path. The
    // loop is left right after the erase, which invalidates the iterator.
    for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it)
      if (it->owner == owner && it->record.value("id", "") == rest[0]) {
        m_tokens.erase(it);
        return ok({{"id", rest[0]}});
      }
    return fail(404, 1003, "Token not found");
  }
  return fail(400, 7003,
              "Could not route to the requested path, perhaps your object identifier is invalid?");
}

// A permission group applies to resources of its scope: account groups to the account, bucket
// (object) groups to buckets, named one by one or nested under the account.
std::string FakeCloudflare::policyFault(const Json& policies) const {
  const std::string accountKey = "com.cloudflare.api.account.",
                    bucketKey = "com.cloudflare.edge.r2.bucket.";
  if (!policies.is_array() || policies.empty()) return "A token needs at least one policy";
  for (const auto& pol : policies) {
    Json resources = pol.value("resources", Json::object());
    Json groups = pol.value("permission_groups", Json::array());
    if (!resources.is_object() || resources.empty()) return "A policy needs at least one resource";
    for (const auto& g : groups) {
      const Group* known = nullptr;
      for (const auto& k : m_groups)
        if (k.id == g.value("id", "")) known = &k;
      if (!known) return "Invalid permission group: " + g.value("id", "");
      for (const auto& [key, value] : resources.items()) {
        bool fits = false;
        if (known->scope == "com.cloudflare.api.account")
          fits = key == accountKey + m_account && value == "*";
        else if (known->scope == "com.cloudflare.edge.r2.bucket") {
          // A bucket named directly must carry this account's id followed by "_" and have the
          // value "*".
          if (startsWith(key, bucketKey + m_account + "_"))
            fits = value == "*";
          else if (key == accountKey + m_account && value.is_object() && !value.empty()) {
            // For buckets nested under the account, each inner key must be a bucket key with "*".
            // A plain "*" on the account, or an empty object, doesn't fit a bucket group.
            fits = true;
            for (const auto& [inner, v] : value.items())
              fits = fits && startsWith(inner, bucketKey) && v == "*";
          }
        } else {
          // Other scopes, such as that of "Zone Read", are accepted with any resource.
          fits = true;
        }
        if (!fits)
          return "Permission group \"" + known->name + "\" doesn't apply to resource \"" + key +
                 "\"";
      }
    }
  }
  return "";
}

FakeReply FakeCloudflare::bucketsRoute(const std::string& method, const std::vector<std::string>& p,
                                       const std::map<std::string, std::string>& query,
                                       const Json& body, const std::string& jurisdiction) {
  if (jurisdiction != "default" && jurisdiction != "eu" && jurisdiction != "fedramp")
    return fail(400, 10089, "The jurisdiction is not valid.");
  auto inPlace = [&](const Json& b) { return b["jurisdiction"] == jurisdiction; };
  if (p.size() == 4 && method == "GET") {
    // Taken as asked, without the 5 to 50 range that the token list applies.
    size_t perPage = query.count("per_page") ? std::stoul(query.at("per_page")) : 20;
    size_t from = 0;
    if (query.count("cursor")) {
      const std::string& c = query.at("cursor");
      // A cursor is "c" and an offset. An empty cursor parameter is refused too, so a client must
      // stop at the empty cursor instead of sending it back.
      if (c.rfind("c", 0) != 0) return fail(400, 10029, "Invalid cursor");
      from = std::stoul(c.substr(1));
    }
    // Filtered before paging, so offsets count within one jurisdiction. With 45 buckets and pages
    // of 20 the cursors are "c20", "c40" and then "", which ends the list.
    Json here = Json::array();
    for (const auto& b : m_buckets)
      if (inPlace(b)) here.push_back(b);
    Json page = Json::array();
    for (size_t i = from; i < here.size() && page.size() < perPage; i++) page.push_back(here[i]);
    size_t end = from + page.size();
    std::string next = end < here.size() ? "c" + std::to_string(end) : "";
    return ok({{"buckets", page}}, {{"cursor", next}, {"per_page", perPage}});
  }
  if (p.size() == 4 && method == "POST") {
    std::string name = body.value("name", "");
    // Names are unique within a jurisdiction; the same name may exist in "default" and in "eu".
    for (const auto& b : m_buckets)
      if (inPlace(b) && b["name"] == name)
        return fail(409, 10004, "The bucket you tried to create already exists");
    m_buckets.push_back({{"name", name},
                         {"creation_date", nowText()},
                         {"location", "ENAM"},
                         {"jurisdiction", jurisdiction}});
    return ok({{"name", name}, {"creation_date", nowText()}, {"jurisdiction", jurisdiction}});
  }
  if (p.size() >= 6 && p[5] == "domains") {
    const std::string& bucket = p[4];
    bool known = false;
    for (const auto& b : m_buckets) known = known || (inPlace(b) && b["name"] == bucket);
    // Checked before the domain maps are touched, because looking up a place there creates an
    // entry.
    if (!known) return fail(404, 10006, "The specified bucket does not exist.");
    const std::string place = placeOf(bucket, jurisdiction);
    if (p.size() == 7 && p[6] == "managed") {
      Json& m = m_managed[place];
      // The first GET or PUT creates the record, switched off. Its host comes from the length of
      // the bucket's name: "photos" gives "pub-", 31 zeros, "6" and ".r2.dev".
      if (m.is_null())
        m = {{"bucketId", "b-" + bucket},
             {"domain", "pub-" + hex(bucket.size(), 32) + ".r2.dev"},
             {"enabled", false}};
      if (method == "GET") return ok(m);
      if (method == "PUT") {
        // A body without "enabled" switches the domain off.
        m["enabled"] = body.value("enabled", false);
        return ok(m);
      }
    }
    if (p.size() == 7 && p[6] == "custom") {
      Json& list = m_custom[place];
      // Turns a new entry into an array, so an untouched bucket lists [] instead of null.
      if (list.is_null()) list = Json::array();
      if (method == "GET") return ok({{"domains", list}});
      if (method == "POST") {
        std::string zoneName;
        for (const auto& z : m_zones)
          if (z["id"] == body.value("zoneId", "")) zoneName = z["name"];
        // The name stays empty when no zone has the given id, and nothing is added then.
        if (zoneName.empty()) return fail(400, 10054, "The zone is not in this account");
        // Nothing here moves the status on from pending; a test that needs an active domain adds
        // it with addCustomDomain().
        list.push_back({{"domain", body.value("domain", "")},
                        {"enabled", body.value("enabled", false)},
                        {"status", {{"ownership", "pending"}, {"ssl", "initializing"}}},
                        {"minTLS", "1.0"},
                        {"zoneId", body.value("zoneId", "")},
                        {"zoneName", zoneName}});
        return ok(list.back());
      }
    }
    if (p.size() == 8 && p[6] == "custom") {
      Json& list = m_custom[place];
      // The entry may be a new null one, which the array check treats as an empty list. The first
      // record with the exact domain is changed or removed, and the loop ends there.
      for (size_t i = 0; list.is_array() && i < list.size(); i++) {
        if (list[i]["domain"] != p[7]) continue;
        if (method == "PUT") {
          list[i]["enabled"] = body.value("enabled", false);
          return ok(list[i]);
        }
        if (method == "DELETE") {
          list.erase(i);
          return ok({{"domain", p[7]}});
        }
      }
      return fail(404, 10007, "The custom domain does not exist");
    }
  }
  return fail(400, 7003,
              "Could not route to the requested path, perhaps your object identifier is invalid?");
}

}  // namespace vfs::test
