/*
 * Checks how option metadata from the storage library turns into connection forms. The first tests
 * feed single hand-built options to the rule functions. The next ones send a fixed JSON reply
 * through parseProviders and pass the merged backends on to presetsFrom, backendsFrom and
 * secretOptionKeys. The last group does the same with the real library: its fixture class fetches
 * the reply once, keeps the raw JSON beside the merged list, and lets the tests compare one with
 * the other. The small lookup helpers return pointers into the lists they search, so those lists
 * have to outlive the pointers.
 */
#include "engine/connections/presets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "library/rclone.h"

namespace vfs::engine {
namespace {

// Sets sensitive because isSecret looks at the key name only for a sensitive option, and
// parseProviders sets it as well. A default that isn't given is the JSON string "", not JSON null.
LibOption option(const std::string& name, const std::string& type = "string", Json def = "") {
  LibOption o;
  o.name = name;
  o.type = type;
  o.defaultValue = std::move(def);
  o.sensitive = true;
  return o;
}

// The result points into p.fields, so the preset must stay alive and unchanged while it is used.
// Some tests expect nullptr, to show that an option was kept out of a form.
const Field* fieldOf(const Preset& p, const std::string& key) {
  for (const auto& f : p.fields)
    if (f.key == key) return &f;
  return nullptr;
}

// Returns the first match, so it suits lists with distinct ids such as those of presetsFrom. The
// bare backend entries checked below carry the id "custom" and are looked up by backend name
// instead.
const Preset* presetOf(const std::vector<Preset>& list, const std::string& id) {
  for (const auto& p : list)
    if (p.id == id) return &p;
  return nullptr;
}

// Both names must match: an option of the same name in another backend is passed over. The result
// points into lib, and an unknown backend gives nullptr just as an unknown option does.
const LibOption* optionOf(const std::vector<LibBackend>& lib, const std::string& backend,
                          const std::string& name) {
  for (const auto& b : lib)
    if (b.name == backend)
      for (const auto& o : b.options)
        if (o.name == name) return &o;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Rules on single options

TEST(Presets, IsSecretFollowsTheKeyRules) {
  // The rows follow the order in which the rules apply: the password flag wins, then a missing
  // sensitive flag ends the matter, and then the name decides. Near neighbours show how fine the
  // name rules are: "key_pem" is secret but "key_file" isn't, and "sse_customer_key" is secret but
  // its "_md5" form isn't.
  struct Case {
    const char* name;
    bool password;
    bool sensitive;
    bool secret;
  } cases[] = {
      {"anything", true, false, true},             // a password always is
      {"secret_access_key", false, false, false},  // not sensitive: the key rules aren't asked
      {"sse_customer_key", false, true, true},
      {"sse_customer_key_base64", false, true, true},
      {"sse_customer_key_md5", false, true, false},
      {"connection_string", false, true, true},
      {"client_id", false, true, false},
      {"access_key_id", false, true, false},
      {"service_account_file", false, true, false},
      {"key_file", false, true, false},
      {"account", false, true, false},
      {"user", false, true, false},
      {"host", false, true, false},
      {"key", false, true, true},
      {"secret_access_key", false, true, true},
      {"client_secret", false, true, true},
      {"token", false, true, true},
      {"bearer_token", false, true, true},
      {"pass", false, true, true},
      {"sas_url", false, true, true},
      {"key_pem", false, true, true},
      {"service_account_credentials", false, true, true},
      {"api_key", false, true, true},
      {"region", false, true, false},
      {"endpoint", false, true, false},
  };
  for (const auto& c : cases) {
    // A fresh option for each row, so no flag carries over from the row before.
    LibOption o = option(c.name);
    o.isPassword = c.password;
    o.sensitive = c.sensitive;
    EXPECT_EQ(isSecret(o), c.secret)
        << c.name << " password=" << c.password << " sensitive=" << c.sensitive;
  }
}

TEST(Presets, OptionDefaultText) {
  // The type matters as much as the value. A bool that is false keeps the text "false", while a
  // string option whose default is "false" comes out empty. Zero and "off" also come out empty, so
  // the number 0 with the text "0" gives "".
  struct Case {
    const char* type;
    // Held as Json so that one table can mix null, strings, bools, numbers and an object, the way
    // a library reply does.
    Json def;
    const char* defaultStr;
    const char* want;
  } cases[] = {
      {"string", nullptr, "", ""},
      {"string", "", "", ""},
      {"string", "WORKGROUP", "WORKGROUP", "WORKGROUP"},
      {"bool", false, "false", "false"},
      {"bool", true, "true", "true"},
      {"int", 0, "0", ""},
      {"int", 22, "22", "22"},
      {"int", 21, "", "21"},  // no text form given: made from the value
      {"SizeSuffix", 5242880, "5Mi", "5Mi"},
      {"SizeSuffix", -1, "off", ""},
      {"SizeSuffix", 0, "0", ""},
      {"Duration", 60000000000LL, "1m0s", "1m0s"},
      {"string", "off", "off", ""},
      {"string", "false", "false", ""},
      {"Time", Json::object(), "off", ""},
  };
  for (const auto& c : cases) {
    LibOption o = option("x", c.type, c.def);
    o.defaultStr = c.defaultStr;
    EXPECT_EQ(optionDefault(o), c.want) << c.type << " " << c.def.dump() << " " << c.defaultStr;
  }
}

TEST(Presets, FieldKindFollowsTheOptionType) {
  // The rows fix which rule wins when several fit: bool and secret both beat the presence of
  // examples, and examples beat plain text. MultiEncoder stays text although its default is a
  // number, so the default's own type counts only where no type name is given, as in the last row.
  struct Case {
    const char* name;
    const char* type;
    Json def;
    bool examples;
    const char* kind;
  } cases[] = {
      {"flag", "bool", false, false, "bool"},
      {"flag", "bool", false, true, "bool"},  // a yes/no option with examples stays bool
      {"port", "int", 22, false, "number"},
      {"count", "uint32", 0, false, "number"},
      {"size", "SizeSuffix", 0, false, "number"},
      {"wait", "Duration", 0, false, "number"},
      {"encoding", "MultiEncoder", 50331650, false, "text"},
      {"list", "SpaceSepList", nullptr, false, "text"},
      {"region", "string", "", false, "text"},
      {"region", "string", "", true, "choice"},
      {"secret_access_key", "string", "", true, "secret"},
      {"untyped", "", 5, false, "number"},
  };
  for (const auto& c : cases) {
    LibOption o = option(c.name, c.type, c.def);
    // One example is enough to turn a text option into a choice.
    if (c.examples) o.examples = {{"a", "first\nsecond", "AWS"}};
    EXPECT_EQ(fieldFromOption(o).kind, c.kind) << c.name << " " << c.type;
  }
}

TEST(Presets, FieldFromOptionCopiesTheMetadata) {
  // The number is 200 * 1024 * 1024, the same size as the text "200Mi" set on the next line. The
  // field must show the text form, so the two are kept visibly different here.
  LibOption o = option("upload_cutoff", "SizeSuffix", 209715200);
  o.defaultStr = "200Mi";
  o.help = "  Cutoff for switching to chunked upload.\n\nAny files larger than this ...";
  o.required = true;
  o.exclusive = true;
  o.advanced = true;
  o.provider = "!AWS";
  // The first label has a leading space and a second line, to show that labels are trimmed and cut
  // as help texts are. The second example carries a provider, which must reach the choice
  // unchanged.
  o.examples = {{"100Mi", " Small\nmore", ""}, {"1Gi", "", "Ceph"}};
  Field f = fieldFromOption(o);
  EXPECT_EQ(f.key, "upload_cutoff");
  EXPECT_EQ(f.label, "upload cutoff");
  EXPECT_EQ(f.help, "Cutoff for switching to chunked upload.");
  EXPECT_EQ(f.kind, "number");
  EXPECT_EQ(f.defaultValue, "200Mi");
  EXPECT_TRUE(f.required);
  EXPECT_TRUE(f.exclusive);
  EXPECT_TRUE(f.advanced);
  EXPECT_EQ(f.provider, "!AWS");
  // Stops the test on a wrong size, because the lines after it index into choices.
  ASSERT_EQ(f.choices.size(), 2u);
  EXPECT_EQ(f.choices[0].value, "100Mi");
  EXPECT_EQ(f.choices[0].label, "Small");
  EXPECT_EQ(f.choices[1].provider, "Ceph");
}

TEST(Presets, FirstLine) {
  EXPECT_EQ(firstLine("  one line  "), "one line");
  // Blank lines at the start are trimmed before the text is cut at a line break. Cutting first
  // would give an empty string here.
  EXPECT_EQ(firstLine("\n\n  first  \nsecond"), "first");
  EXPECT_EQ(firstLine(""), "");
}

TEST(Presets, ProviderMatches) {
  // A leading "!" turns the whole list round, not just its first name: "!AWS,Ceph" rejects Ceph
  // too. With nothing after it, "!" excludes nobody. Names are compared whole, so "Ce" doesn't
  // match "Ceph".
  struct Case {
    const char* filter;
    const char* provider;
    bool match;
  } cases[] = {
      {"", "AWS", true},
      {"AWS", "AWS", true},
      {"AWS", "aws", false},  // exact names only
      {"AWS,Ceph", "Ceph", true},
      {"AWS,Ceph", "Cloudflare", false},
      {"AWS,Ceph", "Ce", false},
      {"!AWS,Ceph", "Cloudflare", true},
      {"!AWS,Ceph", "Ceph", false},
      {"!", "Other", true},
      {"AWS", "", true},  // no provider chosen: like the library, every filter matches
  };
  for (const auto& c : cases)
    EXPECT_EQ(providerMatches(c.filter, c.provider), c.match) << c.filter << " / " << c.provider;
}

TEST(Presets, R2Account) {
  // Exactly 32 hex digits, the length the pattern asks for. The cases below drop the first digit
  // to get 31 or append one to get 33, and both must be refused.
  const std::string id = "0123456789abcdef0123456789abcdef";
  struct Case {
    // A std::string rather than a const char*, since most endpoints are put together from id at
    // run time.
    std::string endpoint;
    std::string account;
  } cases[] = {
      {"https://" + id + ".r2.cloudflarestorage.com", id},
      {"http://" + id + ".r2.cloudflarestorage.com", id},
      {id + ".r2.cloudflarestorage.com", id},
      {"  HTTPS://0123456789ABCDEF0123456789ABCDEF.R2.CloudflareStorage.com/  ", id},
      {"https://" + id + ".eu.r2.cloudflarestorage.com", id},
      {"https://" + id + ".r2.cloudflarestorage.com/bucket?x=1", id},  // not anchored at the end
      {"https://" + id + ".e1.r2.cloudflarestorage.com", ""},  // a jurisdiction is letters only
      {"https://" + id.substr(1) + ".r2.cloudflarestorage.com", ""},  // 31 digits
      {"https://" + id + "0.r2.cloudflarestorage.com", ""},           // 33 digits
      {"https://x" + id + ".r2.cloudflarestorage.com", ""},
      {"ftp://" + id + ".r2.cloudflarestorage.com", ""},
      {"https://s3.amazonaws.com", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(r2Account(c.endpoint), c.account) << c.endpoint;
}

// ---------------------------------------------------------------------------------------------
// A hand-made library reply

const char* kFixture = R"({"providers": [
  {"Name": "s3", "Description": "Amazon S3 Compliant Storage Providers\nmore", "Prefix": "s3", "Hide": false,
   "Options": [
     {"Name": "provider", "Provider": "", "Type": "string", "Default": "", "DefaultStr": "",
      "Examples": [{"Value": "AWS", "Help": "Amazon"}, {"Value": "Cloudflare", "Help": "R2"},
                   {"Value": "Other", "Help": "Any other"}]},
     {"Name": "region", "Provider": "AWS", "Help": "Region to connect to.", "Type": "string",
      "Examples": [{"Value": "us-east-1", "Help": "Virginia"}, {"Value": "eu-west-1", "Help": "Ireland"}]},
     {"Name": "region", "Provider": "Cloudflare", "Type": "string", "Examples": [{"Value": "auto", "Help": "R2"}]},
     {"Name": "region", "Provider": "!AWS,Cloudflare,Ceph", "Type": "string",
      "Examples": [{"Value": "", "Help": "Unsure"}, {"Value": "v2", "Help": "Old", "Provider": "Ceph,Other"}]},
     {"Name": "endpoint", "Provider": "AWS", "Required": true, "Type": "string",
      "Examples": [{"Value": "s3.amazonaws.com"}]},
     {"Name": "endpoint", "Provider": "Ceph", "Required": false, "Type": "string"},
     {"Name": "access_key_id", "Type": "string"},
     {"Name": "secret_access_key", "Type": "string"},
     {"Name": "upload_cutoff", "Type": "SizeSuffix", "Default": 0, "DefaultStr": "0", "Advanced": true},
     {"Name": "sse_customer_key_md5", "Type": "string", "Advanced": true},
     {"Name": "hidden_one", "Type": "string", "Hide": 3}
   ]},
  {"Name": "local", "Description": "Local Disk", "Options": [{"Name": "nounc", "Type": "bool", "Default": false}]},
  {"Name": "secretbox", "Description": "Hidden", "Hide": true, "Options": []},
  {"Name": "google cloud storage", "Description": "Google Cloud Storage", "Options": [
     {"Name": "client_id", "Type": "string"}, {"Name": "service_account_file", "Type": "string"}]},
  {"Name": "google photos", "Description": "Google Photos", "Options": []},
  {"Name": "ftp", "Description": "FTP", "Options": [{"Name": "port", "Type": "int", "Default": 21, "DefaultStr": "21"}]}
]})";

// Parses the text anew on each call, so a test gets a list of its own. Tests rely on the order of
// the reply: s3 is at index 0 and the hidden backend at index 2.
std::vector<LibBackend> fixture() { return parseProviders(Json::parse(kFixture)); }

TEST(Presets, ParseMergesSameNamedOptions) {
  auto lib = fixture();
  // All six backends are there, including the hidden one and "local". Parsing only records the
  // hide flag; backendsFrom is the step that leaves them out.
  ASSERT_EQ(lib.size(), 6u);
  const auto& s3 = lib[0];
  std::vector<std::string> names;
  for (const auto& o : s3.options) names.push_back(o.name);
  // The three region copies and the two endpoint copies each fold into the place where the name
  // first appeared. The hidden option stays in the list and is only flagged.
  EXPECT_EQ(names, (std::vector<std::string>{"provider", "region", "endpoint", "access_key_id",
                                             "secret_access_key", "upload_cutoff",
                                             "sse_customer_key_md5", "hidden_one"}));

  const LibOption* region = optionOf(lib, "s3", "region");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->help, "Region to connect to.");  // the first copy's metadata
  EXPECT_EQ(region->provider, "!Ceph");  // AWS, Cloudflare and everyone but those and Ceph
  // An example that has no filter of its own takes over the filter of its copy, so "us-east-1"
  // becomes "AWS" only. One that has its own filter keeps the part its copy also serves:
  // "Ceph,Other" within "!AWS,Cloudflare,Ceph" leaves "Other". Without this the merged option
  // would offer values to providers whose copy didn't have them.
  struct Want {
    const char* value;
    const char* provider;
  } want[] = {{"us-east-1", "AWS"},
              {"eu-west-1", "AWS"},
              {"auto", "Cloudflare"},
              {"", "!AWS,Cloudflare,Ceph"},
              {"v2", "Other"}};  // Ceph is out of its copy's scope
  // The sizes must agree first, as the loop indexes both lists by the same number.
  ASSERT_EQ(region->examples.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); i++) {
    EXPECT_EQ(region->examples[i].value, want[i].value);
    EXPECT_EQ(region->examples[i].provider, want[i].provider) << want[i].value;
  }

