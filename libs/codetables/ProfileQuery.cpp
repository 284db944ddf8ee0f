// Queries over a project profile file into the fixed records of the form
// component, and the one write: the location description.

#include "AppDB.h"
#include "FixedBuffer.h"
#include "ProfileLocation.h"
#include "XLVSdkProfile.h"
#include "XmlDoc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kProject = "/zuroot/project";
constexpr const char* kProfile = "/zuroot/project/profile";
constexpr const char* kMembers = "/zuroot/project/member_group/member";
constexpr const char* kAddresses = "/zuroot/project/profile/address_group/address";
constexpr const char* kLots = "/zuroot/project/profile/lotmkts_group/lotmkts";
constexpr const char* kLocation = "/zuroot/project/profile/location_descr";
constexpr const char* kRoles = "member_role_group/member_role";

struct DocDeleter {
    void operator()(CXmlDocument* doc) const { SaveXMLAndReleaseDoc(doc, "", 1); }
};
using CDocPtr = std::unique_ptr<CXmlDocument, DocDeleter>;

// A profile may be read only when it exists and may be both read and written.
// A file without any write permission counts as read-only even for a user
// whom the system would let write it anyway.
bool IsProfileUsable(const char* path)
{
    if (!path || !*path)
        return false;
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return access(path, R_OK | W_OK) == 0;
}

CDocPtr OpenProfile(const char* path)
{
    if (!IsProfileUsable(path))
        return nullptr;
    return CDocPtr(LoadXMLDoc(path));
}

// A list selection; false when the expression is refused.
bool SelectAll(CXmlDocument& doc, const char* xpath, CXmlNode context, std::vector<CXmlNode>& nodes)
{
    nodes = doc.SelectNodes(xpath, context);
    return doc.LastError().IsEmpty();
}

// The queries' common frame: body(doc) on the opened profile gives the result;
// -1 when the profile cannot be opened or anything fails on the way.
template <typename Body>
int WithProfile(const char* profilePath, Body&& body)
{
    try {
        CDocPtr doc = OpenProfile(profilePath);
        if (!doc)
            return -1;
        return body(doc);
    } catch (...) {
        return -1;
    }
}

// The same with the profile's nodes of xpath: body(doc, nodes); -1 when the
// expression is refused.
template <typename Body>
int WithProfileNodes(const char* profilePath, const char* xpath, Body&& body)
{
    return WithProfile(profilePath, [&](CDocPtr& doc) {
        std::vector<CXmlNode> nodes;
        if (!SelectAll(*doc, xpath, {}, nodes))
            return -1;
        return body(*doc, nodes);
    });
}

std::string Read(CXmlDocument& doc, CXmlNode context, const char* path)
{
    return GetNodeTextXPath(&doc, context, path, "");
}

template <std::size_t N>
void Put(char (&field)[N], const std::string& text)
{
    CopyToFixed(field, text);
}

// Fills a code field and, from the code as the field holds it, its
// description field. An empty code has no description; a failed lookup leaves
// it empty (the database object reports its own errors).
template <std::size_t N, std::size_t D>
void PutCode(char (&field)[N], char (&description)[D], const std::string& code,
             std::string (CAppDB::*lookup)(std::string))
{
    Put(field, code);
    std::string text;
    const std::string_view stored = FixedText(field);
    if (!stored.empty()) {
        try {
            text = (CAppDB::GetAppDB().*lookup)(std::string(stored));
        } catch (...) {
            text.clear();
        }
    }
    Put(description, text);
}

void FillMember(CXmlDocument& doc, CXmlNode member, MemberRecord& r)
{
    auto field = [&](const char* name) { return Read(doc, member, name); };
    Put(r.member_name, field("member_name"));
    Put(r.ic_passport_no, field("ic_passport_no"));
    Put(r.ic_flag, field("ic_flag"));
    Put(r.country, field("country"));
    Put(r.project_coordinator_flag, field("project_coordinator_flag"));
    Put(r.designation, field("designation"));
    Put(r.firm_name, field("firm_name"));
    Put(r.pager_no, field("pager_no"));
    Put(r.mobile_no, field("mobile_no"));
    Put(r.tel_no, field("tel_no"));
    Put(r.tel_ext_no, field("tel_ext_no"));
    Put(r.fax_no, field("fax_no"));
    Put(r.email_address1, field("email_address1"));
    Put(r.email_address2, field("email_address2"));
    Put(r.address1, field("address1"));
    Put(r.address_type_flag, field("address_type_flag"));
    Put(r.house_block_no, field("house_block_no"));
    Put(r.building_name, field("building_name"));
    Put(r.level_no, field("level_no"));
    Put(r.unit_no, field("unit_no"));
    PutCode(r.road_code, r.road_code_desc, field("road_code"), &CAppDB::GetRoadDescription);
    Put(r.postal_code, field("postal_code"));
    Put(r.address2, field("address2"));
    Put(r.address3, field("address3"));
    Put(r.address4, field("address4"));
}

