#include "store/secrets.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include <libsecret/secret.h>

#include "base/appid.h"

namespace vfs::store {

namespace {

// Items are found by their attributes alone, so items written under another schema
// name with the same service and account are still the same secret.
const SecretSchema* schema() {
  static const SecretSchema s = {
      kAppId,
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
  };
  return &s;
}

// The in-process table used when the keyring is switched off.
std::mutex tableMutex;
std::map<std::string, std::string>& table() {
  static std::map<std::string, std::string> t;
  return t;
}

// The attributes of one item; the table keeps pointers to the given strings.
struct Attributes {
  GHashTable* h;
  explicit Attributes(const std::string& account) : h(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(h, const_cast<char*>("service"), const_cast<char*>(kAppId));
    g_hash_table_insert(h, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  }
  ~Attributes() { g_hash_table_unref(h); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
};

// The reason of a failed call; never contains the secret, only what the keyring reports.
Error keyringError(const char* op, const std::string& account, GError* e) {
  std::string reason = e && e->message ? e->message : "unknown error";
  if (e) g_error_free(e);
  return err("keyring " + std::string(op) + " " + account + ": " + reason);
}

void freeItems(GList* items) { g_list_free_full(items, g_object_unref); }

}  // namespace

bool keychainDisabled() {
  const char* v = std::getenv("VANTRELFS_NO_KEYCHAIN");
  return v && *v;
}

std::string secretAccount(const std::string& id, const std::string& key) { return id + "/" + key; }

Result<std::string> keychainGet(const std::string& account) {
  if (keychainDisabled()) {
    std::lock_guard<std::mutex> lock(tableMutex);
    auto it = table().find(account);
    if (it == table().end()) return err("secret not found");
    return it->second;
  }
  Attributes attrs(account);
  GError* e = nullptr;
  SecretValue* sv = secret_service_lookup_sync(nullptr, schema(), attrs.h, nullptr, &e);
  if (e) {
    if (sv) secret_value_unref(sv);
    return keyringError("read", account, e);
  }
  if (!sv) return err("secret not found");
  gsize length = 0;
  const gchar* bytes = secret_value_get(sv, &length);
  std::string value(bytes ? bytes : "", bytes ? length : 0);
  secret_value_unref(sv);
  return value;
}

Status keychainSet(const std::string& account, const std::string& label, const std::string& value) {
  if (keychainDisabled()) {
    std::lock_guard<std::mutex> lock(tableMutex);
    table()[account] = value;
    return Status::success();
  }
  Attributes attrs(account);
  GError* e = nullptr;
  // An existing item keeps its label and only gets the new value.
  GList* items = secret_service_search_sync(
      nullptr, schema(), attrs.h,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                     SECRET_SEARCH_LOAD_SECRETS),
      nullptr, &e);
  if (e) {
    freeItems(items);
    return keyringError("write", account, e);
  }
  SecretValue* sv = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
  if (items) {
    for (GList* l = items; l && !e; l = l->next)
      secret_item_set_secret_sync(SECRET_ITEM(l->data), sv, nullptr, &e);
    freeItems(items);
  } else {
    secret_service_store_sync(nullptr, schema(), attrs.h, SECRET_COLLECTION_DEFAULT, label.c_str(),
                              sv, nullptr, &e);
  }
  secret_value_unref(sv);
  if (e) return keyringError("write", account, e);
  return Status::success();
}

Status keychainDelete(const std::string& account) {
  if (keychainDisabled()) {
    std::lock_guard<std::mutex> lock(tableMutex);
    table().erase(account);
    return Status::success();
  }
  Attributes attrs(account);
  GError* e = nullptr;
  // FALSE without an error means there was nothing to delete.
  secret_service_clear_sync(nullptr, schema(), attrs.h, nullptr, &e);
  if (e) return keyringError("delete", account, e);
  return Status::success();
}

Result<std::string> secret(const std::string& id, const std::string& key) {
  return keychainGet(secretAccount(id, key));
}

Status setSecret(const std::string& id, const std::string& key, const std::string& value) {
  return keychainSet(secretAccount(id, key), "VantrelFS (" + key + ")", value);
}

Status deleteSecret(const std::string& id, const std::string& key) {
  return keychainDelete(secretAccount(id, key));
}

}  // namespace vfs::store