  const LibOption* endpoint = optionOf(lib, "s3", "endpoint");
  ASSERT_NE(endpoint, nullptr);
  // Two plain lists join in order of appearance. The AWS copy is required and the Ceph copy isn't,
  // and the merged option stays required.
  EXPECT_EQ(endpoint->provider, "AWS,Ceph");
  EXPECT_TRUE(endpoint->required);
  // The reply gives an option's Hide as a number, 3 here, and a backend's Hide as a bool. Both
  // have to arrive as a plain bool.
  EXPECT_TRUE(optionOf(lib, "s3", "hidden_one")->hidden);
  EXPECT_TRUE(lib[2].hide);
  // 1.60 has no sensitive flag: every option is treated as possibly sensitive.
  EXPECT_TRUE(optionOf(lib, "s3", "access_key_id")->sensitive);
}

TEST(Presets, MergedProviderFilterIsTheUnionOfTheCopies) {
  // Merging is a set union, even when lists and exclusions mix. "!A,B,C" with "A" lets A back in
  // and leaves "!B,C". Two exclusions keep only the names in both, so "!A,B" with "!B,C" gives
  // "!B". "!A" with "A" covers everyone, which is written as the empty filter, and a copy without
  // a filter has the same effect.
  struct Case {
    std::vector<std::string> copies;
    const char* merged;
  } cases[] = {
      {{"AWS", "Ceph", "AWS"}, "AWS,Ceph"},
      {{"AWS", ""}, ""},
      {{"!A,B,C", "A"}, "!B,C"},
      {{"!A,B", "!B,C"}, "!B"},
      {{"!A", "A"}, ""},
  };
  for (const auto& c : cases) {
    Json opts = Json::array();
    // The copies share one name and differ only in their provider, which is what makes the parser
    // fold them together.
    for (const auto& f : c.copies) opts.push_back({{"Name", "endpoint"}, {"Provider", f}});
    // The extra braces make "providers" an array holding one object, the shape parseProviders
    // expects.
    auto lib = parseProviders(Json{{"providers", {{{"Name", "s3"}, {"Options", opts}}}}});
    ASSERT_EQ(lib.at(0).options.size(), 1u);
    EXPECT_EQ(lib[0].options[0].provider, c.merged) << opts.dump();
  }
}

