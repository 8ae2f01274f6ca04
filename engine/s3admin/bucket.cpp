#include "s3admin/bucket.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "base/strings.h"
#include "s3admin/xmlutil.h"
#include "store/connections.h"

namespace vfs::s3admin {

namespace {

Request bucketRequest(const std::string& method, const std::string& bucket,
                      const std::string& subresource) {
  Request r;
  r.method = method;
  r.bucket = bucket;
  if (!subresource.empty()) r.query = {{subresource, ""}};
  return r;
}

// Reads a bucket's subresource (empty: the bucket itself) as an XML document into doc.
Done getXml(const Context& ctx, const Client& c, const std::string& bucket, const char* subresource,
            pugi::xml_document& doc) {
  auto resp = c.send(ctx, bucketRequest("GET", bucket, subresource));
  VFS_TRY(resp);
  if (!doc.load_buffer(resp->body.data(), resp->body.size()))
    return transportFailure("s3: unreadable XML answer");
  return done();
}

// The root element of a configuration document, in the S3 namespace.
pugi::xml_node configRoot(pugi::xml_document& doc, const char* name) {
  pugi::xml_node root = doc.append_child(name);
  root.append_attribute("xmlns") = kS3Namespace;
  return root;
}

std::vector<std::string> texts(pugi::xml_node n, const char* name) {
  std::vector<std::string> out;
  for (pugi::xml_node c : n.children(name)) out.emplace_back(c.child_value());
  return out;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

// A put of an XML configuration carries the Content-MD5 the service requires.
Done putXml(const Context& ctx, const Client& c, const std::string& bucket, const char* subresource,
            const std::string& body) {
  Request r = bucketRequest("PUT", bucket, subresource);
  r.body = body;
  r.headers = {{"Content-Type", "application/xml"}, {"Content-MD5", md5Base64(body)}};
  VFS_TRY(c.send(ctx, r));
  return done();
}

Done deleteSub(const Context& ctx, const Client& c, const std::string& bucket,
               const char* subresource) {
  VFS_TRY(c.send(ctx, bucketRequest("DELETE", bucket, subresource)));
  return done();
}

// An Outcome as the status of a change of bucket settings.
Status settled(const Done& d) {
  if (!d.ok()) return err(explain(d.error()));
  return Status::success();
}

// One part of the settings: its value, or its failure recorded under part (a configuration that
// doesn't exist is no failure when missingIsEmpty: the part stays empty).
template <class T>
void take(BucketSettings& s, const char* part, Outcome<T> got, T& into,
          bool missingIsEmpty = true) {
  if (got.ok()) {
    into = std::move(got.value());
  } else if (!missingIsEmpty || !isMissing(got.error())) {
    s.errors[part] = explain(got.error());
  }
}

// A lifecycle rule element as the record shows it.
LifecycleRule ruleOf(pugi::xml_node n) {
  LifecycleRule r;
  r.id = n.child_value("ID");
  r.enabled = std::string(n.child_value("Status")) == "Enabled";
  pugi::xml_node filter = n.child("Filter");
  if (filter.child("Prefix")) {
    r.prefix = filter.child_value("Prefix");
  } else if (filter.child("And").child("Prefix")) {
    r.prefix = filter.child("And").child_value("Prefix");
  } else {
    r.prefix = n.child_value("Prefix");
  }
  r.expirationDays = childInt(n.child("Expiration"), "Days");
  r.noncurrentExpirationDays = childInt(n.child("NoncurrentVersionExpiration"), "NoncurrentDays");
  r.abortIncompleteDays =
      childInt(n.child("AbortIncompleteMultipartUpload"), "DaysAfterInitiation");
  pugi::xml_node t = n.child("Transition");
  r.transitionDays = childInt(t, "Days");
  r.transitionStorageClass = t.child_value("StorageClass");
  return r;
}

// The rule element a record is written as.
void appendRule(pugi::xml_node root, const LifecycleRule& r) {
  pugi::xml_node n = root.append_child("Rule");
  if (r.abortIncompleteDays > 0)
    addText(n.append_child("AbortIncompleteMultipartUpload"), "DaysAfterInitiation",
            std::to_string(r.abortIncompleteDays));
  if (r.expirationDays > 0)
    addText(n.append_child("Expiration"), "Days", std::to_string(r.expirationDays));
  addText(n.append_child("Filter"), "Prefix", r.prefix);
  addText(n, "ID", r.id);
  if (r.noncurrentExpirationDays > 0)
    addText(n.append_child("NoncurrentVersionExpiration"), "NoncurrentDays",
            std::to_string(r.noncurrentExpirationDays));
  addText(n, "Status", r.enabled ? "Enabled" : "Disabled");
  if (r.transitionDays > 0 && !r.transitionStorageClass.empty()) {
    pugi::xml_node t = n.append_child("Transition");
    addText(t, "Days", std::to_string(r.transitionDays));
    addText(t, "StorageClass", r.transitionStorageClass);
  }
}

// The leaf elements below a node as "path=value" texts, in document order (a node without
// elements below it gives "=value").
std::vector<std::string> leafTexts(pugi::xml_node node) {
  std::vector<std::string> out;
  std::function<void(pugi::xml_node, const std::string&)> walk = [&](pugi::xml_node n,
                                                                     const std::string& path) {
    bool parent = false;
    for (pugi::xml_node c : n.children()) {
      if (c.type() != pugi::node_element) continue;
      parent = true;
      walk(c, path.empty() ? c.name() : path + "/" + c.name());
    }
    if (!parent) out.push_back(path + "=" + trimLine(n.child_value()));
  };
  walk(node, "");
  return out;
}

// The leaf elements of a rule as "path=value" texts, in one form for both ways a prefix can be
// written (the rule's own older field, or a filter's "and" holding only a prefix) and without an
// empty id, so that two rules meaning the same compare equal.
std::multiset<std::string> leaves(pugi::xml_node rule) {
  std::multiset<std::string> norm;
  bool prefix = false;
  for (std::string l : leafTexts(rule)) {
    if (l.front() == '=') continue;  // the rule's own text, outside any element
    if (l == "ID=") continue;
    if (l.rfind("Prefix=", 0) == 0) l = "Filter/" + l;
    if (l.rfind("Filter/And/Prefix=", 0) == 0 && rule.child("Filter").child("And").first_child() ==
                                                     rule.child("Filter").child("And").last_child())
      l = "Filter/Prefix=" + l.substr(std::string("Filter/And/Prefix=").size());
    if (l.rfind("Filter/", 0) == 0) prefix = true;
    norm.insert(l);
  }
  if (!prefix) norm.insert("Filter/Prefix=");
  return norm;
}

// What a rule uses that its record can't hold, as words for the user (empty: it holds all of it).
// A rule holds all of it when writing its record gives back the same rule.
std::vector<std::string> unheld(pugi::xml_node rule) {
  pugi::xml_document scratch;
  appendRule(scratch.append_child("LifecycleConfiguration"), ruleOf(rule));
  std::multiset<std::string> rebuilt = leaves(scratch.document_element().child("Rule"));
  std::multiset<std::string> original = leaves(rule);
  if (rebuilt == original) return {};
  static const std::pair<const char*, const char*> known[] = {
      {"Tag/", "a tag filter"},
      {"ObjectSize", "an object size filter"},
      {"Expiration/Date=", "an expiration date"},
      {"ExpiredObjectDeleteMarker", "a cleanup of expired delete markers"},
      {"NoncurrentVersionTransition/", "a noncurrent-version transition"},
      {"NewerNoncurrentVersions", "a number of noncurrent versions to keep"},
      {"Transition/Date=", "a transition date"},
  };
  std::vector<std::string> words;
  auto add = [&](const std::string& w) {
    if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  };
  if (std::distance(rule.children("Transition").begin(), rule.children("Transition").end()) > 1)
    add("more than one transition");
  std::vector<std::string> unnamed;
  for (const auto& l : original) {
    if (rebuilt.count(l)) continue;
    bool named = false;
    for (const auto& [needle, word] : known) {
      if (l.find(needle) == std::string::npos) continue;
      add(word);
      named = true;
    }
    if (!named) unnamed.push_back(l.substr(0, l.find('=')));
  }
  // Elements without a word of their own are named by their path, unless a known part explains the
  // rule.
  if (words.empty())
    for (const auto& path : unnamed) add(path);
  if (words.empty()) add("settings this editor doesn't show");
  return words;
}

// The leaf elements of a node as "path=value" lines, in document order.
std::string canonical(pugi::xml_node node) {
  std::string out;
  for (const std::string& l : leafTexts(node)) out += l + "\n";
  return out;
}

// A short stable digest of a text (64-bit FNV-1a, as 16 hex digits).
std::string digest(const std::string& text) {
  uint64_t h = 14695981039346656037ULL;
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 1099511628211ULL;
  }
  static const char* const hex = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; i--, h >>= 4) out[size_t(i)] = hex[h & 15];
  return out;
}

constexpr const char* kNoConfiguration = "none";
// AWS's bound on a bucket policy; no service sends or takes a larger one.
constexpr size_t kMaxPolicyBytes = 20 * 1024;

// The stamp of a configuration document read, or kNoConfiguration when there is none.
std::string stampOf(const pugi::xml_document& doc) {
  if (!doc.document_element()) return kNoConfiguration;
  return digest(canonical(doc.document_element()));
}

// The identities of a lifecycle document's rules, in order: the digest of each rule's stored
// form and how many equal rules come before it, so that a rule keeps its identity when another
// rule is removed or added.
std::vector<std::string> identities(pugi::xml_node root) {
  std::vector<std::string> out;
  std::map<std::string, int> seen;
  for (pugi::xml_node n : root.children("Rule")) {
    std::string d = digest(canonical(n));
    out.push_back(d + "-" + std::to_string(seen[d]++));
  }
  return out;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); i++) {
    if (i > 0) out += i + 1 == words.size() ? " and " : ", ";
    out += words[i];
  }
  return out;
}

}  // namespace

