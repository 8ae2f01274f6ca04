/*
 * Runs IAM actions over the S3 client. open() turns an S3 configuration into one for IAM, and
 * call() posts an action as a signed form and hands back the raw answer. The methods that return
 * data parse that answer into a local XML document, let resultOf() find the result element and
 * copy its fields out before the document goes away. A failure at any of these steps ends the
 * method and is returned as its outcome.
 */
#include "s3admin/iam.h"

#include <cstdlib>

#include <pugixml.hpp>

namespace vfs::s3admin {

namespace {

const char* kAwsIam = "https://iam.amazonaws.com";

// Names and values are both encoded, so that an "&" or "=" in a value can't start another
// parameter. GetUser without parameters gives "Action=GetUser&Version=2010-05-08".
std::string formBody(const std::string& action, const Pairs& params) {
  std::string body = "Action=" + uriEncode(action) + "&Version=2010-05-08";
  for (const auto& [k, v] : params) body += "&" + uriEncode(k) + "=" + uriEncode(v);
  return body;
}

// The <...Result> element of an IAM answer, or a failure for a body that isn't one.
Outcome<pugi::xml_node> resultOf(pugi::xml_document& doc, const std::string& body,
                                 const std::string& action) {
  if (!doc.load_buffer(body.data(), body.size()))
    return transportFailure("IAM " + action + ": unreadable answer");
  // Both element names derive from the action: "ListUsers" is looked up as ListUsersResponse, then
  // ListUsersResult. A missing outer element yields a null node whose child is null too, so one
  // check covers both. The node points into doc, which must outlive it.
  pugi::xml_node n = doc.child((action + "Response").c_str()).child((action + "Result").c_str());
  if (!n) return transportFailure("IAM " + action + ": unexpected answer");
  return n;
}

// A date that is missing or can't be parsed becomes the zero time, not a failure.
SysTime timeOf(pugi::xml_node n, const char* name) {
  auto t = parseRFC3339(n.child_value(name));
  return t ? *t : SysTime{};
}

IamAccessKey keyOf(pugi::xml_node n) {
  IamAccessKey k;
  k.id = n.child_value("AccessKeyId");
  k.user = n.child_value("UserName");
  k.status = n.child_value("Status");
  k.created = timeOf(n, "CreateDate");
  return k;
}

// Leaving UserName out is how IAM is asked about the caller's own keys, so an empty user must not
// go out as an empty parameter.
Pairs withUser(Pairs p, const std::string& user) {
  if (!user.empty()) p.emplace_back("UserName", user);
  return p;
}

}  // namespace

// A variable that is set but empty counts as unset.
std::string iamEndpoint() {
  const char* v = std::getenv("VANTRELFS_IAM_ENDPOINT");
  return v && *v ? v : kAwsIam;
}

Result<IamClient> IamClient::open(Config cfg) {
  // The endpoint has to be replaced before the CA check below, which compares the new value; an
  // overridden endpoint keeps the section's CA.
  cfg.endpoint = iamEndpoint();
  // A section's private CA is for its S3 endpoint, not for AWS's IAM.
  if (cfg.endpoint == kAwsIam) cfg.caCertFile.clear();
  cfg.region = "us-east-1";
  cfg.pathStyle = true;
  auto c = Client::open(std::move(cfg));
  if (!c.ok()) return c.error();
  return IamClient(std::move(c.value()));
}

Outcome<std::string> IamClient::call(const Context& ctx, const std::string& action,
                                     const Pairs& params) const {
  std::string body = formBody(action, params);
  Request r;
  r.method = "POST";
  r.service = "iam";
  r.region = "us-east-1";
  r.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}};
  r.body = body;
  auto resp = m_client.send(ctx, r);
  VFS_TRY(resp);
  return std::move(resp->body);
}

Outcome<std::string> IamClient::getUser(const Context& ctx) const {
  auto body = call(ctx, "GetUser", {});
  VFS_TRY(body);
  pugi::xml_document doc;
  auto res = resultOf(doc, *body, "GetUser");
  VFS_TRY(res);
  return std::string(res->child("User").child_value("UserName"));
}

Outcome<IamUsersPage> IamClient::listUsers(const Context& ctx, const std::string& marker) const {
  Pairs p;
  if (!marker.empty()) p.emplace_back("Marker", marker);
  auto body = call(ctx, "ListUsers", p);
  VFS_TRY(body);
  pugi::xml_document doc;
  auto res = resultOf(doc, *body, "ListUsers");
  VFS_TRY(res);
  IamUsersPage page;
  for (pugi::xml_node m : res->child("Users").children("member"))
    page.names.push_back(m.child_value("UserName"));
  // Anything but the exact text "true", a missing element included, counts as the last page.
  page.truncated = std::string(res->child_value("IsTruncated")) == "true";
  page.marker = res->child_value("Marker");
  if (page.marker.empty()) page.truncated = false;  // a next page nobody can ask for
  return page;
}

Outcome<std::vector<IamAccessKey>> IamClient::listAccessKeys(const Context& ctx,
                                                             const std::string& user) const {
  auto body = call(ctx, "ListAccessKeys", withUser({}, user));
  VFS_TRY(body);
  pugi::xml_document doc;
  auto res = resultOf(doc, *body, "ListAccessKeys");
  VFS_TRY(res);
  std::vector<IamAccessKey> keys;
  for (pugi::xml_node m : res->child("AccessKeyMetadata").children("member"))
    keys.push_back(keyOf(m));
  return keys;
}

Outcome<IamNewKey> IamClient::createAccessKey(const Context& ctx, const std::string& user) const {
  auto body = call(ctx, "CreateAccessKey", withUser({}, user));
  VFS_TRY(body);
  pugi::xml_document doc;
  auto res = resultOf(doc, *body, "CreateAccessKey");
  VFS_TRY(res);
  pugi::xml_node k = res->child("AccessKey");
  IamNewKey out;
  out.key = keyOf(k);
  // IAM reveals the secret only in this answer, so a caller that loses it has to create another
  // key.
  out.secret = k.child_value("SecretAccessKey");
  return out;
}

Done IamClient::updateAccessKey(const Context& ctx, const std::string& id,
                                const std::string& status, const std::string& user) const {
  // Success of the request is all that counts here; the answer's body isn't parsed, so its form
  // can't make the update fail.
  VFS_TRY(call(ctx, "UpdateAccessKey", withUser({{"AccessKeyId", id}, {"Status", status}}, user)));
  return done();
}

Done IamClient::deleteAccessKey(const Context& ctx, const std::string& id,
                                const std::string& user) const {
  VFS_TRY(call(ctx, "DeleteAccessKey", withUser({{"AccessKeyId", id}}, user)));
  return done();
}

Outcome<SysTime> IamClient::accessKeyLastUsed(const Context& ctx, const std::string& id) const {
  auto body = call(ctx, "GetAccessKeyLastUsed", {{"AccessKeyId", id}});
  VFS_TRY(body);
  pugi::xml_document doc;
  auto res = resultOf(doc, *body, "GetAccessKeyLastUsed");
  VFS_TRY(res);
  // IAM gives no date for a key that was never used, which timeOf() turns into zero.
  return timeOf(res->child("AccessKeyLastUsed"), "LastUsedDate");
}

}  // namespace vfs::s3admin