TEST(Presets, RowsMergeWithTheLibraryOnAFixture) {
  auto presets = presetsFrom(fixture());
  std::vector<std::string> ids;
  for (const auto& p : presets) ids.push_back(p.id);
  // Only s3 and gcs rows have a backend here, ftp too.
  EXPECT_EQ(ids, (std::vector<std::string>{"s3", "r2", "garage", "ftp", "gcs"}));

  // r2 ("Cloudflare"): no endpoint copy serves Cloudflare, so no choice remains and the kind is
  // text.
  const Field* r2Endpoint = fieldOf(*presetOf(presets, "r2"), "endpoint");
  // The field stays in the form although the merged filter "AWS,Ceph" leaves Cloudflare out. Once
  // the row has fixed the provider there is nothing left to filter, so the field's own filter is
  // empty.
  EXPECT_EQ(r2Endpoint->kind, "text");
  EXPECT_TRUE(r2Endpoint->choices.empty());
  EXPECT_EQ(r2Endpoint->provider, "");
  EXPECT_TRUE(r2Endpoint->required);

  // garage: the row makes region text, whatever the library offers.
  const Field* garageRegion = fieldOf(*presetOf(presets, "garage"), "region");
  EXPECT_EQ(garageRegion->kind, "text");
  EXPECT_TRUE(garageRegion->choices.empty());
  EXPECT_EQ(garageRegion->defaultValue, "garage");
  EXPECT_EQ(garageRegion->help, "s3_region in garage.toml.");

  // s3 (no fixed provider): all region choices, their filters intact.
  const Field* s3Region = fieldOf(*presetOf(presets, "s3"), "region");
  EXPECT_EQ(s3Region->kind, "choice");
  // Two values from the AWS copy, one from Cloudflare and two from the copy for the others. With
  // no provider fixed, nothing is dropped.
  EXPECT_EQ(s3Region->choices.size(), 5u);
  EXPECT_EQ(s3Region->provider, "!Ceph");
  EXPECT_FALSE(s3Region->advanced);
}