void FillRole(CXmlDocument& doc, CXmlNode role, MemberRoleRecord& r)
{
    PutCode(r.member_role_code, r.member_role_code_desc, Read(doc, role, "member_role_code"),
            &CAppDB::GetRoleDescription);
    Put(r.professional_no, Read(doc, role, "professional_no"));
}

void FillAddress(CXmlDocument& doc, CXmlNode address, ProjectAddressRecord& r)
{
    Put(r.building_name, Read(doc, address, "building_name"));
    Put(r.house_block_no, Read(doc, address, "house_block_no"));
    Put(r.level_no, Read(doc, address, "level_no"));
    Put(r.unit_no, Read(doc, address, "unit_no"));
    PutCode(r.road_code, r.road_code_desc, Read(doc, address, "road_code"), &CAppDB::GetRoadDescription);
    Put(r.postal_code, Read(doc, address, "postal_code"));
}

void FillLot(CXmlDocument& doc, CXmlNode lot, LotMkTsRecord& r)
{
    Put(r.plot_no, Read(doc, lot, "plot_no"));
    Put(r.lot_no, Read(doc, lot, "lot_no"));
    PutCode(r.mk_ts_code, r.mk_ts_code_desc, Read(doc, lot, "mk_ts_code"), &CAppDB::GetMukimTSDescription);
    Put(r.part_lot_flag, Read(doc, lot, "part_lot_flag"));
}

// Fills the first records (at most *count) from the nodes and returns the
// number of nodes in *count.
template <typename Record>
void FillList(CXmlDocument& doc, const std::vector<CXmlNode>& nodes, Record* records, int* count,
              void (*fill)(CXmlDocument&, CXmlNode, Record&))
{
    const int capacity = records ? *count : 0;
    for (int i = 0; i < static_cast<int>(nodes.size()) && i < capacity; ++i)
        fill(doc, nodes[static_cast<std::size_t>(i)], records[i]);
    *count = static_cast<int>(nodes.size());
}

// The list queries' common frame: open, select, fill.
template <typename Record>
int ListQuery(const char* profilePath, const char* xpath, Record* records, int* count,
              void (*fill)(CXmlDocument&, CXmlNode, Record&),
              const std::function<bool(CXmlDocument&, CXmlNode)>& accept = {})
{
    if (!count)
        return -1;
    return WithProfileNodes(profilePath, xpath, [&](CXmlDocument& doc, std::vector<CXmlNode>& nodes) {
        if (accept)
            std::erase_if(nodes, [&](CXmlNode n) { return !accept(doc, n); });
        FillList(doc, nodes, records, count, fill);
        return 0;
    });
}

// The first member whose identity number and country equal the given values,
// compared as texts (the values never become part of an expression).
CXmlNode FindMember(CXmlDocument& doc, const std::vector<CXmlNode>& members, const std::string& icPassportNo,
                    const std::string& country)
{
    for (CXmlNode member : members)
        if (Read(doc, member, "ic_passport_no") == icPassportNo && Read(doc, member, "country") == country)
            return member;
    return {};
}

std::string Text(const char* s)
{
    return s ? std::string(s) : std::string();
}

// The project record of an open profile.
void FillProjectData(CXmlDocument& d, ProjectDataRecord& r)
{
    const CXmlNode top = d.DocumentNode();
    Put(r.project_type_code, Read(d, top, "/zuroot/project/project_type_code"));
    Put(r.reference_no, Read(d, top, "/zuroot/project/reference_no"));
    Put(r.title, Read(d, top, "/zuroot/project/profile/title"));
    PutCode(r.category_code, r.category_code_desc, Read(d, top, "/zuroot/project/profile/category_code"),
            &CAppDB::GetCategoryDescription);
    PutCode(r.classification_code, r.classification_code_desc,
            Read(d, top, "/zuroot/project/profile/classification_code"),
            &CAppDB::GetClassificationDescription);
    PutCode(r.land_ownership_code, r.land_ownership_code_desc,
            Read(d, top, "/zuroot/project/profile/land_ownership_code"), &CAppDB::GetLandOwnershipDescription);
    Put(r.commence_date, Read(d, top, "/zuroot/project/profile/commence_date"));
    Put(r.complete_date, Read(d, top, "/zuroot/project/profile/complete_date"));
    static const char* const kRoads[4] = {
        "/zuroot/project/profile/road_group/road[1]", "/zuroot/project/profile/road_group/road[2]",
        "/zuroot/project/profile/road_group/road[3]", "/zuroot/project/profile/road_group/road[4]"};
    for (int k = 0; k < 4; ++k)
        PutCode(r.roads[k].road_code, r.roads[k].road_code_desc, Read(d, top, kRoads[k]),
                &CAppDB::GetRoadDescription);
    Put(r.location_descr, Read(d, top, kLocation));
    Put(r.site_descr, Read(d, top, "/zuroot/project/profile/site_descr"));
}

