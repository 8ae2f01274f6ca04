/*
 * Tests the secret functions against three backends: the table inside the process, a Secret
 * Service that can't be reached, and a real keyring. Environment variables choose the backend, and
 * since the code reads them at every call, a fixture can switch it in the middle of a process. The
 * unreachable cases run in child processes, and the real keyring tests are skipped unless asked
 * for. Those check the keyring through libsecret directly as well, so that a mistake in the
 * store's own read can't hide one in its write.
 */
#include "store/secrets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "base/appid.h"
#include "store/connections.h"
#include "testsupport/datafolder.h"

namespace vfs::store {
namespace {

using test::EnvOverride;

// Every test has its own data folder; keyring access is switched off unless a test turns it on.
class SecretsTest : public test::DataFolderTest {};

// The two parts are joined as they are: colons, spaces and underscores stay unescaped.
TEST_F(SecretsTest, AccountIsIdSlashKey) {
  EXPECT_EQ(secretAccount("0123456789ab", "secret_access_key"), "0123456789ab/secret_access_key");
  EXPECT_EQ(secretAccount("rclone:my remote", "cloudflare_api_token"),
            "rclone:my remote/cloudflare_api_token");
}

TEST_F(SecretsTest, ProcessTableStoresReplacesAndDeletes) {
  // The table lives as long as the process, so this expects that no earlier test in it stored the
  // same account.
  auto missing = keychainGet("a1/token");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "secret not found");

  ASSERT_TRUE(keychainSet("a1/token", "VantrelFS (token)", "first"));
  // A neighbour under the same id, to show that replacing and deleting touch only their own entry.
  ASSERT_TRUE(keychainSet("a1/other", "VantrelFS (other)", "unrelated"));
  // The table has no place for a label, so only the value counts here.
  ASSERT_TRUE(keychainSet("a1/token", "ignored", "second"));
  auto got = keychainGet("a1/token");
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, "second");

  // The id/key functions address the same table entries.
  auto byKey = secret("a1", "other");
  ASSERT_TRUE(byKey);
  EXPECT_EQ(*byKey, "unrelated");
  ASSERT_TRUE(setSecret("a1", "token", "third"));
  EXPECT_EQ(*keychainGet("a1/token"), "third");

  ASSERT_TRUE(deleteSecret("a1", "token"));
  EXPECT_EQ(keychainGet("a1/token").error().message, "secret not found");
  EXPECT_TRUE(keychainDelete("a1/token")) << "deleting a missing item is no error";
  EXPECT_EQ(*keychainGet("a1/other"), "unrelated");
}

// Without a reachable Secret Service every operation fails at once with a keyring error
// that names the account and never the value. Each case runs in a fresh process because
// the session bus connection is cached for the life of a process.
TEST_F(SecretsTest, UnreachableSecretServiceGivesCleanErrors) {
  // In this style the child starts the test program anew instead of just forking, so it can't
  // inherit a bus connection the parent already made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    // No value stands for a variable that is not set at all.
    std::optional<std::string> busAddress;
  } cases[] = {
      {"socket that does not exist", "unix:path=" + m_dir + "/no-such-bus"},
      {"no bus address and no display", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The exit code tells the outcome: 0 when all three calls failed without showing the value, 1
    // when one of them succeeded, 2 when an error contains the value. The pattern then checks on
    // stderr that each message names its operation and the account, followed by some reason.
    EXPECT_EXIT(
        {
          EnvOverride bus("DBUS_SESSION_BUS_ADDRESS", c.busAddress);
          EnvOverride display("DISPLAY", std::nullopt);
          EnvOverride runtime("XDG_RUNTIME_DIR", m_dir);
          EnvOverride on("VANTRELFS_NO_KEYCHAIN", std::nullopt);
          const std::string value = "value-that-must-not-leak";
          auto r = keychainGet("c0ffee000001/token");
          auto s = keychainSet("c0ffee000001/token", "VantrelFS (token)", value);
          auto d = keychainDelete("c0ffee000001/token");
          int code = 0;
          if (r || s || d) {
            // Kept apart from the other branch, which reads error() and so needs three failed
            // results.
            code = 1;
          } else {
            std::string all =
                r.error().message + "\n" + s.error().message + "\n" + d.error().message;
            if (all.find(value) != std::string::npos) code = 2;
            std::fprintf(stderr, "%s\n", all.c_str());
          }
          std::error_code ec;
          std::filesystem::remove_all(m_dir, ec);  // this process never reaches TearDown
          std::_Exit(code);
        },
        ::testing::ExitedWithCode(0),
        "keyring read c0ffee000001/token: .+\nkeyring write c0ffee000001/token: .+\n"
        "keyring delete c0ffee000001/token: .+");
  }
}

// ---- The real keyring (Secret Service). Run with VANTRELFS_TEST_KEYRING=1 on a session bus
// with an unlocked keyring; ctest's "keyring" entry sets that up.