TEST(Presets, FixedProviderFiltersChoices) {
  // A region option whose copies serve Cloudflare and others: the r2 row would see only "auto".
  Json reply = Json::parse(kFixture);
  auto lib = parseProviders(reply);
  // fieldFromOption carries the filter of each example over to its choice. The narrowing to one
  // provider is done here by hand with providerMatches.
  Field region = fieldFromOption(*optionOf(lib, "s3", "region"));
  std::vector<std::string> kept;
  for (const auto& c : region.choices)
    if (providerMatches(c.provider, "Cloudflare")) kept.push_back(c.value);
  EXPECT_EQ(kept, (std::vector<std::string>{"auto"}));
  kept.clear();
  for (const auto& c : region.choices)
    if (providerMatches(c.provider, "Other")) kept.push_back(c.value);
  // The empty value passes because "!AWS,Cloudflare,Ceph" doesn't name Other, and "v2" passes
  // because its filter was cut down to "Other" when the copies were merged.
  EXPECT_EQ(kept, (std::vector<std::string>{"", "v2"}));
}

TEST(Presets, BackendsOnAFixture) {
  auto backends = backendsFrom(fixture());
  std::vector<std::string> names;
  for (const auto& b : backends) names.push_back(b.backend);
  // Four of the six backends remain, sorted by name: "local" and the hidden "secretbox" are left
  // out.
  EXPECT_EQ(names,
            (std::vector<std::string>{"ftp", "google cloud storage", "google photos", "s3"}));
  // Relies on the sorting checked just above, which puts s3 last.
  const Preset& s3 = backends.back();
  EXPECT_EQ(s3.id, "custom");
  EXPECT_EQ(s3.label, "s3");
  EXPECT_EQ(s3.symbol, "shippingbox");
  EXPECT_EQ(s3.description, "Amazon S3 Compliant Storage Providers");
  EXPECT_TRUE(s3.fixed.empty());
  EXPECT_EQ(fieldOf(s3, "hidden_one"), nullptr);
  ASSERT_NE(fieldOf(s3, "upload_cutoff"), nullptr);
  EXPECT_TRUE(fieldOf(s3, "upload_cutoff")->advanced);
  // The fixture gives this option the default 0 with the text "0", which counts as no default and
  // leaves the form field blank.
  EXPECT_EQ(fieldOf(s3, "upload_cutoff")->defaultValue, "");
}