// Writes the text as the location description of the open profile and saves
// it to profilePath; the save releases the document.
int StoreLocation(CDocPtr& doc, const char* profilePath, const char* text)
{
    CXmlDocument& d = *doc;
    CXmlNode location = d.SelectSingleNode(kLocation);
    if (!location) {
        // A profile without the element gets it, under the profile element
        // (made too when missing), so the description is not lost.
        CXmlNode project = d.SelectSingleNode(kProject);
        if (!project)
            return -1;
        CXmlNode profile = d.SelectSingleNode(kProfile);
        if (!profile)
            profile = AddXMLLeafNode(&d, project, "profile", "");
        if (profile)
            location = AddXMLLeafNode(&d, profile, "location_descr", "");
        if (!location)
            return -1;
    }
    if (SetNodeText(location, text ? text : "") != S_OK)
        return -1;
    // The document is released by the save; the holder lets go of it first.
    return SaveXMLAndReleaseDoc(doc.release(), profilePath, 1) == S_OK ? 0 : -1;
}

} // namespace

int ComposeLocationDescription(const char* profilePath, const CLocationComposer& compose)
{
    return WithProfile(profilePath, [&](CDocPtr& doc) {
        ProjectDataRecord project{};
        FillProjectData(*doc, project);
        // Addresses that cannot be selected are left out, as when none are there.
        std::vector<CXmlNode> nodes;
        if (!SelectAll(*doc, kAddresses, {}, nodes))
            nodes.clear();
        std::vector<ProjectAddressRecord> addresses(
            std::min<std::size_t>(nodes.size(), XLVSDK_MAX_PROJECT_ADDRESSES));
        for (std::size_t i = 0; i < addresses.size(); ++i)
            FillAddress(*doc, nodes[i], addresses[i]);
        const std::string text = compose(project, addresses);
        return StoreLocation(doc, profilePath, text.c_str());
    });
}

XLVSDK_API int ZU_GetProjectData(const char* databaseName, const char* profilePath, const char* dateFormat,
                                 ProjectDataRecord* record)
{
    if (!record)
        return -1;
    return WithProfile(profilePath, [&](CDocPtr& doc) {
        FillProjectData(*doc, *record);
        return 0;
    });
}

XLVSDK_API int ZU_GetProjectMemberList(const char* databaseName, const char* profilePath, MemberRecord* records,
                                       int* count)
{
    return ListQuery(profilePath, kMembers, records, count, &FillMember);
}

XLVSDK_API int ZU_UDGetMemberWithRole(const char* profilePath, const char* roleCode, MemberRecord* records,
                                      int* count)
{
    const std::string role = Text(roleCode);
    return ListQuery(profilePath, kMembers, records, count, &FillMember, [&](CXmlDocument& doc, CXmlNode member) {
        for (CXmlNode code : doc.SelectNodes("member_role_group/member_role/member_role_code", member))
            if (code.GetText() == role)
                return true;
        return false;
    });
}

XLVSDK_API int ZU_GetProjectMember(const char* databaseName, const char* profilePath, const char* icPassportNo,
                                   const char* country, MemberRecord* record)
{
    return WithProfileNodes(profilePath, kMembers, [&](CXmlDocument& doc, const std::vector<CXmlNode>& members) {
        const CXmlNode member = FindMember(doc, members, Text(icPassportNo), Text(country));
        if (member && record)
            FillMember(doc, member, *record);
        return 0;
    });
}

XLVSDK_API int ZU_GetProjectCoordinator(const char* databaseName, const char* profilePath, MemberRecord* record)
{
    return WithProfileNodes(profilePath, kMembers, [&](CXmlDocument& doc, const std::vector<CXmlNode>& members) {
        for (CXmlNode member : members) {
            if (Read(doc, member, "project_coordinator_flag") == "Y") {
                if (record)
                    FillMember(doc, member, *record);
                break;
            }
        }
        return 0;
    });
}

XLVSDK_API int ZU_UDGetMemberRole(const char* profilePath, const char* icPassportNo, const char* country,
                                  MemberRoleRecord* records, int* count)
{
    if (!count)
        return -1;
    return WithProfileNodes(profilePath, kMembers, [&](CXmlDocument& doc, const std::vector<CXmlNode>& members) {
        const CXmlNode member = FindMember(doc, members, Text(icPassportNo), Text(country));
        if (!member)
            return 0;
        std::vector<CXmlNode> roles;
        if (!SelectAll(doc, kRoles, member, roles))
            return -1;
        FillList(doc, roles, records, count, &FillRole);
        return 0;
    });
}

XLVSDK_API int ZU_GetProjectAddress(const char* profilePath, ProjectAddressRecord* records, int* count)
{
    return ListQuery(profilePath, kAddresses, records, count, &FillAddress);
}

XLVSDK_API int ZU_GetProjectLotMkTs(const char* profilePath, LotMkTsRecord* records, int* count)
{
    return ListQuery(profilePath, kLots, records, count, &FillLot);
}

XLVSDK_API int ZU_SetLocationDescription(const char* databaseName, const char* profilePath, const char* text)
{
    return WithProfile(profilePath, [&](CDocPtr& doc) { return StoreLocation(doc, profilePath, text); });
}