Outcome<std::string> headBucket(const Context& ctx, const Client& c, const std::string& bucket) {
  auto resp = c.send(ctx, bucketRequest("HEAD", bucket, ""));
  VFS_TRY(resp);
  return resp->header("x-amz-bucket-region");
}

std::string bucketNameProblem(const std::string& name) {
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (name.size() < 3 || name.size() > 63) return "a bucket name has 3 to 63 characters";
  for (char c : name)
    if (!alnum(c) && c != '.' && c != '-')
      return "a bucket name holds only lower-case letters, digits, dots and hyphens";
  if (!alnum(name.front()) || !alnum(name.back()))
    return "a bucket name starts and ends with a letter or a digit";
  // Four dot-separated numbers read as an IPv4 address.
  int parts = 0;
  bool numeric = true;
  for (size_t at = 0; at <= name.size(); parts++) {
    size_t dot = std::min(name.find('.', at), name.size());
    std::string part = name.substr(at, dot - at);
    numeric = numeric && !part.empty() && part.size() <= 3 &&
              std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    at = dot + 1;
  }
  if (numeric && parts == 4) return "a bucket name can't be an IP address";
  return "";
}

Done createBucket(const Context& ctx, const Client& c, const std::string& bucket,
                  const std::string& locationConstraint, const std::string& signingRegion) {
  if (std::string why = bucketNameProblem(bucket); !why.empty())
    return transportFailure("can't create the bucket \"" + bucket + "\": " + why);
  Request r = bucketRequest("PUT", bucket, "");
  r.region = signingRegion;
  std::string body;
  if (!locationConstraint.empty()) {
    pugi::xml_document doc;
    pugi::xml_node root = configRoot(doc, "CreateBucketConfiguration");
    addText(root, "LocationConstraint", locationConstraint);
    body = xmlText(doc);
    r.headers = {{"Content-Type", "application/xml"}};
  }
  r.body = body;
  VFS_TRY(c.send(ctx, r));
  return done();
}