TEST(Presets, SecretKeysJoinPresetAndLibrary) {
  auto lib = fixture();
  // The API token isn't an option of the fixture's s3 backend, so it can only come from the r2
  // preset. The access key comes from the library's options. The "_md5" option is left out by the
  // name rules even though it is flagged sensitive.
  EXPECT_EQ(secretOptionKeys(lib, "s3", "r2"),
            (std::set<std::string>{"cloudflare_api_token", "secret_access_key"}));
  EXPECT_EQ(secretOptionKeys(lib, "s3", "garage"),
            (std::set<std::string>{"garage_admin_token", "secret_access_key"}));
  // Both options of this backend have names that the rules exempt, and the id "custom" adds no
  // keys of its own.
  EXPECT_EQ(secretOptionKeys(lib, "google cloud storage", "custom"), std::set<std::string>{});
  // An unknown backend with an unknown preset gives an empty set and no error.
  EXPECT_EQ(secretOptionKeys(lib, "nope", "nope"), std::set<std::string>{});
}

TEST(Presets, JsonLeavesOutEmptyMembers) {
  // The values are assigned by position, so a new member in the middle of Field would shift them.
  // Members not listed keep their defaults, and those must not show up in the JSON.
  Field bare{"host", "Host", "", "text"};
  EXPECT_EQ(dumpCompact(toJson(bare)), R"({"key":"host","label":"Host","kind":"text"})");

  // Fills the members up to advanced and leaves needs empty, so "needs" must be missing from the
  // expected text. The two choices cover a bare value and one with both label and provider.
  Field full{"region", "Region", "Where", "choice",
             true,     "auto",   "eu",    {{"auto", "", ""}, {"x", "X", "!AWS"}},
             true,     "AWS",    true};
  EXPECT_EQ(
      dumpCompact(toJson(full)),
      R"({"key":"region","label":"Region","help":"Where","kind":"choice","required":true,"default":"auto",)"
      R"("placeholder":"eu","choices":[{"value":"auto"},{"value":"x","label":"X","provider":"!AWS"}],)"
      R"("exclusive":true,"provider":"AWS","advanced":true})");

  // The fixed options are given with provider first but are written in key order, because they
  // live in a std::map. The empty field list is still written as "fields":[].
  Preset p{"garage",
           "Garage",
           "d",
           "s3",
           "sym",
           {},
           {{"provider", "Other"}, {"force_path_style", "true"}}};
  EXPECT_EQ(
      dumpCompact(toJson(p)),
      R"({"id":"garage","label":"Garage","description":"d","backend":"s3","symbol":"sym","fields":[],)"
      R"("fixed":{"force_path_style":"true","provider":"Other"}})");
  // Unlike the field list, an empty map of fixed options is left out altogether.
  p.fixed.clear();
  EXPECT_FALSE(toJson(p).contains("fixed"));
}

// ---------------------------------------------------------------------------------------------
// The real storage library

class LibraryPresets : public ::testing::Test {
 protected:
  // Runs once before the first test of this class. A failed ASSERT returns from here at once and
  // leaves m_lib null, which SetUp then reports for each test.
  static void SetUpTestSuite() {
    auto raw = library::Rclone::shared().call(Context::background(), "config/providers");
    ASSERT_TRUE(raw.ok()) << raw.error().message;
    // Both results are copied to the heap and owned by the class until TearDownTestSuite deletes
    // them.
    m_raw = new Json(*raw);
    auto lib = mergedLibraryBackends(Context::background());
    ASSERT_TRUE(lib.ok()) << lib.error().message;
    m_lib = new std::vector<LibBackend>(*lib);
  }
  // Resets the pointers after deleting, so that SetUp can't take a freed list for a valid one if
  // the suite runs again in the same process. Deleting a null pointer after a failed setup does
  // nothing.
  static void TearDownTestSuite() {
    delete m_raw;
    delete m_lib;
    m_raw = nullptr;
    m_lib = nullptr;
  }
  // A fatal failure here keeps the test body from running, so the bodies can dereference m_lib and
  // m_raw without a check.
  void SetUp() override { ASSERT_NE(m_lib, nullptr); }

