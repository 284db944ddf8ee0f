/*
 * Looks up system settings in the local database and turns their text into typed values. A getter
 * names its key and default and goes through GetSwitch, GetNumber or GetText to GetSystemValue,
 * which reads the first active row and converts it by the kind listed for that key. Those three
 * helpers return the default when there is no row, when the key has no listed kind, or when the
 * converted value has another type. No looked-up value is kept between calls, whereas the version,
 * the database password and the first reminder time are set once, at construction.
 */
#include "AppConfig.h"

#include "AppDatabase.h"
#include "DbAccess.h"
#include "Recordsets.h"
#include "Registry.h"
#include "StringUtil.h"
#include "Utility.h"

#include <cstdint>

namespace {

// Decides how a row's text is converted. Switch and Number both end up as a short in CSystemValue,
// so a caller can't tell them apart by type: GetNumber on a Switch key yields 0 or 1.
enum class EKind { Switch, Number, Text };

struct CKeyKind {
    const char* key;
    EKind kind;
};

// The kind of every key the program reads through GetSystemValue.
const CKeyKind kKeyKinds[] = {
    {"Encrypt_On", EKind::Switch},
    {"File_Dependency_On", EKind::Switch},
    {"Display_Submission_Summary_On", EKind::Switch},
    {"Correspondence_On", EKind::Switch},
    {"AllowAddFileInCurSubFolder_On", EKind::Switch},
    {"XML_ZUSUBMISSION", EKind::Text},
    {"XML_ZUSUBMISSIONZIP", EKind::Text},
    {"XML_ZUCORRESPONDENCE", EKind::Text},
    {"XML_ZUCORRESPONDENCEZIP", EKind::Text},
    {"CallExPreLVSubmChk_On", EKind::Switch},
    {"CallExPostLVSubmChk_On", EKind::Switch},
    {"Synchronize_CodeFile_On", EKind::Switch},
    {"SendProjectProfileInSubm_On", EKind::Switch},
    {"CreateProject_On", EKind::Switch},
    {"AllowNoneChecklist_On", EKind::Switch},
    {"RemoveEmptySubmitFolder_On", EKind::Switch},
    {"FormPublish_On", EKind::Switch},
    {"Billing_On", EKind::Switch},
    {"Project_On", EKind::Switch},
    {"Case_On", EKind::Switch},
    {"Recipient_On", EKind::Switch},
    {"Workarea_SelFile_Checkbox_On", EKind::Switch},
    {"Drag_TemplateFolder_On", EKind::Switch},
    {"CHECKLIST_ON", EKind::Switch},
    {"COMPRESS_ON", EKind::Switch},
    {"SUBFOLDER_ON", EKind::Switch},
    {"CONTACT_LIST_ON", EKind::Switch},
    {"VIEWER_TABLE_ON", EKind::Switch},
    {"VIEWER_REGISTRY_ON", EKind::Switch},
    {"TEMPLGROUP_AREA_ON", EKind::Switch},
    {"TEMPLGROUP_DEFINEDBYSERVER_ON", EKind::Switch},
    {"AllowAlterFolderStruct", EKind::Number},
    {"Checklist_Label_Color", EKind::Text},
    {"Checklist_Item_Lines", EKind::Number},
};

// Ignores case just as the query in GetSystemValue does, so a spelling that finds the row also
// finds its kind. The result points into the static table and stays valid.
const CKeyKind* FindKeyKind(const std::string& key)
{
    for (const CKeyKind& k : kKeyKinds)
        if (EqualsNoCase(k.key, key))
            return &k;
    return nullptr;
}

struct CNamedColor {
    const char* name;
    COLORREF color;
};

// The values follow the 0x00BBGGRR order of COLORREF, not the RRGGBB of web colours: "Blue" is
// 0xFF0000, and "LtBlue", 0xF0CAA6, is red A6, green CA, blue F0.
const CNamedColor kColors[] = {
    {"BLACK", 0x000000},    {"Yellow", 0x00FFFF},    {"LtYellow", 0xF0FBFF}, {"Green", 0x00FF00},
    {"LtGreen", 0xC0DCC0},  {"DarkGreen", 0x008000}, {"Blue", 0xFF0000},     {"LtBlue", 0xF0CAA6},
    {"Red", 0x0000FF},      {"DarkRed", 0x000080},   {"Grey", 0xC0C0C0},     {"DarkGrey", 0x808080},
    {"Cyan", 0xFFFF00},     {"DarkCyan", 0x808000},  {"White", 0xFFFFFF},
};

// Called only from the constructor, so a registry value changed later isn't picked up here while
// the program runs.
std::string ReadDbPassword()
{
    // The password is a setting of the installation, kept beside its path.
    CRegKey key;
    std::string value;
    if (key.Open(VARNEL_REG_KEY) && key.QueryString(VARNEL_REG_DBPASSWORD, value))
        return value;
    return DEFAULT_DB_PASSWORD;
}

} // namespace