Done deleteBucket(const Context& ctx, const Client& c, const std::string& bucket) {
  VFS_TRY(c.send(ctx, bucketRequest("DELETE", bucket, "")));
  return done();
}

Outcome<std::string> bucketLocation(const Context& ctx, const Client& c,
                                    const std::string& bucket) {
  pugi::xml_document doc;
  VFS_TRY(getXml(ctx, c, bucket, "location", doc));
  return std::string(doc.document_element().text().get());
}

namespace {

std::vector<CORSRule> corsOf(const pugi::xml_document& doc) {
  std::vector<CORSRule> rules;
  for (pugi::xml_node n : doc.document_element().children("CORSRule")) {
    CORSRule r;
    r.id = n.child_value("ID");
    r.allowedOrigins = texts(n, "AllowedOrigin");
    r.allowedMethods = texts(n, "AllowedMethod");
    r.allowedHeaders = texts(n, "AllowedHeader");
    r.exposeHeaders = texts(n, "ExposeHeader");
    if (n.child("MaxAgeSeconds")) r.maxAgeSeconds = childInt64(n, "MaxAgeSeconds");
    rules.push_back(std::move(r));
  }
  return rules;
}

// The records of a lifecycle document's rules, each with its identity and what it uses that the
// record can't hold.
std::vector<LifecycleRule> lifecycleOf(const pugi::xml_document& doc) {
  std::vector<LifecycleRule> rules;
  std::vector<std::string> ids = identities(doc.document_element());
  size_t i = 0;
  for (pugi::xml_node n : doc.document_element().children("Rule")) {
    LifecycleRule r = ruleOf(n);
    r.identity = ids[i++];
    r.notShown = unheld(n);
    rules.push_back(std::move(r));
  }
  return rules;
}

// Reads a configuration again before it is written: a failure to read fails the write, and so
// does a stamp that differs from the one the caller read.
Status readAgain(const Context& ctx, const Client& c, const std::string& bucket,
                 const char* subresource, const std::string& words,
                 const std::optional<std::string>& stamp, pugi::xml_document& doc) {
  if (auto got = getXml(ctx, c, bucket, subresource, doc); !got.ok()) {
    if (got.error().cancelled) return cancelledError();
    if (!isMissing(got.error()))
      return err("Couldn't read the bucket's " + words + "; nothing was written.");
    doc.reset();
  }
  if (stamp && *stamp != stampOf(doc))
    return err("The bucket's " + words +
               " changed since you opened it. Reload to see the new settings.");
  return Status::success();
}

}  // namespace

