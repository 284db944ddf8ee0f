// The merge of a project's data into one of its forms: the project fields, the
// member fields by role group, the member lists of the drop-down lists, the
// viewer's mail menu switched off and the populated flag. The form is written
// once, at the end; every failure before leaves the file as it was.

#include "FormarisInternal.h"
#include "ProjectMerge.h"

#include "FixedBuffer.h"
#include "Prompter.h"
#include "StringUtil.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

using namespace formaris;

namespace {

constexpr int kMaxRecords = 50;
// Bytes per code in the flat list of role codes: the code with index 2 starts at byte 22.
constexpr int kRoleSlot = 11;
// The library functions that fill the buffers of these three sizes are told no size, so the
// constants must not be smaller than the longest text they write, terminator included.
constexpr std::size_t kLocationSize = 2000;
constexpr std::size_t kAddressSize = 512;
constexpr std::size_t kDescriptionSize = 201;

using PFN_XZU_GetLVSDKHLIB = void* (*)();
using PFN_ZU_ConnectDB = int (*)(const char*);
using PFN_ZU_CloseDB = int (*)();
using PFN_ZU_GetProjectData = int (*)(const char*, const char*, const char*, ProjectDataRecord*);
using PFN_ZU_GetProjectAddress = int (*)(const char*, ProjectAddressRecord*, int*);
using PFN_ZU_GetProjectLotMkTs = int (*)(const char*, LotMkTsRecord*, int*);
using PFN_ZU_UDGetFormRoleGroup = int (*)(const char*, char*, int*);
using PFN_ZU_UDGetCode = int (*)(const char*, const char*, char*);
using PFN_ZU_GetProjectCoordinator = int (*)(const char*, const char*, MemberRecord*);
using PFN_ZU_UDGetMemberWithRole = int (*)(const char*, const char*, MemberRecord*, int*);
using PFN_FormatMemberAddr = int (*)(const char*, const char*, const char*, const char*, char*);
using PFN_ReplaceLineFeed = int (*)(const char*, const char*, char*);

FormOpenerProc g_opener = nullptr;

// Answers 1 when the desktop took the file and 0 otherwise. Without a GUI application object it
// does not try, since QDesktopServices needs one. The path is read as UTF-8.
int DesktopOpen(const char* path, int /*wait*/)
{
    // The desktop hands the file to its program and gives no process to wait for.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path))) ? 1 : 0;
}

bool IsReadable(const std::string& path)
{
    return ::access(path.c_str(), R_OK) == 0;
}

// A file without any write permission is read-only, also for a user the
// system would let write it anyway.
bool IsWritable(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    // The mode bits alone do not settle it: a 0644 file of another owner passes the test above,
    // yet an ordinary user cannot write it.
    return ::access(path.c_str(), W_OK) == 0;
}

bool Exists(const std::string& reference)
{
    const IFSXfdlInterface* api = formsapi::Xfdl();
    return api != nullptr && Module().form != nullptr &&
           api->Dereference(Module().form, reference.c_str(), nullptr, UFL_ITEM_REFERENCE) != nullptr;
}

// The result is not passed on, so a field that cannot be set does not stop the merge.
void Set(CZefFormManage& form, const std::string& reference, const std::string& text)
{
    form.SetOptionNodeLiteral(reference.c_str(), text.c_str());
}

// The viewer's mail menu: only the parts the form lacks are added, and a
// "mail" that is there is switched off; false when a part cannot be made.
bool SwitchOffMail(CZefFormManage& form)
{
    std::string mail;
    if (ReadOptionLiteral("global.global.ufv_settings[menu][mail]", mail) == 0 && EqualsNoCase(mail, "off"))
        return true;
    // The parts are made from the outside in, as each insertion needs its parent. A form with none
    // of them passes through all three insertions; one that has them all only gets its literal
    // changed.
    if (!Exists("global.global.ufv_settings") &&
        Insert(form, "global.global.vfd_date", 1, "", "", "", "ufv_settings") != 0)
        return false;
    if (!Exists("global.global.ufv_settings[menu]") &&
        Insert(form, "global.global.ufv_settings", 0, nullptr, "mail", "", "menu") != 0)
        return false;
    if (!Exists("global.global.ufv_settings[menu][mail]"))
        return Insert(form, "global.global.ufv_settings[menu]", 0, nullptr, "off", "", "mail") == 0;
    return form.SetOptionNodeLiteral("global.global.ufv_settings[menu][mail]", "off") == 0;
}

// Fills the fields of one place by name: page PAGE1, field Tel_No, group ABC and number 10 give
// PAGE1.Member_Tel_No_ABC10.value. Empty record fields are written too, so data of an earlier
// member does not stay behind.
void PopulateMemberFields(CZefFormManage& form, const std::string& page, const std::string& group,
                          const std::string& number, const MemberRecord& m)
{
    const std::pair<const char*, std::string_view> fields[] = {
        {"Member_Name", FixedText(m.member_name)},
        {"IC_Passport_No", FixedText(m.ic_passport_no)},
        {"IC_Flag", FixedText(m.ic_flag)},
        {"Project_Coordinator_Flag", FixedText(m.project_coordinator_flag)},
        {"Country", FixedText(m.country)},
        {"Designation", FixedText(m.designation)},
        {"Firm_Name", FixedText(m.firm_name)},
        {"Address_Type_Flag", FixedText(m.address_type_flag)},
        {"House_Block_No", FixedText(m.house_block_no)},
        {"Building_Name", FixedText(m.building_name)},
        {"Level_No", FixedText(m.level_no)},
        {"Unit_No", FixedText(m.unit_no)},
        {"Road_Code", FixedText(m.road_code)},
        {"Road_Code_Desc", FixedText(m.road_code_desc)},
        {"Postal_Code", FixedText(m.postal_code)},
        {"Pager_No", FixedText(m.pager_no)},
        {"Mobile_No", FixedText(m.mobile_no)},
        {"Tel_No", FixedText(m.tel_no)},
        {"Tel_Ext_No", FixedText(m.tel_ext_no)},
        {"Fax_No", FixedText(m.fax_no)},
        {"Email_Address1", FixedText(m.email_address1)},
        {"Email_Address2", FixedText(m.email_address2)},
        {"Address1", FixedText(m.address1)},
        {"Address2", FixedText(m.address2)},
        {"Address3", FixedText(m.address3)},
        {"Address4", FixedText(m.address4)},
    };
    for (const auto& [name, text] : fields)
        Set(form, StrFormat("%s.Member_%s_%s%s.value", page.c_str(), name, group.c_str(), number.c_str()),
            std::string(text));
}

// Loads the library for this one call and frees it on return. A missing library or function or a
// failed call gives an empty text, which the caller then writes into the address field.
std::string MemberAddress(const std::string& profilePath, const MemberRecord& m)
{
    CXlvsdk xlvsdk;
    auto format = xlvsdk.Load() ? xlvsdk.Get<PFN_FormatMemberAddr>("FormatMemberAddr") : nullptr;
    if (format == nullptr)
        return {};
    char buffer[kAddressSize] = "";
    const std::string ic(FixedText(m.ic_passport_no));
    const std::string country(FixedText(m.country));
    if (format(profilePath.c_str(), ic.c_str(), country.c_str(), "{LF}", buffer) != 0)
        return {};
    return ReplaceAll(std::string(FixedText(buffer)), "{LF}", "\r\n");
}

// Writes the three fields that are not plain record data: role description, professional numbers
// and formatted address. Each is set even when its text is empty, which clears what the form held.
void PopulateMemberRoleFields(CZefFormManage& form, const std::string& page, const std::string& group,
                              const std::string& number, const MemberRecord& m, const std::string& description,
                              const std::string& profilePath, const std::string& roleCode)
{
    Set(form, StrFormat("%s.MemberRole_Member_Role_Code_Desc_%s%s.value", page.c_str(), group.c_str(), number.c_str()),
        description);
    std::string professional;
    {
        CXlvsdk xlvsdk;
        // ProfessionalText accepts a null function and answers with an empty text, so the symbol
        // needs no test here.
        if (xlvsdk.Load())
            professional = ProfessionalText(xlvsdk.Get<PFN_ZU_UDGetMemberRole>("ZU_UDGetMemberRole"), profilePath, m,
                                            roleCode);
    }
    Set(form, StrFormat("%s.MemberRole_Professional_No_%s%s.value", page.c_str(), group.c_str(), number.c_str()),
        professional);
    Set(form, StrFormat("%s.Member_Address_%s%s.value", page.c_str(), group.c_str(), number.c_str()),
        MemberAddress(profilePath, m));
}

// The location is converted first: when ReplaceLineFeed cannot be had, the function returns before
// any project field is written, and the merge carries on with those fields as they were. The other
// texts go in unconverted.
void PopulateProjectFields(CZefFormManage& form, const ProjectDataRecord& project)
{
    std::string location;
    {
        CXlvsdk xlvsdk;
        auto replace = xlvsdk.Load() ? xlvsdk.Get<PFN_ReplaceLineFeed>("ReplaceLineFeed") : nullptr;
        if (replace == nullptr)
            return;
        // Every marker is longer than its replacement: the text never grows.
        char buffer[kLocationSize] = "";
        const std::string text(FixedText(project.location_descr));
        replace(text.c_str(), "\r\n", buffer);
        location = FixedText(buffer);
    }
    const std::pair<const char*, std::string> fields[] = {
        {"Project_Project_Ref_No", std::string(FixedText(project.reference_no))},
        {"Project_Title", std::string(FixedText(project.title))},
        {"Project_Category_Code_Desc", std::string(FixedText(project.category_code_desc))},
        {"Project_Classified_Code_Desc", std::string(FixedText(project.classification_code_desc))},
        {"Project_Land_Ownership_Code_Desc", std::string(FixedText(project.land_ownership_code_desc))},
        {"Project_Commence_Date", std::string(FixedText(project.commence_date))},
        {"Project_Complete_Date", std::string(FixedText(project.complete_date))},
        {"Project_Location_Description", location},
        {"Project_Site_Description", std::string(FixedText(project.site_descr))},
    };
    for (const auto& [prefix, value] : fields) {
        std::string p = prefix;
        std::string v = value;
        form.UpdateFieldValue(p.data(), v.data());
    }
}

// The code-table library and the database for the whole merge: the database
// is closed on every way out once it was opened.
struct CMergeLibrary {
    CXlvsdk xlvsdk;
    PFN_ZU_CloseDB close = nullptr;
    // The body runs before the members are destroyed, so the library is still loaded when its
    // close function is called.
    ~CMergeLibrary()
    {
        if (close != nullptr)
            close();
    }
    void Close()
    {
        if (close != nullptr)
            close();
        // Cleared so that the destructor does not close the database a second time, through a
        // pointer into a library already freed.
        close = nullptr;
        xlvsdk.Free();
    }
};

} // namespace