  // The raw copies of one option in the library's reply.
  static std::vector<Json> rawCopies(const std::string& backend, const std::string& name) {
    // Returns copies in reply order, and an empty list when the backend or option is unknown. The
    // order matters to callers that compare against the first copy.
    std::vector<Json> out;
    for (const auto& b : (*m_raw)["providers"])
      if (b["Name"] == backend)
        for (const auto& o : b["Options"])
          if (o["Name"] == name) out.push_back(o);
    return out;
  }

  // The reply before any merging, used as the yardstick for what the merged list must contain.
  static Json* m_raw;
  // Set after m_raw, so when this isn't null the raw reply is there too.
  static std::vector<LibBackend>* m_lib;
};
Json* LibraryPresets::m_raw = nullptr;
std::vector<LibBackend>* LibraryPresets::m_lib = nullptr;

// Without a child the binary lists the same backends itself, and no child starts for it.
TEST_F(LibraryPresets, ProvidersWithoutAChildAreTheChildsAndStartNone) {
  // The reply to compare with was fetched before this stop, during suite setup. The other tests of
  // the class read the stored data and don't need a running child.
  library::Rclone::shared().stop();
  auto listed = library::Rclone::shared().providers(Context::background());
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  // A pid of 0 means that no child is running after the listing.
  EXPECT_EQ(library::Rclone::shared().pid(), 0);
  EXPECT_EQ(*listed, *m_raw);
}

TEST_F(LibraryPresets, SameNamedOptionsBecomeOne) {
  for (const auto& b : *m_lib) {
    std::set<std::string> seen;
    // insert reports false in its second member when the name was already there, which would mean
    // an option had escaped the merge.
    for (const auto& o : b.options)
      EXPECT_TRUE(seen.insert(o.name).second) << b.name << " " << o.name;
  }
  // Each provider is offered by the merged option exactly the examples its own copies offered.
  for (const char* name : {"endpoint", "region", "location_constraint", "storage_class"}) {
    auto copies = rawCopies("s3", name);
    // With a single copy there would be nothing to merge and the comparison below would prove
    // little.
    ASSERT_GT(copies.size(), 1u) << name;
    const LibOption* merged = optionOf(*m_lib, "s3", name);
    ASSERT_NE(merged, nullptr) << name;
    EXPECT_EQ(merged->help, copies[0]["Help"].get<std::string>());
    for (const char* provider :
         {"AWS", "Cloudflare", "Ceph", "Other", "ArvanCloud", "Wasabi", "IBMCOS", "Minio"}) {
      // Before the merge a value has to pass two filters, that of its copy and its own. Afterwards
      // only the example's merged filter is asked. The lists are compared as vectors, so the order
      // of the values has to survive as well.
      std::vector<std::string> before, after;
      for (const auto& c : copies) {
        // A copy without examples has no "Examples" key at all (the AWS endpoint copy).
        if (!providerMatches(c["Provider"].get<std::string>(), provider) ||
            !c.contains("Examples") || !c["Examples"].is_array())
          continue;
        for (const auto& e : c["Examples"])
          if (providerMatches(e["Provider"].get<std::string>(), provider))
            before.push_back(e["Value"]);
      }
      for (const auto& e : merged->examples)
        if (providerMatches(e.provider, provider)) after.push_back(e.value);
      EXPECT_EQ(after, before) << name << " for " << provider;
      // The same check for the option itself: a provider sees the merged option exactly when at
      // least one copy served it.
      bool offered = false;
      for (const auto& c : copies)
        offered = offered || providerMatches(c["Provider"].get<std::string>(), provider);
      EXPECT_EQ(providerMatches(merged->provider, provider), offered)
          << name << " for " << provider;
    }
  }
  std::vector<std::string> cloudflare;
  for (const auto& e : optionOf(*m_lib, "s3", "region")->examples)
    if (providerMatches(e.provider, "Cloudflare")) cloudflare.push_back(e.value);
  EXPECT_EQ(cloudflare, (std::vector<std::string>{"auto"}));
}

TEST_F(LibraryPresets, TenPresetsInTableOrder) {
  auto presets = presetsFrom(*m_lib);
  std::vector<std::string> ids;
  for (const auto& p : presets) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"s3", "r2", "garage", "sftp", "ftp", "webdav", "b2",
                                           "gcs", "azureblob", "smb"}));
  // The preset id and the backend name can differ: "gcs" at index 7 stands for "google cloud
  // storage".
  EXPECT_EQ(presets[7].backend, "google cloud storage");
  EXPECT_EQ(presets[1].fixed, (std::map<std::string, std::string>{{"acl", "private"},
                                                                  {"no_check_bucket", "true"},
                                                                  {"provider", "Cloudflare"},
                                                                  {"region", "auto"}}));
  for (const auto& p : presets)
    for (const auto& f : p.fields) {
      // The one advanced field: the S3 form's path-style addressing.
      EXPECT_EQ(f.advanced, p.id == "s3" && f.key == "force_path_style") << p.id << " " << f.key;
      EXPECT_FALSE(f.label.empty()) << p.id << " " << f.key;
      if (f.kind == "choice") {
        // A choice without any values couldn't be filled in, which is why a field whose choices
        // are all filtered away has to turn into text.
        EXPECT_FALSE(f.choices.empty()) << p.id << " " << f.key;
      }
    }
}

