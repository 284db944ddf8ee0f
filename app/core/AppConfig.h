#pragma once
// The configuration of the main program: what the registry, the ini file and the
// system table of the local database say. The application object owns the one
// object; the system switches are looked up afresh at every call, so a
// synchronisation that changes the table takes effect at the next use.

#include "DateTime.h"

#include <QIcon>
#include <string>
#include <variant>

// A window rectangle as the ini file keeps it (right and bottom exclusive).
struct CWindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const CWindowRect&) const = default;
};

// A value of the system table as GetSystemValue hands it out: nothing, the
// 16-bit value of a switch or number, or the trimmed text of a text key.
using CSystemValue = std::variant<std::monostate, short, std::string>;

// COLORREF: 0x00BBGGRR.
using COLORREF = unsigned int;

class CAppConfig {
public:
    CAppConfig();
    virtual ~CAppConfig();

    // Looks the key up among the active rows of ZU_System (without regard to
    // case; the first row wins) and converts its value by the key's kind. False
    // when there is no such row or the table cannot be read (E8075 shown).
    bool GetSystemValue(const std::string& strKey, CSystemValue* pValue);

    // The system switches, each a fresh lookup.
    bool IsEncryptOn();
    bool IsFileDependencyOn();
    bool IsDisplaySubmissionSummaryOn();
    bool IsCorrespondenceOn();
    bool IsAllowAddFileInCurSubFolderOn();
    std::string GetXmlZuSubmission();
    std::string GetXmlZuSubmissionZip();
    std::string GetXmlZuCorrespondence();
    std::string GetXmlZuCorrespondenceZip();
    bool IsCallExPreLVSubmChkOn();
    bool IsCallExPostLVSubmChkOn();
    bool IsSynchronizeCodeFileOn();
    bool IsSendProjectProfileInSubmOn();
    bool IsCreateProjectOn();
    bool IsAllowNoneChecklistOn();
    bool IsRemoveEmptySubmitFolderOn();
    bool IsFormPublishOn();
    bool IsBillingOn();
    bool IsProjectOn();
    bool IsCaseOn();
    bool IsRecipientOn();
    bool IsWorkareaSelFileCheckboxOn();
    bool IsDragTemplateFolderOn();
    bool IsChecklistOn();
    bool IsCompressOn();
    bool IsSubfolderOn();
    bool IsContactListOn();
    bool IsViewerTableOn();
    bool IsViewerRegistryOn();
    bool IsTemplGroupAreaOn();
    bool IsTemplGroupDefinedByServerOn();
    int GetAllowAlterFolderStruct();
    COLORREF GetChecklistLabelColor();
    int GetChecklistItemLines();

    // The colour of a name of the checklist label table (without regard to case);
    // black for any other text.
    static COLORREF ColorFromName(const std::string& strName);

    // From the system table (CPalodinDoc::LoadSystemSettings).
    std::string m_strServerInfo;
    std::string m_strServletInfo;
    std::string m_strAppTitle = "Varnel";
    int m_nSplitSize = 10;
    int m_nSyncRemindDays = 14;
    // Taken once when the object is built.
    std::string m_strAppVersion;
    // From the ini file: 0 normal, 1 maximised, 2 minimised.
    int m_nShowStatus = 0;
    CWindowRect m_rcMainFrame{0, 0, 800, 600};
    // The installation's database password (a setting, never in the ini file).
    std::string m_strDbPassword;
    // Pane sizes: X the height, Y the width.
    int m_nWorkareaX = 0;
    int m_nWorkareaY = 0;
    int m_nSubmitareaX = 0;
    int m_nSubmitareaY = 0;
    int m_nTemplateareaX = 0;
    int m_nTemplateareaY = 0;
    CDateTime m_dtNextSyncRemind;
    int m_nReloginMinutes = 60;
    bool m_bShowLocalFormOnly = false;
    // Set by the main frame from BIN/Palodin.ico.
    QIcon m_hMainIcon;
    std::string m_strDbType = "Access_2000";
    // From the registry.
    std::string m_strAppPath = "C:\\Palodin";
    int m_nImpFileNamesLength = 1000000;
    // The largest synchronisation file that is parsed (ini [Application]
    // "SyncFile_MaxMB", in MiB): a bigger one fails its kind unread.
    long long m_nMaxSyncFileBytes = 256LL * 1024 * 1024;
    // The largest "Export.XML" an import reads (ini [Application]
    // "ExportXml_MaxMB", in MiB): a bigger one is refused unread.
    long long m_nMaxExportXmlBytes = 256LL * 1024 * 1024;

private:
    bool GetSwitch(const char* pszKey, bool bDefault);
    int GetNumber(const char* pszKey, int nDefault);
    std::string GetText(const char* pszKey, const std::string& strDefault);
};

// The installation's database password when the registry holds none.
inline constexpr char DEFAULT_DB_PASSWORD[] = "KTRW";
// The registry value (in the installation's key) that holds the database password.
inline constexpr char VARNEL_REG_DBPASSWORD[] = "DbPassword";
