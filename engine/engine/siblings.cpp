// The least form of the sibling applications and the admin APIs: nothing is installed, nothing
// is derived. See siblings.h.
#include "engine/siblings.h"

#include "base/strings.h"
#include "store/connections.h"

namespace vfs::engine {

std::vector<VantrelService> VantrelStorage(const Context&) { return {}; }

std::vector<DodezazAVGarage> DodezazAVGarages(const Context&) { return {}; }

// The label is optional, so the id stands in as the name. The id gets the prefix that
// dodezazavSection later cuts off.
ConnectionItem DodezazAVGarage::item() const {
    ConnectionItem c;
    c.id = std::string(kDodezazavPrefix) + id;
    c.name = label.empty() ? id : label;
    c.source = "dodezazav";
    c.preset = "garage";
    c.backend = "s3";
    c.admin = "garage";
    c.detail = "DodezazAV · stopped";
    return c;
}

// The id must start with the prefix: it is cut by length without a check, and substr throws for a
// shorter string.
Result<std::string> vantrelSection(const Context&, const std::string& id) {
    return err("Vantrel isn't running a storage service named " + store::quote(id.substr(std::string(kVantrelPrefix).size())));
}

Result<std::string> dodezazavSection(const Context&, const std::string& id) {
    return err("DodezazAV has no Garage instance " + store::quote(id.substr(std::string(kDodezazavPrefix).size())));
}

// The order of checks decides the answer: no admin URL or an existing key needs nothing, a missing
// token asks for input, and only a complete request meets the unavailable API. Blank values count
// as missing, and neither map is changed.
Status garageKeysOnSave(const std::string& adminToken, std::map<std::string, std::string>& options,
                        std::map<std::string, std::string>&) {
    auto url = options.find("garage_admin_url");
    auto key = options.find("access_key_id");
    if (url == options.end() || trim(url->second).empty()) return Status::Ok();
    if (key != options.end() && !trim(key->second).empty()) return Status::Ok();
    if (adminToken.empty()) return err("enter the S3 keys, or the Garage admin URL and token");
    return err("create VantrelFS's Garage key: the Garage admin API isn't available in this build yet");
}

namespace {
// Lets Dial succeed on well-formed input; the failure comes with the first Call.
class UnavailableGarage : public GarageCaller {
public:
    Result<Json> Call(const Context&, const std::string&, const std::map<std::string, std::string>&,
                      const Json&) override {
        return err("the Garage admin API isn't available in this build yet");
    }
};
}  // namespace

// Success means only that both arguments hold something; no address is parsed or contacted. A list
// such as ", ," has nothing but separators and is refused.
Result<std::unique_ptr<GarageCaller>> Dial(const std::string& addresses, const std::string& token) {
    bool any = false;
    for (char c : addresses)
        if (c != ',' && c != ' ' && c != '\t' && c != '\n') any = true;
    if (!any) return err("no Garage admin address");
    if (trim(token).empty()) return err("no Garage admin token");
    return std::unique_ptr<GarageCaller>(new UnavailableGarage());
}

}  // namespace vfs::engine