TEST_F(LibraryPresets, S3ProviderKeepsEveryChoice) {
  auto copies = rawCopies("s3", "provider");
  // The library describes this option once, so the choices can be compared with the raw examples
  // one by one.
  ASSERT_EQ(copies.size(), 1u);
  auto s3 = presetFor(*m_lib, "s3");
  ASSERT_TRUE(s3);
  const Field* f = fieldOf(*s3, "provider");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->label, "provider");
  EXPECT_EQ(f->defaultValue, "AWS");
  EXPECT_TRUE(f->required);
  EXPECT_EQ(f->kind, "choice");
  ASSERT_EQ(f->choices.size(), copies[0]["Examples"].size());
  for (size_t i = 0; i < f->choices.size(); i++)
    EXPECT_EQ(f->choices[i].value, copies[0]["Examples"][i]["Value"]);
  EXPECT_EQ(fieldOf(*s3, "endpoint")->placeholder, "https://s3.example.com");
}

TEST_F(LibraryPresets, FixedProviderNarrowsChoices) {
  auto r2 = presetFor(*m_lib, "r2");
  ASSERT_TRUE(r2);
  // With the provider fixed, the filters have done their work: values for other providers are
  // gone, and what remains carries no filter.
  for (const auto& f : r2->fields) {
    EXPECT_EQ(f.provider, "") << f.key;
    for (const auto& c : f.choices) EXPECT_EQ(c.provider, "") << f.key << " " << c.value;
  }
  const Field* endpoint = fieldOf(*r2, "endpoint");
  EXPECT_EQ(endpoint->label, "S3 API endpoint");
  EXPECT_EQ(endpoint->placeholder, "https://<ACCOUNT_ID>.r2.cloudflarestorage.com");
  EXPECT_TRUE(endpoint->required);
  // The Cloudflare endpoint copy has no examples: whatever remains applies to Cloudflare.
  size_t accepted = 0;
  // The expected number is counted from the merged option instead of written down, so the test
  // holds whether or not the library lists endpoints for Cloudflare.
  for (const auto& e : optionOf(*m_lib, "s3", "endpoint")->examples)
    if (providerMatches(e.provider, "Cloudflare")) accepted++;
  EXPECT_EQ(endpoint->choices.size(), accepted);
  EXPECT_EQ(endpoint->kind, accepted ? "choice" : "text");

  auto garage = presetFor(*m_lib, "garage");
  ASSERT_TRUE(garage);
  const Field* region = fieldOf(*garage, "region");
  EXPECT_EQ(region->kind, "text");
  EXPECT_TRUE(region->choices.empty());
  EXPECT_EQ(region->defaultValue, "garage");
  EXPECT_EQ(fieldOf(*garage, "garage_admin_url")->placeholder, "http://garage.example.com:3903");
  EXPECT_EQ(fieldOf(*garage, "endpoint")->placeholder, "http://garage.example.com:3900");
}

TEST_F(LibraryPresets, EngineOnlyKeysTakeTheRowAsItStands) {
  auto r2 = presetFor(*m_lib, "r2");
  ASSERT_TRUE(r2);
  // This key belongs to the engine and has no matching library option, so the row alone supplies
  // the field. The exact JSON shows that no default, choices or provider filter slipped in, and it
  // also ties the test to the wording of the help text.
  const Field* token = fieldOf(*r2, "cloudflare_api_token");
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(
      dumpCompact(toJson(*token)),
      R"({"key":"cloudflare_api_token","label":"Cloudflare API token","help":"Optional with keys. With Admin )"
      R"(Read it lists buckets that bucket-scoped keys can't; with no keys, VantrelFS derives S3 keys from it )"
      R"((R2 Read & Write to change files).","kind":"secret"})");
  auto garage = presetFor(*m_lib, "garage");
  const Field* admin = fieldOf(*garage, "garage_admin_url");
  EXPECT_EQ(admin->kind, "text");
  EXPECT_TRUE(admin->defaultValue.empty());
  EXPECT_TRUE(admin->choices.empty());
}

TEST_F(LibraryPresets, RowsOverrideLibraryMetadata) {
  // Each row states the finished field, whether a value came from the preset row or from the
  // library. An empty def means that the form starts blank.
  struct Case {
    const char* preset;
    const char* key;
    const char* label;
    const char* kind;
    const char* def;
    bool required;
  } cases[] = {
      {"sftp", "host", "Host", "text", "", true},
      {"sftp", "port", "Port", "number", "22", false},
      {"sftp", "pass", "Password", "secret", "", false},
      {"sftp", "key_file", "Private key file", "file", "", false},
      {"sftp", "key_use_agent", "Use SSH agent", "bool", "false", false},
      {"sftp", "known_hosts_file", "Known hosts file", "file", "~/.ssh/known_hosts", false},
      {"ftp", "explicit_tls", "Explicit TLS (FTPES)", "bool", "true", false},
      {"ftp", "tls", "Implicit TLS (FTPS)", "bool", "false", false},
      {"b2", "account", "Application key ID", "text", "", true},
      {"b2", "key", "Application key", "secret", "", true},
      {"gcs", "service_account_file", "Service account key (JSON)", "file", "", true},
      {"azureblob", "sas_url", "SAS URL", "secret", "", false},
      {"smb", "domain", "Domain", "text", "WORKGROUP", false},
      {"webdav", "vendor", "Vendor", "choice", "", false},
  };
  // Built once outside the loop, because the preset and field pointers below point into it.
  auto presets = presetsFrom(*m_lib);
  for (const auto& c : cases) {
    const Preset* p = presetOf(presets, c.preset);
    ASSERT_NE(p, nullptr) << c.preset;
    const Field* f = fieldOf(*p, c.key);
    ASSERT_NE(f, nullptr) << c.preset << " " << c.key;
    EXPECT_EQ(f->label, c.label) << c.key;
    EXPECT_EQ(f->kind, c.kind) << c.preset << " " << c.key;
    EXPECT_EQ(f->defaultValue, c.def) << c.preset << " " << c.key;
    EXPECT_EQ(f->required, c.required) << c.preset << " " << c.key;
  }
}