Outcome<std::vector<CORSRule>> getCORS(const Context& ctx, const Client& c,
                                       const std::string& bucket) {
  pugi::xml_document doc;
  VFS_TRY(getXml(ctx, c, bucket, "cors", doc));
  return corsOf(doc);
}

Done putCORS(const Context& ctx, const Client& c, const std::string& bucket,
             const std::vector<CORSRule>& rules) {
  pugi::xml_document doc;
  pugi::xml_node root = configRoot(doc, "CORSConfiguration");
  for (const auto& r : rules) {
    pugi::xml_node n = root.append_child("CORSRule");
    if (!r.id.empty()) addText(n, "ID", r.id);
    for (const auto& v : r.allowedHeaders) addText(n, "AllowedHeader", v);
    for (const auto& v : r.allowedMethods) addText(n, "AllowedMethod", v);
    for (const auto& v : r.allowedOrigins) addText(n, "AllowedOrigin", v);
    for (const auto& v : r.exposeHeaders) addText(n, "ExposeHeader", v);
    if (r.maxAgeSeconds) addText(n, "MaxAgeSeconds", std::to_string(*r.maxAgeSeconds));
  }
  return putXml(ctx, c, bucket, "cors", xmlText(doc));
}

Done deleteCORS(const Context& ctx, const Client& c, const std::string& bucket) {
  return deleteSub(ctx, c, bucket, "cors");
}

Outcome<std::vector<LifecycleRule>> getLifecycle(const Context& ctx, const Client& c,
                                                 const std::string& bucket) {
  pugi::xml_document doc;
  VFS_TRY(getXml(ctx, c, bucket, "lifecycle", doc));
  return lifecycleOf(doc);
}

Done putLifecycle(const Context& ctx, const Client& c, const std::string& bucket,
                  const std::vector<LifecycleRule>& rules) {
  pugi::xml_document doc;
  pugi::xml_node root = configRoot(doc, "LifecycleConfiguration");
  for (const auto& r : rules) appendRule(root, r);
  return putXml(ctx, c, bucket, "lifecycle", xmlText(doc));
}

Done deleteLifecycle(const Context& ctx, const Client& c, const std::string& bucket) {
  return deleteSub(ctx, c, bucket, "lifecycle");
}

Outcome<std::string> getPolicy(const Context& ctx, const Client& c, const std::string& bucket) {
  auto resp = c.send(ctx, bucketRequest("GET", bucket, "policy"));
  VFS_TRY(resp);
  return std::move(resp->body);
}

Done putPolicy(const Context& ctx, const Client& c, const std::string& bucket,
               const std::string& policy) {
  Request r = bucketRequest("PUT", bucket, "policy");
  r.body = policy;
  r.headers = {{"Content-Type", "application/json"}};
  VFS_TRY(c.send(ctx, r));
  return done();
}

