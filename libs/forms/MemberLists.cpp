// The member lists of a form: for each drop-down list of a member role group a
// cell per member carrying the member's data, a formula that copies the chosen
// cell into the fields of the same place, and the user's choice kept across a
// new merge.

#include "FormarisInternal.h"
#include "ProjectMerge.h"

#include "FixedBuffer.h"
#include "StringUtil.h"

#include <cstring>

namespace formaris {

namespace {

constexpr char kMemberPlacePrefix[] = "Member_Member_Name_";
constexpr int kMaxMembers = 50;
constexpr int kMaxRoles = 50;
constexpr std::size_t kAddressSize = 512;

using PFN_FormatMemberAddr = int (*)(const char*, const char*, const char*, const char*, char*);

// Returns copies rather than the form's array, so callers can insert and remove nodes while they
// walk the result. The prefix is copied because the form call takes a writable string.
std::vector<classNameAndDesc> Nodes(CZefFormManage& form, const char* prefix)
{
    classNameAndDescArray array;
    std::string p = prefix;
    form.GetItemNodeFromSidPrefix(p.data(), array);
    std::vector<classNameAndDesc> nodes;
    for (int i = 0; i < array.GetSize(); ++i)
        nodes.push_back(array.GetAt(i));
    return nodes;
}

bool IsPopup(const classNameAndDesc& node)
{
    return EqualsNoCase(node.itemType, "popup");
}

// Without an engine or a held form the answer is false, the same as for an item that is not there.
bool ItemExists(const std::string& reference)
{
    const IFSXfdlInterface* api = formsapi::Xfdl();
    return api != nullptr && Module().form != nullptr &&
           api->Dereference(Module().form, reference.c_str(), nullptr, UFL_ITEM_REFERENCE) != nullptr;
}

// PAGE1.CELL1000 gives CELL1000; a reference without a dot comes back whole.
std::string CellOf(const std::string& reference)
{
    const std::size_t dot = reference.rfind('.');
    return dot == std::string::npos ? reference : reference.substr(dot + 1);
}

} // namespace

// Splits an item reference at its first dot, its last underscore and the start of its closing
// digits: PAGE1.Member_Firm_Name_ABC10 gives page PAGE1, field Member_Firm_Name, group ABC and
// number 10. The number stays text, so leading zeros survive. The place is written only on
// success.
bool TakeApartMemberItem(const std::string& reference, CMemberPlace& place)
{
    const std::size_t dot = reference.find('.');
    const std::size_t underscore = reference.rfind('_');
    // An underscore before the dot belongs to the page name, so PAGE_1.FIELD10 has no group to cut
    // out.
    if (dot == std::string::npos || underscore == std::string::npos || underscore < dot)
        return false;
    std::size_t digits = reference.size();
    while (digits > 0 && reference[digits - 1] >= '0' && reference[digits - 1] <= '9')
        --digits;
    if (digits == reference.size() || digits <= underscore)
        return false;
    place.page = reference.substr(0, dot);
    place.field = reference.substr(dot + 1, underscore - dot - 1);
    place.group = reference.substr(underscore + 1, digits - underscore - 1);
    place.number = reference.substr(digits);
    return true;
}

// Gives InsertNode writable copies of the texts. A null type is passed on as null and stays
// distinct from an empty one; callers use both. They take 0 as success.
int Insert(CZefFormManage& form, const std::string& reference, int position, const char* type,
           const std::string& literal, const std::string& formula, const std::string& identifier)
{
    std::string ref = reference;
    std::string typ = type != nullptr ? type : "";
    std::string lit = literal;
    std::string frm = formula;
    std::string id = identifier;
    return form.InsertNode(ref.data(), position, type != nullptr ? typ.data() : nullptr, lit.data(), frm.data(),
                           id.data());
}

// For an ordinary role the answer is the number of the last record with that role code. For PCO it
// is a list of all records: number A1 with code X and number B2 with code Y give "A1(X),B2(Y)". It
// is empty when the query is missing, fails or does not know the member.
std::string ProfessionalText(PFN_ZU_UDGetMemberRole getRoles, const std::string& profilePath,
                             const MemberRecord& member, const std::string& roleCode)
{
    if (getRoles == nullptr)
        return {};
    MemberRoleRecord roles[kMaxRoles];
    std::memset(roles, 0, sizeof roles);
    // A member the profile does not have leaves the list and the count as they
    // were: the first record keeps a mark no query writes.
    std::memset(&roles[0], 0x01, sizeof roles[0]);
    MemberRoleRecord mark;
    std::memset(&mark, 0x01, sizeof mark);
    int count = kMaxRoles;
    const std::string ic(FixedText(member.ic_passport_no));
    const std::string country(FixedText(member.country));
    if (getRoles(profilePath.c_str(), ic.c_str(), country.c_str(), roles, &count) != 0 ||
        std::memcmp(&roles[0], &mark, sizeof mark) == 0)
        return {};
    // The count goes in as the capacity and may come back changed; it is held within 0 to 50 so
    // the loop stays inside the array.
    const int filled = std::max(0, std::min(count, kMaxRoles));
    const bool coordinator = EqualsNoCase(roleCode, "PCO");
    std::string text;
    for (int i = 0; i < filled; ++i) {
        const std::string code(FixedText(roles[i].member_role_code));
        const std::string number(FixedText(roles[i].professional_no));
        if (!coordinator) {
            // No early exit: with several records of the role the last one stands.
            if (EqualsNoCase(code, roleCode))
                text = number;
            continue;
        }
        text += number + "(" + code + ")";
        if (i + 1 < filled)
            text += ",";
    }
    return text;
}

// Fills four parallel lists, where one index describes one popup, and then empties the popup's
// value. RestorePopupSelections later finds the person by passport number, country and label,
// because the cells, and with them the cell names, may be new by then.
int SavePopupSelections(CZefFormManage& form, CPopupSelections& selections)
{
    for (const classNameAndDesc& node : Nodes(form, kMemberPlacePrefix)) {
        if (!IsPopup(node))
            continue;
        const std::string& r = node.itemRef;
        selections.popups.push_back(r);
        // These references go through the popup's value to the chosen cell, so they have to be
        // read before the value is emptied and before RemoveMemberCells deletes the cells.
        selections.icPassportNos.push_back(LiteralOrEmpty(r + ".value->ic_passport_no"));
        selections.countries.push_back(LiteralOrEmpty(r + ".value->country"));
        selections.labels.push_back(LiteralOrEmpty(r + ".value->label"));
        form.SetOptionNodeLiteral((r + ".value").c_str(), "");
    }
    return 0;
}

// Deletes the cells that share a group with a member popup and have an ic_passport_no option,
// which BuildMemberPopupCells gives each cell it completes. Cells of the group without that option
// stay. When two popups share a group, the pass for the first already covers the second.
int RemoveMemberCells(CZefFormManage& form)
{
    for (const classNameAndDesc& node : Nodes(form, kMemberPlacePrefix)) {
        if (!IsPopup(node))
            continue;
        std::string group;
        if (ReadOptionLiteral((node.itemRef + ".group").c_str(), group) != 0 || group.empty())
            continue;
        for (const classNameAndDesc& cell : Nodes(form, "CELL")) {
            std::string cellGroup, ic;
            // An option that exists but is empty reads with result 0, so such a cell still
            // qualifies.
            if (ReadOptionLiteral((cell.itemRef + ".group").c_str(), cellGroup) != 0 ||
                !EqualsNoCase(cellGroup, group) ||
                ReadOptionLiteral((cell.itemRef + ".ic_passport_no").c_str(), ic) != 0)
                continue;
            std::string ref = cell.itemRef;
            form.RemoveNode(ref.data());
        }
    }
    return 0;
}

// Adds one cell per member to the page, tied to the popup by its group option. Result 2 means the
// library or its address function is missing, 3 the role query, 4 a popup reference without a
// page, 5 that the group could not be read or a node not inserted. Cells made before a failure
// stay in the form in memory, so the caller must not save then.
int BuildMemberPopupCells(const MemberRecord* members, int memberCount, const std::string& popup,
                          const std::string& profilePath, int& cellCounter, CZefFormManage& form,
                          const std::string& roleCode, const std::string& roleDescription, const std::string& page)
{
    CXlvsdk xlvsdk;
    if (!xlvsdk.Load())
        return 2;
    auto formatAddress = xlvsdk.Get<PFN_FormatMemberAddr>("FormatMemberAddr");
    if (formatAddress == nullptr)
        return 2;
    auto getRoles = xlvsdk.Get<PFN_ZU_UDGetMemberRole>("ZU_UDGetMemberRole");
    if (getRoles == nullptr)
        return 3;

    // A count above 50 is cut to 50; a negative one makes no cells.
    const int n = std::max(0, std::min(memberCount, kMaxMembers));
    for (int i = 0; i < n; ++i) {
        const MemberRecord& m = members[i];
        const std::string ic(FixedText(m.ic_passport_no));
        const std::string country(FixedText(m.country));
        char buffer[kAddressSize] = "";
        // A member whose address cannot be formatted gets no cell, and no number is used up for
        // it.
        if (formatAddress(profilePath.c_str(), ic.c_str(), country.c_str(), "{LF}", buffer) != 0)
            continue;
        const std::string address = ReplaceAll(std::string(FixedText(buffer)), "{LF}", "\r\n");

        // A number the form already uses is passed over: a cell of that name
        // could not be made again.
        std::string cell;
        // The counter belongs to the caller and runs on across popups. Starting at 1000 with
        // CELL1000 already on the page, this takes CELL1001 and leaves the counter at 1002.
        do {
            cell = StrFormat("CELL%d", cellCounter);
            ++cellCounter;
        } while (ItemExists(page + "." + cell));

        if (popup.find('.') == std::string::npos)
            return 4;
        std::string group;
        if (ReadOptionLiteral((popup + ".group").c_str(), group) != 0)
            return 5;
        if (Insert(form, page + ".vfd_spacer", 2, "cell", "", "", cell) != 0)
            return 5;
        const std::string cellRef = page + "." + cell;
        // The names matter to BuildPopulateContentFormulas, which derives an option from a field's
        // name: Member_Firm_Name asks for firm_name. Renaming one here leaves its field without
        // data. The label joins name and role, as in "A(B)", which keeps the entries of a person
        // with two roles apart.
        const std::pair<const char*, std::string> options[] = {
            {"group", group},
            {"value", std::string(FixedText(m.member_name))},
            {"label", StrFormat("%s(%s)", std::string(FixedText(m.member_name)).c_str(), roleDescription.c_str())},
            {"ic_passport_no", ic},
            {"ic_flag", std::string(FixedText(m.ic_flag))},
            {"country", country},
            {"project_coordinator_flag", std::string(FixedText(m.project_coordinator_flag))},
            {"designation", std::string(FixedText(m.designation))},
            {"firm_name", std::string(FixedText(m.firm_name))},
            {"pager_no", std::string(FixedText(m.pager_no))},
            {"mobile_no", std::string(FixedText(m.mobile_no))},
            {"tel_no", std::string(FixedText(m.tel_no))},
            {"tel_ext_no", std::string(FixedText(m.tel_ext_no))},
            {"fax_no", std::string(FixedText(m.fax_no))},
            {"email_address1", std::string(FixedText(m.email_address1))},
            {"email_address2", std::string(FixedText(m.email_address2))},
            {"address_type_flag", std::string(FixedText(m.address_type_flag))},
            {"house_block_no", std::string(FixedText(m.house_block_no))},
            {"building_name", std::string(FixedText(m.building_name))},
            {"level_no", std::string(FixedText(m.level_no))},
            {"unit_no", std::string(FixedText(m.unit_no))},
            {"road_code_desc", std::string(FixedText(m.road_code_desc))},
            {"postal_code", std::string(FixedText(m.postal_code))},
            {"address1", std::string(FixedText(m.address1))},
            {"address2", std::string(FixedText(m.address2))},
            {"address3", std::string(FixedText(m.address3))},
            {"address4", std::string(FixedText(m.address4))},
        };
        for (const auto& [name, text] : options)
            if (Insert(form, cellRef, 0, "", text, "", name) != 0)
                return 5;

        // These four hold derived or fixed texts rather than a record's field. Their results are
        // not looked at, so a failed insertion here does not end the build.
        Insert(form, cellRef, 0, "", ProfessionalText(getRoles, profilePath, m, roleCode), "", "professional_no");
        Insert(form, cellRef, 0, "", address, "", "address");
        Insert(form, cellRef, 0, "", roleDescription, "", "role_code_desc");
        Insert(form, cellRef, 0, "", "select", "", "type");
    }
    return 0;
}

// Gives each member popup its remembered person back. Number, country and label must all match,
// case ignored; a person no longer in the list leaves the popup empty. It can be called
// repeatedly: a choice already restored is set again, and a popup whose cells are not built yet
// finds no match.
int RestorePopupSelections(CZefFormManage& form, const CPopupSelections& selections)
{
    for (const classNameAndDesc& node : Nodes(form, kMemberPlacePrefix)) {
        if (!IsPopup(node))
            continue;
        const std::string& r = node.itemRef;
        std::string group;
        if (ReadOptionLiteral((r + ".group").c_str(), group) != 0 || group.empty())
            continue;
        // Only the first remembered entry of a popup counts.
        std::size_t entry = 0;
        while (entry < selections.popups.size() && selections.popups[entry] != r)
            ++entry;
        for (const classNameAndDesc& cell : Nodes(form, "CELL")) {
            std::string cellGroup, ic;
            if (ReadOptionLiteral((cell.itemRef + ".group").c_str(), cellGroup) != 0 ||
                !EqualsNoCase(cellGroup, group) ||
                ReadOptionLiteral((cell.itemRef + ".ic_passport_no").c_str(), ic) != 0)
                continue;
            const std::string country = LiteralOrEmpty(cell.itemRef + ".country");
            const std::string label = LiteralOrEmpty(cell.itemRef + ".label");
            if (entry == selections.popups.size())
                continue;
            // The popup's value is the cell's name without its page. If several cells match, the
            // last one stands.
            if (EqualsNoCase(ic, selections.icPassportNos[entry]) && EqualsNoCase(country, selections.countries[entry]) &&
                EqualsNoCase(label, selections.labels[entry]))
                form.SetOptionNodeLiteral((r + ".value").c_str(), CellOf(cell.itemRef).c_str());
        }
    }
    return 0;
}

// Writes into a member popup a PopulateContent formula for the fields of the same group and
// number. The popup PAGE1.Member_Member_Name_ABC10 finds the field PAGE1.Member_Firm_Name_ABC10
// and gets a set call with value->firm_name for a chosen cell and one with an empty text
// otherwise.
int BuildPopulateContentFormulas(CZefFormManage& form)
{
    const std::vector<classNameAndDesc> places = Nodes(form, kMemberPlacePrefix);
    const std::vector<classNameAndDesc> fields = Nodes(form, "Member_");
    const std::vector<classNameAndDesc> roleFields = Nodes(form, "MemberRole_");

    for (const classNameAndDesc& place : places) {
        CMemberPlace popup;
        if (!IsPopup(place) || !TakeApartMemberItem(place.itemRef, popup))
            continue;
        std::string thenPart, elsePart;
        // Each piece ends in a plus sign so that pieces can be chained. The condition is written
        // only with the first piece, so an empty thenPart also tells that no field was found.
        auto addPieces = [&](const CMemberPlace& f, const std::string& option) {
            if (thenPart.empty())
                thenPart = "value != \"\" ? ";
            thenPart += StrFormat("set(\"%s.%s_%s\"+ popupcount + \"0.value\",value->", f.page.c_str(),
                                  f.field.c_str(), f.group.c_str()) +
                        option + ")+";
            elsePart += StrFormat("set(\"%s.%s_%s\"+ popupcount + \"0.value\",\"\")+", f.page.c_str(),
                                  f.field.c_str(), f.group.c_str());
        };
        auto samePlace = [&](const CMemberPlace& f) {
            return EqualsNoCase(f.group, popup.group) && EqualsNoCase(f.number, popup.number);
        };
        for (const classNameAndDesc& node : fields) {
            CMemberPlace f;
            if (!EqualsNoCase(node.itemType, "field") || !TakeApartMemberItem(node.itemRef, f) || !samePlace(f))
                continue;
            // Cuts off the leading part of the name: Member_Tel_Ext_No becomes tel_ext_no, the
            // cell option of that name.
            const std::size_t underscore = f.field.find('_');
            if (underscore == std::string::npos)
                continue;
            addPieces(f, ToLower(f.field.substr(underscore + 1)));
        }
        for (const classNameAndDesc& node : roleFields) {
            CMemberPlace f;
            if (!EqualsNoCase(node.itemType, "field") || !TakeApartMemberItem(node.itemRef, f) || !samePlace(f))
                continue;
            // Role fields are mapped by hand: cutting at the first underscore would turn
            // MemberRole_Member_Role_Code_Desc into member_role_code_desc, an option the built
            // cells do not have. Other role fields get no piece.
            std::string option;
            if (EqualsNoCase(f.field, "memberrole_member_role_code_desc"))
                option = "role_code_desc";
            else if (EqualsNoCase(f.field, "memberrole_professional_no"))
                option = "professional_no";
            else
                continue;
            addPieces(f, option);
        }
        // A popup without matching fields keeps whatever formula it had.
        if (thenPart.empty())
            continue;
        // The last plus sign has nothing after it and would break the expression.
        while (!thenPart.empty() && thenPart.back() == '+')
            thenPart.pop_back();
        while (!elsePart.empty() && elsePart.back() == '+')
            elsePart.pop_back();
        // The old formula goes first, since the new one takes the same name. The two halves are
        // joined by a colon into one conditional expression.
        std::string old = place.itemRef + ".PopulateContent";
        form.RemoveNode(old.data());
        Insert(form, place.itemRef, 0, "cell", "", thenPart + ":" + elsePart, "PopulateContent");
    }
    return 0;
}

} // namespace formaris