TEST_F(LibraryPresets, DefaultsOfZeroAndOffAreEmpty) {
  // Calls optionDefault on merged library options directly, so it can also cover backends such as
  // hasher and drive that have no preset row.
  struct Case {
    const char* backend;
    const char* option;
    const char* def;
  } cases[] = {
      {"hasher", "auto_size", ""},            // 0
      {"drive", "v2_download_min_size", ""},  // off
      {"hasher", "max_age", ""},              // off
      {"sftp", "key_use_agent", "false"},     // yes/no keeps false
      {"s3", "chunk_size", "5Mi"},
      {"s3", "memory_pool_flush_time", "1m0s"},
  };
  for (const auto& c : cases) {
    const LibOption* o = optionOf(*m_lib, c.backend, c.option);
    ASSERT_NE(o, nullptr) << c.backend << " " << c.option;
    EXPECT_EQ(optionDefault(*o), c.def) << c.backend << " " << c.option;
  }
}

TEST_F(LibraryPresets, SecretsOfTheLibrary) {
  // Checks single keys instead of the whole set, so further secret options in the library don't
  // break the test.
  auto s3 = secretOptionKeys(*m_lib, "s3", "s3");
  EXPECT_TRUE(s3.count("secret_access_key"));
  EXPECT_TRUE(s3.count("sse_customer_key"));
  EXPECT_FALSE(s3.count("sse_customer_key_md5"));
  EXPECT_FALSE(s3.count("access_key_id"));
  EXPECT_FALSE(s3.count("region"));
  EXPECT_TRUE(secretOptionKeys(*m_lib, "s3", "r2").count("cloudflare_api_token"));

  auto gcs = secretOptionKeys(*m_lib, "google cloud storage", "gcs");
  // The credentials option counts as secret, while the option naming a file, like the client id,
  // doesn't.
  EXPECT_TRUE(gcs.count("client_secret"));
  EXPECT_TRUE(gcs.count("service_account_credentials"));
  EXPECT_FALSE(gcs.count("client_id"));
  EXPECT_FALSE(gcs.count("service_account_file"));

  // Compared as a whole set: the account name, a required field of this form, must not be in it.
  EXPECT_EQ(secretOptionKeys(*m_lib, "b2", "b2"), (std::set<std::string>{"key"}));
  auto azure = secretOptionKeys(*m_lib, "azureblob", "azureblob");
  EXPECT_TRUE(azure.count("key"));
  EXPECT_TRUE(azure.count("sas_url"));
  EXPECT_FALSE(azure.count("account"));
  auto sftp = secretOptionKeys(*m_lib, "sftp", "sftp");
  EXPECT_TRUE(sftp.count("pass"));
  EXPECT_TRUE(sftp.count("key_pem"));
  EXPECT_FALSE(sftp.count("user"));
  EXPECT_FALSE(sftp.count("host"));
  EXPECT_FALSE(sftp.count("key_file"));
}

TEST_F(LibraryPresets, BackendsAreEveryVisibleOneButLocalSorted) {
  std::vector<std::string> want;
  // The expected names are worked out from the raw reply, so the test follows whatever backends
  // the linked library has.
  for (const auto& b : (*m_raw)["providers"])
    if (!b["Hide"].get<bool>() && b["Name"] != "local") want.push_back(b["Name"]);
  std::sort(want.begin(), want.end());

  auto backends = backendsFrom(*m_lib);
  std::vector<std::string> names;
  for (const auto& b : backends) names.push_back(b.backend);
  EXPECT_EQ(names, want);
  auto gcs = std::find(names.begin(), names.end(), "google cloud storage");
  ASSERT_NE(gcs, names.end());
  // Makes sure there is a next name before it is read. Sorting puts "google photos" right after
  // "google cloud storage", since 'c' comes before 'p'.
  ASSERT_NE(gcs + 1, names.end());
  EXPECT_EQ(*(gcs + 1), "google photos");

  const Preset& drive =
      *std::find_if(backends.begin(), backends.end(), [](auto& p) { return p.backend == "drive"; });
  EXPECT_EQ(drive.id, "custom");
  EXPECT_EQ(drive.label, "drive");
  EXPECT_EQ(fieldOf(drive, "service_account_credentials"), nullptr);  // hidden from the form
  ASSERT_NE(fieldOf(drive, "chunk_size"), nullptr);
  // Bare backend forms keep the library's advanced flag, whereas in the preset forms only one
  // field of the S3 form has it.
  EXPECT_TRUE(fieldOf(drive, "chunk_size")->advanced);
  // The description has to be a single line, so whatever follows the first line break in the
  // library's text is cut off.
  EXPECT_EQ(drive.description.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace vfs::engine