Done deletePolicy(const Context& ctx, const Client& c, const std::string& bucket) {
  return deleteSub(ctx, c, bucket, "policy");
}

Outcome<std::string> getVersioning(const Context& ctx, const Client& c, const std::string& bucket) {
  pugi::xml_document doc;
  VFS_TRY(getXml(ctx, c, bucket, "versioning", doc));
  // The root is VersioningConfiguration; some services name it otherwise, so take whatever it is.
  return std::string(doc.document_element().child_value("Status"));
}

Done putVersioning(const Context& ctx, const Client& c, const std::string& bucket,
                   const std::string& status) {
  pugi::xml_document doc;
  pugi::xml_node root = configRoot(doc, "VersioningConfiguration");
  addText(root, "Status", status);
  return putXml(ctx, c, bucket, "versioning", xmlText(doc));
}

Client forBucket(const Context& ctx, const Client& c, const std::string& bucket) {
  auto head = headBucket(ctx, c, bucket);
  std::string region = head.ok() ? head.value() : head.error().region;
  if (region.empty() || region == c.region()) return c;
  return c.withRegion(region);
}

BucketSettings readSettings(const Context& ctx, const Client& c, const std::string& bucket) {
  BucketSettings s;
  s.bucket = bucket;
  auto location = bucketLocation(ctx, c, bucket);
  s.region = location.ok() && !location->empty() ? location.value() : c.region();

  // The two rule lists: their records and the stamp of what was read.
  auto rules = [&](const char* part, auto read) {
    pugi::xml_document doc;
    Done got = getXml(ctx, c, bucket, part, doc);
    if (!got.ok() && !isMissing(got.error())) {
      s.errors[part] = explain(got.error());
      return;
    }
    if (!got.ok()) doc.reset();
    if (doc.document_element()) read(doc);
    s.stamps[part] = stampOf(doc);
  };
  rules("cors", [&](const pugi::xml_document& doc) { s.cors = corsOf(doc); });
  rules("lifecycle", [&](const pugi::xml_document& doc) { s.lifecycle = lifecycleOf(doc); });
  auto policy = getPolicy(ctx, c, bucket);
  if (policy.ok() && policy->size() > kMaxPolicyBytes) {
    s.errors["policy"] = "the policy is larger than 20 KB, which no S3 service accepts";
  } else if (policy.ok()) {
    s.stamps["policy"] = digest(policy.value());
    s.policy = std::move(policy.value());
  } else if (isMissing(policy.error())) {
    s.stamps["policy"] = kNoConfiguration;
  } else {
    s.errors["policy"] = explain(policy.error());
  }
  // Every failure to read versioning counts: a bucket has no missing versioning configuration.
  take(s, "versioning", getVersioning(ctx, c, bucket), s.versioning, false);
  return s;
}

Status writeCORS(const Context& ctx, const Client& c, const std::string& bucket,
                 const std::vector<CORSRule>& rules, const std::optional<std::string>& stamp) {
  for (const auto& r : rules)
    if (r.allowedOrigins.empty() || r.allowedMethods.empty())
      return err("every CORS rule needs at least one origin and one method");
  if (stamp) {
    pugi::xml_document current;
    if (Status st = readAgain(ctx, c, bucket, "cors", "CORS rules", stamp, current); !st.ok())
      return st;
  }
  if (rules.empty()) return settled(deleteCORS(ctx, c, bucket));
  return settled(putCORS(ctx, c, bucket, rules));
}