namespace formaris {

// Passes the file to the set opener, or to DesktopOpen when none is set. The opener's answer is
// not used; the result is 1 in either case.
int OpenWithAssociatedProgram(const std::string& path, bool wait)
{
    const FormOpenerProc opener = g_opener != nullptr ? g_opener : &DesktopOpen;
    opener(path.c_str(), wait ? 1 : 0);
    // No program chooser is offered here when the desktop knows no program.
    return 1;
}

} // namespace formaris

// Null brings DesktopOpen back. The pointer is kept for later merges, so the function behind it
// must stay loaded.
FORMARIS_API void SetFormOpener(FormOpenerProc opener)
{
    g_opener = opener;
}

// Runs the merge in a fixed order: library and database, file checks, load, choices saved, old
// cells removed, project and members read, places filled, formulas, save, open. Result 0 means
// merged or declined by the user; other values name the step that failed. errorText may be null;
// otherwise it needs room for FORMARIS_MERGE_ERROR_SIZE bytes, and it stays empty for codes
// returned without a text. A null formPath counts as an empty path and is refused with 1650 once
// the database is connected.
FORMARIS_API int DezaRezaWrapper(char* formPath, const char* profilePath, char* errorText)
{
    if (errorText != nullptr)
        errorText[0] = '\0';
    auto fail = [&](int code, const char* text) {
        if (errorText != nullptr && text != nullptr)
            CopyToFixed(errorText, FORMARIS_MERGE_ERROR_SIZE, text);
        return code;
    };
    // The path as given: this platform has no short names, so the long name is
    // the path itself.
    const std::string path =
        formPath != nullptr ? std::string(formPath, ::strnlen(formPath, FORMARIS_MERGE_PATH_SIZE)) : std::string();
    const std::string profile = profilePath != nullptr ? profilePath : "";
    auto open = [&] { OpenWithAssociatedProgram(path, false); };

    CMergeLibrary lib;
    if (!lib.xlvsdk.Load())
        return 1656;
    auto connect = lib.xlvsdk.Get<PFN_ZU_ConnectDB>("ZU_ConnectDB");
    if (connect == nullptr)
        return 1657;
    if (connect(kDatabaseName) != 0)
        return fail(1600, "Connect to database error.");
    // Set only after the connection succeeded, so the destructor of lib closes nothing that was
    // never opened.
    lib.close = lib.xlvsdk.Get<PFN_ZU_CloseDB>("ZU_CloseDB");
    if (lib.close == nullptr)
        return 1658;
    auto getLvsdk = lib.xlvsdk.Get<PFN_XZU_GetLVSDKHLIB>("XZU_GetLVSDKHLIB");
    if (getLvsdk == nullptr || getLvsdk() == nullptr)
        return 1659;

    // The copy above stops at FORMARIS_MERGE_PATH_SIZE characters, so a path of that length may
    // have been cut and is refused like a missing one.
    if (path.empty() || path.size() >= FORMARIS_MERGE_PATH_SIZE || !IsReadable(path))
        return fail(1650, "Form can not be found.");
    // A read-only form is still opened for the user, just not populated.
    if (!IsWritable(path)) {
        open();
        return fail(1660, "The form is read only, cannot be populated.");
    }

    auto form = std::make_unique<CZefFormManage>();
    if (form->LoadForm(path.c_str(), 0) != 0)
        return fail(1651, "Load the form to memory error.");
    if (!SwitchOffMail(*form))
        return 1652;

    CPopupSelections selections;
    // Must come before RemoveMemberCells, because the details of a choice are read from the chosen
    // cell. It empties the popups in memory only.
    SavePopupSelections(*form, selections);

    std::string flag;
    // A form without the flag is taken as not yet populated and gets one. With "0" the merge goes
    // on without a question; any other text, an empty one included, asks first.
    if (ReadOptionLiteral("global.global.populatedflag", flag) != 0) {
        Insert(*form, "global.global", 0, "", "1", "", "populatedflag");
    } else if (!EqualsNoCase(flag, "0")) {
        if (ShowMessage("Do you want to update project information?", MB_YESNO | MB_ICONQUESTION, "Zefa DezaReza") !=
            IDYES) {
            // Declined: the form is dropped unsaved, so the file keeps the choices and the mail
            // setting it had.
            form.reset();
            lib.Close();
            open();
            return 0;
        }
        RemoveMemberCells(*form);
    }

    auto getProject = lib.xlvsdk.Get<PFN_ZU_GetProjectData>("ZU_GetProjectData");
    if (getProject == nullptr)
        return 1661;
    auto project = std::make_unique<ProjectDataRecord>();
    std::memset(project.get(), 0, sizeof *project);
    if (getProject(kDatabaseName, profile.c_str(), "dd/mm/yyyy", project.get()) != 0) {
        open();
        return fail(1602, "Get Project Data Number error.");
    }
    auto getAddresses = lib.xlvsdk.Get<PFN_ZU_GetProjectAddress>("ZU_GetProjectAddress");
    if (getAddresses == nullptr)
        return 1662;
    {
        auto addresses = std::make_unique<ProjectAddressRecord[]>(kMaxRecords);
        int count = kMaxRecords;
        if (getAddresses(profile.c_str(), addresses.get(), &count) != 0)
            return fail(1603, "Get Project Address error.");
    }
    auto getLots = lib.xlvsdk.Get<PFN_ZU_GetProjectLotMkTs>("ZU_GetProjectLotMkTs");
    if (getLots == nullptr)
        return 1663;
    {
        auto lots = std::make_unique<LotMkTsRecord[]>(kMaxRecords);
        int count = kMaxRecords;
        if (getLots(profile.c_str(), lots.get(), &count) != 0)
            return fail(1604, "Get Project LotMkTs error.");
    }

    classNameAndDescArray places;
    {
        std::string prefix = "Member_Member_Name_";
        form->GetItemNodeFromSidPrefix(prefix.data(), places);
    }
    int cellCounter = 1000;
    std::vector<std::string> groups;
    auto members = std::make_unique<MemberRecord[]>(kMaxRecords);
    for (int e = 0; e < places.GetSize(); ++e) {
        const classNameAndDesc& place = places.GetAt(e);
        const bool popup = EqualsNoCase(place.itemType, "popup");
        if (popup) {
            std::string group;
            if (ReadOptionLiteral((place.itemRef + ".group").c_str(), group) == 0) {
                bool seen = false;
                for (const std::string& g : groups)
                    seen = seen || EqualsNoCase(g, group);
                // Popups with the same group option share their cells. These were built for the
                // first such popup, so a later one only needs its choice back; building again
                // would list each member twice.
                if (seen) {
                    RestorePopupSelections(*form, selections);
                    continue;
                }
                groups.push_back(group);
            }
        }
        CMemberPlace member;
        if (!TakeApartMemberItem(place.itemRef, member))
            continue;
        const std::string group = ToUpper(member.group);

        auto getRoleGroup = lib.xlvsdk.Get<PFN_ZU_UDGetFormRoleGroup>("ZU_UDGetFormRoleGroup");
        if (getRoleGroup == nullptr)
            return 1664;
        // Zeroed, so a slot the query does not write reads as an empty code and is skipped below.
        char roleCodes[kMaxRecords * kRoleSlot] = {};
        int roleCount = kMaxRecords;
        if (getRoleGroup(group.c_str(), roleCodes, &roleCount) != 0) {
            open();
            return fail(1605, "Get form role group error.");
        }
        if (roleCount == 0) {
            open();
            return fail(1655, "Total of form role is 0.");
        }
        for (int r = 0; r < std::min(roleCount, kMaxRecords); ++r) {
            const char* slot = roleCodes + r * kRoleSlot;
            // A code that fills all 11 bytes has no terminator, so the length is limited to the
            // slot.
            const std::string code(slot, ::strnlen(slot, kRoleSlot));
            // An empty code names no role.
            if (code.empty())
                continue;
            const bool coordinator = EqualsNoCase(code, "PCO");
            if (coordinator && EqualsNoCase(FixedText(project->project_type_code), "1"))
                continue;
            auto getCode = lib.xlvsdk.Get<PFN_ZU_UDGetCode>("ZU_UDGetCode");
            if (getCode == nullptr)
                return 1665;
            char description[kDescriptionSize] = "";
            getCode("Member_ROle_Code", code.c_str(), description);
            std::string roleDescription(FixedText(description));
            // A code without a description stands for itself: XYZ is shown as XYZ. For PCO the
            // fixed text below wins in either case.
            if (roleDescription.empty())
                roleDescription = code;
            if (coordinator)
                roleDescription = "Project Coordinator";

            // The array serves each role in turn; clearing it keeps a member of the previous role
            // from showing through.
            std::memset(members.get(), 0, sizeof(MemberRecord) * kMaxRecords);
            int memberCount = 0;
            if (coordinator) {
                auto getCoordinator = lib.xlvsdk.Get<PFN_ZU_GetProjectCoordinator>("ZU_GetProjectCoordinator");
                if (getCoordinator == nullptr)
                    return 1666;
                if (getCoordinator(kDatabaseName, profile.c_str(), &members[0]) != 0) {
                    open();
                    return fail(1606, "Get project coordinator error.");
                }
                memberCount = 1;
            } else {
                auto getMembers = lib.xlvsdk.Get<PFN_ZU_UDGetMemberWithRole>("ZU_UDGetMemberWithRole");
                if (getMembers == nullptr)
                    return 1667;
                memberCount = kMaxRecords;
                if (getMembers(profile.c_str(), code.c_str(), members.get(), &memberCount) != 0) {
                    open();
                    return fail(1607, "Get memeber with role error.");
                }
            }
            // A role without members changes nothing; what other roles put in the place stays.
            if (memberCount <= 0)
                continue;
            memberCount = std::min(memberCount, kMaxRecords);
            if (popup) {
                // Cells of several roles add up in one list. A failure returns before the save, so
                // the cells made so far do not reach the file.
                if (BuildMemberPopupCells(members.get(), memberCount, place.itemRef, profile, cellCounter, *form, code,
                                          roleDescription, member.page) != 0) {
                    open();
                    return fail(1652, "Insert cell to the form popup node error.");
                }
            } else if (EqualsNoCase(place.itemType, "field")) {
                // A plain field has room for one person: the first member is taken, and with
                // several roles the last role that has members overwrites the others.
                PopulateMemberFields(*form, member.page, group, member.number, members[0]);
                PopulateMemberRoleFields(*form, member.page, group, member.number, members[0], roleDescription,
                                         profile, code);
            }
        }
        // A choice can be set only once the cells of its group exist, so restoring is tried again
        // after each place. Popups of groups still to come find no match yet.
        RestorePopupSelections(*form, selections);
    }

    BuildPopulateContentFormulas(*form);
    PopulateProjectFields(*form, *project);
    // Makes the next merge ask first and remove the old cells; this also covers a form whose flag
    // was "0".
    form->SetOptionNodeLiteral("global.global.populatedflag", "1");
    // The first write to the file. If it fails, the form is not opened.
    if (form->SaveForm() != 0)
        return fail(1653, "Save the form error.");
    // The opener is told not to wait, so the database, the library and the form are let go before
    // it starts.
    lib.Close();
    form.reset();
    open();
    return 0;
}