// The initialisers stand in the order in which the header declares the members, which is the order
// C++ runs them in whatever is written here.
CAppConfig::CAppConfig()
    : m_strAppVersion(GetAppVersion()), m_strDbPassword(ReadDbPassword()),
      m_dtNextSyncRemind(CDateTime::GetCurrentTime())
{
}

CAppConfig::~CAppConfig() = default;

// True means that an active row exists, not that pValue was filled: for a key without a listed
// kind it is left as the caller passed it. A null pValue turns the call into a plain test for the
// row.
bool CAppConfig::GetSystemValue(const std::string& strKey, CSystemValue* pValue)
{
    return AccessTable("ZU_SYSTEM", false, [&] {
        // The first active row of the key (without regard to case), found by
        // the database: the program asks for switches many times at its start,
        // and walking the table row by row each time would cost a statement
        // per row.
        const std::vector<CDbRow> rows =
            DocDatabase().Query("SELECT ITEM_VALUE FROM ZU_SYSTEM WHERE STATUS=? AND ITEM=? COLLATE NOCASE "
                                "ORDER BY rowid LIMIT 1",
                                {"A", strKey});
        if (rows.empty())
            return false;
        const std::string strValue = rows.front()[0].AsText();
        if (const CKeyKind* pKind = FindKeyKind(strKey); pKind != nullptr && pValue != nullptr) {
            switch (pKind->kind) {
            // The text is compared untrimmed, so "00" or " 0" counts as on.
            case EKind::Switch:
                // Only a value of exactly "0" is off.
                *pValue = static_cast<short>(strValue == "0" ? 0 : 1);
                break;
            // The result is signed, so values from 32768 to 65535 come out negative: 40000 reads
            // as -25536.
            case EKind::Number:
                // The table's numbers are held in 16 bits: 70000 reads as 4464.
                *pValue = static_cast<short>(static_cast<std::uint16_t>(AtoI(strValue)));
                break;
            case EKind::Text:
                *pValue = Trim(strValue);
                break;
            }
        }
        return true;
    });
}

// The variant starts as monostate, so a row whose key has no kind fails the type test and gives
// the default, just like a missing row.
bool CAppConfig::GetSwitch(const char* pszKey, bool bDefault)
{
    CSystemValue value;
    if (!GetSystemValue(pszKey, &value) || !std::holds_alternative<short>(value))
        return bDefault;
    return std::get<short>(value) != 0;
}

// Returns the 16-bit value widened to int, so the range is -32768 to 32767 unless the default is
// returned.
int CAppConfig::GetNumber(const char* pszKey, int nDefault)
{
    CSystemValue value;
    if (!GetSystemValue(pszKey, &value) || !std::holds_alternative<short>(value))
        return nDefault;
    return std::get<short>(value);
}

// The default stands in for a missing row only. A row with blank text returns an empty string, not
// strDefault.
std::string CAppConfig::GetText(const char* pszKey, const std::string& strDefault)
{
    CSystemValue value;
    if (!GetSystemValue(pszKey, &value) || !std::holds_alternative<std::string>(value))
        return strDefault;
    return std::get<std::string>(value);
}