Status writeLifecycle(const Context& ctx, const Client& c, const std::string& bucket,
                      const std::vector<LifecycleRule>& rules,
                      const std::optional<std::string>& stamp) {
  // The rules on the bucket now, by identity: those whose record can't hold all they use are
  // copied from here, so a save can't turn them into rules that do something else. Without
  // them nothing is written.
  pugi::xml_document current;
  if (!rules.empty() || stamp) {
    if (Status st = readAgain(ctx, c, bucket, "lifecycle", "lifecycle rules", stamp, current);
        !st.ok())
      return st;
  }
  if (rules.empty()) return settled(deleteLifecycle(ctx, c, bucket));
  std::map<std::string, pugi::xml_node> onBucket;
  if (pugi::xml_node root = current.document_element()) {
    std::vector<std::string> ids = identities(root);
    size_t i = 0;
    for (pugi::xml_node n : root.children("Rule")) onBucket[ids[i++]] = n;
  }
  std::set<std::string> names;
  for (const auto& r : rules)
    if (!r.id.empty() && !names.insert(r.id).second)
      return err("two rules are named " + store::quote(r.id) + ": give each rule its own name");

  pugi::xml_document doc;
  pugi::xml_node root = configRoot(doc, "LifecycleConfiguration");
  std::set<std::string> copied;
  for (size_t i = 0; i < rules.size(); i++) {
    LifecycleRule r = rules[i];
    // A rule without a name gets "rule-<place>", or the next number no other rule has.
    std::string name = r.id;
    for (size_t n = i + 1; name.empty(); n++)
      if (!names.count("rule-" + std::to_string(n))) name = "rule-" + std::to_string(n);
    names.insert(name);

    pugi::xml_node from;
    if (auto it = onBucket.find(r.identity); !r.identity.empty() && it != onBucket.end()) {
      if (!copied.insert(r.identity).second)
        return err("rule " + store::quote(name) + " is in the list twice");
      from = it->second;
    } else if (!r.notShown.empty()) {
      return err("rule " + store::quote(name) +
                 " is no longer on the bucket as it was read. Reload to see the new settings.");
    }
    bool handedBack = !r.identity.empty();
    r.identity.clear();
    r.notShown.clear();
    if (!from && !handedBack) {
      // A caller that doesn't hand identities back: a rule the record can't hold is known by its
      // name, or by a record equal to its own.
      for (const auto& [id, n] : onBucket) {
        if (copied.count(id) || unheld(n).empty()) continue;
        if ((!r.id.empty() && r.id == n.child_value("ID")) || ruleOf(n) == r) {
          copied.insert(id);
          from = n;
          break;
        }
      }
    }
    // A rule read from the bucket and handed back unchanged is written back as it was read.
    if (from && ruleOf(from) == r) {
      root.append_copy(from);
      continue;
    }
    if (std::vector<std::string> hidden = from ? unheld(from) : std::vector<std::string>{};
        !hidden.empty()) {
      // Only its name and whether it's enabled can change: the rest is copied as it is.
      LifecycleRule was = ruleOf(from);
      was.id = r.id;
      was.enabled = r.enabled;
      if (!(was == r))
        return err("rule " + store::quote(name) + " uses " + listed(hidden) +
                   ", which can't be edited here: change only its name or whether it's "
                   "enabled, or remove it");
      pugi::xml_node n = root.append_copy(from);
      if (!r.id.empty() || n.child("ID")) {
        if (!n.child("ID")) n.prepend_child("ID");
        n.child("ID").text().set(name.c_str());
      }
      if (!n.child("Status")) n.append_child("Status");
      n.child("Status").text().set(r.enabled ? "Enabled" : "Disabled");
      continue;
    }
    r.id = name;
    bool transition = r.transitionDays > 0 && !r.transitionStorageClass.empty();
    bool acts = r.expirationDays > 0 || r.noncurrentExpirationDays > 0 ||
                r.abortIncompleteDays > 0 || transition;
    if (!acts)
      return err("rule " + store::quote(r.id) +
                 " doesn't do anything: set an expiration, a transition or a multipart cleanup");
    appendRule(root, r);
  }
  return settled(putXml(ctx, c, bucket, "lifecycle", xmlText(doc)));
}

Status writePolicy(const Context& ctx, const Client& c, const std::string& bucket,
                   const std::string& policy, const std::optional<std::string>& stamp) {
  if (policy.size() > kMaxPolicyBytes)
    return err("the policy is larger than 20 KB, which no S3 service accepts");
  if (stamp) {
    auto got = getPolicy(ctx, c, bucket);
    if (!got.ok() && got.error().cancelled) return cancelledError();
    if (!got.ok() && !isMissing(got.error()))
      return err("Couldn't read the bucket's policy; nothing was written.");
    if (*stamp != (got.ok() ? digest(got.value()) : std::string(kNoConfiguration)))
      return err(
          "The bucket's policy changed since you opened it. Reload to see the new settings.");
  }
  return settled(blank(policy) ? deletePolicy(ctx, c, bucket) : putPolicy(ctx, c, bucket, policy));
}

Status writeVersioning(const Context& ctx, const Client& c, const std::string& bucket,
                       bool enabled) {
  return settled(putVersioning(ctx, c, bucket, enabled ? "Enabled" : "Suspended"));
}

}  // namespace vfs::s3admin
