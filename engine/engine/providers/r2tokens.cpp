/*
 * Lists, creates and deletes the Cloudflare API tokens that serve as R2 access keys. Tokens live
 * in two places, under the account and under the user, and listing and creating go through both in
 * the order of placesOf, collecting a note for each place that fails. r2Scope turns a token's
 * policies into a short text and decides whether it is an R2 token at all. The place's name
 * becomes the key's owner, and r2DeleteToken needs it back to choose the right path.
 */
#include "engine/providers/r2tokens.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/jsonread.h"
#include "base/strings.h"
#include "base/timefmt.h"
#include "engine/providers/cloudflare.h"
#include "engine/providers/r2.h"
#include "store/connections.h"

namespace vfs::engine {

namespace {

// These prefixes are used both to build a new token's resources and to read those of listed ones,
// so the two directions must stay in step.
const std::string kBucketResource = "com.cloudflare.edge.r2.bucket.";
const std::string kAccountResource = "com.cloudflare.api.account.";

// The R2 permission groups by the ids Cloudflare documents for them. Cloudflare calls the names
// cosmetic: a group is known by its id, and by its name only when its id is another.
struct Group {
  const char* id;
  const char* name;
};
const Group kRead{"b4992e1108244f5d8bfbd5744320c2e1", "Workers R2 Storage Read"};
const Group kWrite{"bf7481a1826f439697cb59a20b22293e", "Workers R2 Storage Write"};
const Group kItemRead{"6a018a9f2fc74eb6b293b0c548f38b39", "Workers R2 Storage Bucket Item Read"};
const Group kItemWrite{"2efd5506f9c8494dacb1fa10a3e7d5b6", "Workers R2 Storage Bucket Item Write"};

// The name a listed group stands for: the documented name of its id, else the name it carries.
std::string groupName(const Json& g) {
  std::string id = jsonText(g, "id");
  // The id comes first, so a known group that was renamed still gives the name that r2Scope
  // compares with.
  for (const Group* known : {&kRead, &kWrite, &kItemRead, &kItemWrite})
    if (id == known->id) return known->name;
  return jsonText(g, "name");
}

// One collection of tokens: its name goes into notes and AccessKey owners, its path is the base
// for listing, creating and reading permission groups.
struct Place {
  const char* name;
  std::string path;
};

// The order counts: r2CreateToken stops at the first place that works, so an account token is
// preferred to a user one.
std::vector<Place> placesOf(const std::string& account) {
  return {{"account", "/accounts/" + cfEscape(account) + "/tokens"}, {"user", "/user/tokens"}};
}

// A missing or unreadable time gives the zero SysTime, which callers must take as "not known".
SysTime timeOf(const Json& token, const char* key) {
  auto t = parseRFC3339(jsonText(token, key));
  return t ? *t : SysTime{};
}

// Write access includes the matching read group. An unknown word gives an empty list, which
// r2CreateToken reports as an error.
std::vector<Group> groupsFor(const std::string& access) {
  if (access == "admin-read") return {kRead};
  if (access == "admin-write") return {kRead, kWrite};
  if (access == "object-read") return {kItemRead};
  if (access == "object-write") return {kItemRead, kItemWrite};
  return {};
}

// The listed group that is `want`: the one with its id, else the one with its name.
std::string groupId(const Json& groups, const Group& want) {
  if (!groups.is_array()) return "";
  for (const auto& g : groups)
    if (jsonText(g, "id") == want.id) return want.id;
  for (const auto& g : groups)
    if (jsonText(g, "name") == want.name) return jsonText(g, "id");
  return "";
}

// Walks a policy's resources: bucket resources name their buckets; a bucket wildcard, the account
// or a zone covers all buckets. An account whose value is an object grants only what it nests.
void scanResources(const Json& resources, bool& allBuckets, std::set<std::string>& buckets) {
  for (const auto& [key, value] : resources.items()) {
    // Must come before the prefix check below, which would otherwise count the account key as
    // covering all buckets. With an object as value, only the nested keys decide.
    if (value.is_object() && key.rfind(kAccountResource, 0) == 0) {
      scanResources(value, allBuckets, buckets);
      continue;
    }
    if (key.rfind(kBucketResource, 0) != 0) {
      allBuckets = true;
      continue;
    }
    // <account>_<jurisdiction>_<bucket>
    std::string rest = key.substr(kBucketResource.size());
    if (rest == "*") allBuckets = true;
    // Cuts at the second underscore only, as bucket names are taken whole: "abc_default_my_bucket"
    // has underscores at 3 and 11 and gives "my_bucket". A rest with fewer than two, such as "*",
    // adds no name.
    size_t a = rest.find('_');
    size_t b = a == std::string::npos ? a : rest.find('_', a + 1);
    if (b != std::string::npos) buckets.insert(rest.substr(b + 1));
  }
}

std::string joined(const std::vector<std::string>& notes) {
  std::string out;
  for (const auto& n : notes) out += (out.empty() ? "" : "; ") + n;
  return out;
}

}  // namespace

// Gathers the groups and buckets of all allowing R2 policies first and words them afterwards, so
// the text describes the token as a whole. A token without R2 groups returns with isR2 false and
// no text.
R2Scope r2Scope(const Json& token) {
  std::set<std::string> groups, buckets;
  bool allBuckets = false;
  auto policies = token.is_object() ? token.find("policies") : token.end();
  if (policies != token.end() && policies->is_array()) {
    for (const auto& p : *policies) {
      std::string effect = jsonText(p, "effect");
      // A policy without an effect counts as allowing; one with another effect, such as "deny",
      // grants nothing and is left out.
      if (!effect.empty() && effect != "allow") continue;
      bool r2 = false;
      if (auto pg = p.find("permission_groups"); pg != p.end() && pg->is_array()) {
        for (const auto& g : *pg) {
          std::string name = groupName(g);
          // Matches the known groups by their documented names and also unknown groups that carry
          // R2 in theirs; the latter end up as plain "R2" below.
          if (name.find("R2") != std::string::npos) {
            groups.insert(name);
            r2 = true;
          }
        }
      }
      // The resources of a policy without R2 groups must not count, or a zone in it would make the
      // token look as if it covered all buckets.
      if (!r2) continue;
      auto resources = p.find("resources");
      if (resources != p.end() && resources->is_object())
        scanResources(*resources, allBuckets, buckets);
    }
  }
  R2Scope s;
  s.isR2 = !groups.empty();
  if (!s.isR2) return s;
  auto has = [&](const Group& g) { return groups.count(g.name) > 0; };
  std::string words;
  // Goes from the widest access to the narrowest, and the first match wins. A token with both
  // admin groups, as "admin-write" creates, reads "Admin Read & Write".
  if (has(kWrite))
    words = "Admin Read & Write";
  else if (has(kRead) && has(kItemWrite))
    words = "Admin Read, Object Write";
  else if (has(kRead))
    words = "Admin Read";
  else if (has(kItemWrite))
    words = "Object Read & Write";
  else if (has(kItemRead))
    words = "Object Read";
  else
    words = "R2";
  const std::string dot = " \u00b7 ";
  // Admin groups apply to the account, so bucket names are not shown for them. A wildcard beside
  // named buckets also wins, as it covers them.
  if (words.rfind("Admin", 0) == 0 || allBuckets || buckets.empty()) {
    s.text = words + dot + "all buckets";
  } else {
    std::string names;
    for (const auto& n : buckets) names += (names.empty() ? "" : ", ") + n;  // std::set: byte order
    s.text = words + dot + names;
  }
  return s;
}

AccessKey r2Key(const Json& token, const std::string& owner) {
  AccessKey k;
  k.id = jsonText(token, "id");
  k.name = jsonText(token, "name");
  k.status = jsonText(token, "status");
  k.created = timeOf(token, "issued_on");
  k.lastUsed = timeOf(token, "last_used_on");
  k.expires = timeOf(token, "expires_on");
  k.scope = r2Scope(token).text;
  k.owner = owner;
  return k;
}

// One place may fail without spoiling the list, since a token often has rights to only one of
// them. Only a cancelled call or a failure of both places ends in an error.
Result<std::vector<AccessKey>> r2Tokens(const Context& ctx, const std::string& connection) {
  auto admin = r2Admin(ctx, connection);
  if (!admin) return admin.error();
  std::vector<AccessKey> keys;
  std::vector<std::string> notes;
  for (const auto& place : placesOf(admin->account)) {
    auto listed = cfPagedList(ctx, admin->token, place.path, 50);
    if (!listed) {
      if (listed.error().cancelled) return listed.error();
      notes.push_back(std::string(place.name) + " tokens: " + listed.error().message);
      continue;
    }
    for (const auto& t : *listed)
      if (r2Scope(t).isR2) keys.push_back(r2Key(t, place.name));
  }
  // Two is the number of places in placesOf; if a place is added there, this count has to follow.
  if (notes.size() == 2)
    return err(
        joined(notes) +
        ". The Cloudflare API token needs Account API Tokens Read (or User API Tokens Read)");
  // Ignores case. The sort is stable, so tokens of equal name keep their order, with the account's
  // before the user's.
  std::stable_sort(keys.begin(), keys.end(), [](const AccessKey& a, const AccessKey& b) {
    return toLower(a.name) < toLower(b.name);
  });
  return keys;
}

// Checks the name and access, builds the resources once, then tries each place until one creates
// the token. The bucket list matters for object access only; admin access ignores it.
Result<NewKey> r2CreateToken(const Context& ctx, const std::string& connection,
                             const std::string& name, const std::string& access,
                             const std::vector<std::string>& buckets) {
  auto admin = r2Admin(ctx, connection);
  if (!admin) return admin.error();
  std::string tokenName = trim(name);
  if (tokenName.empty()) return err("a token needs a name");
  std::vector<Group> wanted = groupsFor(access);
  if (wanted.empty()) return err("unknown access " + store::quote(access));

  // Object groups apply to buckets only: the named buckets of this jurisdiction, or every bucket
  // nested under the account. Admin groups apply to the account.
  Json resources = Json::object();
  if (access == "object-read" || access == "object-write") {
    // For account "abc" without a jurisdiction and bucket "site" the key ends in
    // "abc_default_site", the form scanResources takes apart again.
    const std::string prefix = kBucketResource + admin->account + "_" +
                               (admin->jurisdiction.empty() ? "default" : admin->jurisdiction) +
                               "_";
    // The set drops repeated names and gives the resources a fixed order whatever the caller's.
    // Blank names are skipped.
    std::set<std::string> named;  // byte order
    for (const auto& b : buckets)
      if (!trim(b).empty()) named.insert(trim(b));
    for (const auto& b : named) resources[prefix + b] = "*";
    // The wildcard is nested in an object under the account key, the shape that scanResources
    // walks into and reports as all buckets.
    if (named.empty())
      resources[kAccountResource + admin->account] = Json{{kBucketResource + "*", "*"}};
  } else {
    resources[kAccountResource + admin->account] = "*";
  }

  std::vector<std::string> notes;
  for (const auto& place : placesOf(admin->account)) {
    Json groups;
    // The groups are asked for at each place, so the ids in the policy are ones that this place
    // offers.
    auto got = cfDo(ctx, "GET", admin->token, place.path + "/permission_groups", nullptr, &groups);
    if (!got) {
      if (got.error().cancelled) return got.error();
      notes.push_back(std::string(place.name) + ": " + got.error().message);
      continue;
    }
    Json ids = Json::array();
    for (const auto& want : wanted) {
      std::string id = groupId(groups, want);
      // Ends the whole call instead of trying the next place: the list was readable, so this isn't
      // a matter of the token's rights.
      if (id.empty())
        return err("cloudflare has no " + store::quote(want.name) + " permission group");
      ids.push_back(Json{{"id", id}});
    }
    Json policy = {{"effect", "allow"}, {"resources", resources}, {"permission_groups", ids}};
    Json body = {{"name", tokenName}, {"policies", Json::array({policy})}};
    Json made;
    // A failure here moves on to the next place as well, as a token may be allowed to read the
    // groups but not to create.
    auto created = cfDo(ctx, "POST", admin->token, place.path, &body, &made);
    if (!created) {
      if (created.error().cancelled) return created.error();
      notes.push_back(std::string(place.name) + ": " + created.error().message);
      continue;
    }
    NewKey k;
    k.key = r2Key(made, place.name);
    k.token = jsonText(made, "value");
    // Cloudflare gives a token's value only in the reply that creates it. Without it the key is
    // useless, so the error names the id by which the token can be found and deleted.
    if (k.token.empty())
      return err("cloudflare created the token " + store::quote(k.key.id) +
                 " but didn't return its value");
    // The secret is worked out from the token's value, so it can be had only now, while the value
    // is at hand.
    k.secret = r2Secret(k.token);
    return k;
  }
  return err("couldn't create the token (" + joined(notes) +
             "). The Cloudflare API token needs Account API Tokens Edit (or User API Tokens Edit)");
}

Status r2DeleteToken(const Context& ctx, const std::string& connection, const std::string& id,
                     const std::string& owner) {
  auto admin = r2Admin(ctx, connection);
  if (!admin) return admin.error();
  // The owner is the one r2Tokens put in the key. Anything but "user" means the account, and the
  // other place isn't tried when the delete fails.
  std::string path = owner == "user"
                         ? "/user/tokens/" + cfEscape(id)
                         : "/accounts/" + cfEscape(admin->account) + "/tokens/" + cfEscape(id);
  auto done = cfDo(ctx, "DELETE", admin->token, path, nullptr, nullptr);
  if (!done) return done.error();
  return Status::success();
}

}  // namespace vfs::engine