// The second argument is the state of an installation whose table has no active row for the key. A
// row holding anything but "0" turns the switch on.
bool CAppConfig::IsEncryptOn() { return GetSwitch("Encrypt_On", false); }
bool CAppConfig::IsFileDependencyOn() { return GetSwitch("File_Dependency_On", false); }
bool CAppConfig::IsDisplaySubmissionSummaryOn() { return GetSwitch("Display_Submission_Summary_On", false); }
bool CAppConfig::IsCorrespondenceOn() { return GetSwitch("Correspondence_On", false); }
bool CAppConfig::IsAllowAddFileInCurSubFolderOn() { return GetSwitch("AllowAddFileInCurSubFolder_On", false); }
std::string CAppConfig::GetXmlZuSubmission() { return GetText("XML_ZUSUBMISSION", ""); }
std::string CAppConfig::GetXmlZuSubmissionZip() { return GetText("XML_ZUSUBMISSIONZIP", ""); }
std::string CAppConfig::GetXmlZuCorrespondence() { return GetText("XML_ZUCORRESPONDENCE", ""); }
std::string CAppConfig::GetXmlZuCorrespondenceZip() { return GetText("XML_ZUCORRESPONDENCEZIP", ""); }
bool CAppConfig::IsCallExPreLVSubmChkOn() { return GetSwitch("CallExPreLVSubmChk_On", false); }
bool CAppConfig::IsCallExPostLVSubmChkOn() { return GetSwitch("CallExPostLVSubmChk_On", false); }
bool CAppConfig::IsSynchronizeCodeFileOn() { return GetSwitch("Synchronize_CodeFile_On", false); }
bool CAppConfig::IsSendProjectProfileInSubmOn() { return GetSwitch("SendProjectProfileInSubm_On", false); }
bool CAppConfig::IsCreateProjectOn() { return GetSwitch("CreateProject_On", false); }
bool CAppConfig::IsAllowNoneChecklistOn() { return GetSwitch("AllowNoneChecklist_On", false); }
bool CAppConfig::IsRemoveEmptySubmitFolderOn() { return GetSwitch("RemoveEmptySubmitFolder_On", false); }
bool CAppConfig::IsFormPublishOn() { return GetSwitch("FormPublish_On", false); }
bool CAppConfig::IsBillingOn() { return GetSwitch("Billing_On", false); }
// Unlike the switches above, this one is on until a row says "0"; removing the row therefore turns
// it on again.
bool CAppConfig::IsProjectOn() { return GetSwitch("Project_On", true); }
bool CAppConfig::IsCaseOn() { return GetSwitch("Case_On", false); }
bool CAppConfig::IsRecipientOn() { return GetSwitch("Recipient_On", true); }
bool CAppConfig::IsWorkareaSelFileCheckboxOn() { return GetSwitch("Workarea_SelFile_Checkbox_On", true); }
bool CAppConfig::IsDragTemplateFolderOn() { return GetSwitch("Drag_TemplateFolder_On", true); }
bool CAppConfig::IsChecklistOn() { return GetSwitch("CHECKLIST_ON", false); }
bool CAppConfig::IsCompressOn() { return GetSwitch("COMPRESS_ON", true); }
bool CAppConfig::IsSubfolderOn() { return GetSwitch("SUBFOLDER_ON", false); }
bool CAppConfig::IsContactListOn() { return GetSwitch("CONTACT_LIST_ON", false); }
bool CAppConfig::IsViewerTableOn() { return GetSwitch("VIEWER_TABLE_ON", true); }
bool CAppConfig::IsViewerRegistryOn() { return GetSwitch("VIEWER_REGISTRY_ON", true); }
bool CAppConfig::IsTemplGroupAreaOn() { return GetSwitch("TEMPLGROUP_AREA_ON", false); }
bool CAppConfig::IsTemplGroupDefinedByServerOn() { return GetSwitch("TEMPLGROUP_DEFINEDBYSERVER_ON", false); }
int CAppConfig::GetAllowAlterFolderStruct() { return GetNumber("AllowAlterFolderStruct", 0); }
int CAppConfig::GetChecklistItemLines() { return GetNumber("Checklist_Item_Lines", 1); }

// Black results in both cases without a usable name: a missing row gives "BLACK" here, and blank
// or unknown text falls through to the black at the end of ColorFromName.
COLORREF CAppConfig::GetChecklistLabelColor()
{
    return ColorFromName(GetText("Checklist_Label_Color", "BLACK"));
}

COLORREF CAppConfig::ColorFromName(const std::string& strName)
{
    for (const CNamedColor& c : kColors)
        if (EqualsNoCase(c.name, strName))
            return c.color;
    return 0x000000;
}