// The labels of the items with the application's service and this account.
std::vector<std::string> keyringLabels(const std::string& account) {
  // The table has no free functions and only borrows its strings, so account must outlive it.
  GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attrs, const_cast<char*>("service"), const_cast<char*>(kAppId));
  g_hash_table_insert(attrs, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  GError* e = nullptr;
  // Passing no schema matches on the two attributes alone. SECRET_SEARCH_ALL matters: without it a
  // single match would come back and a duplicate item would go unnoticed.
  GList* items = secret_service_search_sync(
      nullptr, nullptr, attrs,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr, &e);
  g_hash_table_unref(attrs);
  std::vector<std::string> labels;
  if (e) {
    // ADD_FAILURE marks the test as failed but goes on, so the function can still return a value;
    // the fatal ASSERT macros work only in functions returning void.
    ADD_FAILURE() << "search: " << e->message;
    g_error_free(e);
    return labels;
  }
  for (GList* l = items; l; l = l->next) {
    gchar* label = secret_item_get_label(SECRET_ITEM(l->data));
    // An item without a label still adds an entry, so the size of the list is the number of items.
    labels.emplace_back(label ? label : "");
    g_free(label);
  }
  // Frees the list and drops the reference held on each item.
  g_list_free_full(items, g_object_unref);
  return labels;
}

// Works on the user's actual keyring, so it runs only on request, under a fresh id, and removes
// what it stored.
class KeyringTest : public SecretsTest {
 protected:
  void SetUp() override {
    const char* on = std::getenv("VANTRELFS_TEST_KEYRING");
    // The skip returns from SetUp at once, so neither the base set-up nor the override below takes
    // place.
    if (!on || std::string(on) != "1")
      GTEST_SKIP() << "set VANTRELFS_TEST_KEYRING=1 to use the real keyring";
    SecretsTest::SetUp();
    // The base fixture's override goes before the new one is made; in the other order, ending it
    // could change the variable again.
    m_noKeychain.reset();
    m_keyringOn.emplace("VANTRELFS_NO_KEYCHAIN", std::nullopt);
    m_id = newID();
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp as well. An empty m_keyringOn shows that case, where
    // there is nothing to undo.
    if (!m_keyringOn) return;
    // Must come before the reset below, while calls still reach the keyring and not the table. A
    // test that stores a secret under another key has to add it here, or the item stays behind.
    // Keys that were not used do no harm, as deleting a missing item succeeds.
    for (const char* key : {"token", "secret_access_key", "password"})
      (void)keychainDelete(secretAccount(m_id, key));
    m_keyringOn.reset();
    SecretsTest::TearDown();
  }

  std::optional<EnvOverride> m_keyringOn;
  std::string m_id;
};

TEST_F(KeyringTest, SetGetReplaceKeepsLabelDelete) {
  const std::string account = secretAccount(m_id, "token");
  auto missing = keychainGet(account);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "secret not found");

  // Characters of several bytes show that the value's length is taken in bytes and comes back
  // whole.
  const std::string first = "pässwörd ✓ 1";
  ASSERT_TRUE(keychainSet(account, "VantrelFS (token)", first));
  auto got = keychainGet(account);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, first);
  // Comparing whole lists checks the label and also that there is exactly one item.
  EXPECT_EQ(keyringLabels(account), std::vector<std::string>{"VantrelFS (token)"});

  // Writing again changes only the value: still one item, still the first label.
  ASSERT_TRUE(keychainSet(account, "VantrelFS: another label (token)", "second"));
  EXPECT_EQ(*keychainGet(account), "second");
  EXPECT_EQ(keyringLabels(account), std::vector<std::string>{"VantrelFS (token)"});

  ASSERT_TRUE(keychainDelete(account));
  EXPECT_EQ(keychainGet(account).error().message, "secret not found");
  EXPECT_TRUE(keyringLabels(account).empty());
  EXPECT_TRUE(keychainDelete(account)) << "deleting a missing item is no error";
}

TEST_F(KeyringTest, SaveConnectionKeepsSecretsInTheKeyringOnly) {
  // The fresh id makes the value unique, so finding it in a file can only mean that this test's
  // secret was written there.
  const std::string value = "kr-secret-" + newID();
  Connection c;
  c.name = "Photos bucket";
  c.preset = "s3";
  c.backend = "s3";
  // The secret is put among the plain options on purpose: the save must keep it off the disk even
  // then.
  c.options = {{"access_key_id", "AKIA"}, {"secret_access_key", value}};
  auto saved = saveConnection(c, {{"secret_access_key", value}, {"password", "pw-" + value}});
  ASSERT_TRUE(saved) << saved.error().message;
  // From here TearDown cleans up under the saved connection's id instead of the one made in SetUp.
  m_id = saved->id;

  EXPECT_EQ(keyringLabels(secretAccount(m_id, "secret_access_key")),
            std::vector<std::string>{"VantrelFS: Photos bucket (secret_access_key)"});
  EXPECT_EQ(*secret(m_id, "secret_access_key"), value);
  // Looks through every regular file in the data folder. The password also contains value, so one
  // search covers both secrets.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(value), std::string::npos) << entry.path();
  }

  // An empty value removes the item; deleting the connection removes the rest.
  ASSERT_TRUE(saveConnection(*saved, {{"password", ""}}));
  EXPECT_TRUE(keyringLabels(secretAccount(m_id, "password")).empty());
  ASSERT_TRUE(deleteConnection(m_id));
  // Nothing deleted this secret directly, so its absence shows that deleteConnection removed it.
  EXPECT_EQ(secret(m_id, "secret_access_key").error().message, "secret not found");
}

}  // namespace
}  // namespace vfs::store
