// The validation of forms before they are signed: mandatory fields left empty,
// the agency addressee against the file's recipients, and the payment written
// into the file's bill row; a report shown when anything was found.

#include "Formaris.h"
#include "FormarisInternal.h"
#include "ValidationDlgs.h"

#include "DialogRunner.h"
#include "FixedBuffer.h"
#include "StringUtil.h"
#include "../codetables/XLVSdkProfile.h"
#include "../login/LVSDK.h"

#include <QApplication>
#include <QProgressBar>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>

using namespace formaris;

namespace {

// Texts of the report.
constexpr char kMandatoryEntry[] =
    "No.      \t\t: %d\r\nPage No  \t\t: %s\r\nItem ID  \t\t: %s\r\nItem Type\t\t: %s\r\nMessage    \t: %s\r\n\r\n";
// The two arguments are the label, then the section, in the order Finding passes them.
constexpr char kLabelAndSection[] = "%s under %s is a Mandatory field. Please update the form accordingly.";
constexpr char kLabelOnly[] = "%s is a Mandatory field. Please update the form accordingly.";
constexpr char kSectionOnly[] = "This item under %s is a Mandatory field. Please update the form accordingly.";
constexpr char kNeither[] = "Internal Error found. Failed to find the Label and Section Value!";
// Ends without a line break because the text that finish appends begins with one.
constexpr char kAddresseeHead[] = "No.      \t\t: %d";
// Goes with result 5, a warning: PEFormValidate counts it but does not set the error flag for it.
constexpr char kNoAddresseeOption[] =
    "\r\nPage No  \t\t: PAGE1\r\nItem     \t\t: Agency Addresee field\r\nItem Type\t\t: Drop Down List\r\n"
    "Message    \t: This is a warning message.\r\n\t\t  Form's Agency Addressee value not found.\r\n"
    "\t\t  You may choose to ignore this or check the form if necessary.\r\n\r\n";
constexpr char kNoAddresseeValue[] =
    "\r\nPage No  \t\t: PAGE1\r\nItem     \t\t: Agency Addresee field\r\nItem Type\t\t: Drop Down List\r\n"
    "Message    \t: Form's Agency Addressee value not found.\r\n\t\t  Please update the form accordingly.\r\n\r\n";
constexpr char kSystemError[] = "\r\nMessage    \t: System error! Please contact administrator.\r\n\r\n";
constexpr char kNoRecipient[] =
    "\r\nItem     \t\t: Recipient\r\nItem Type\t\t: Check Box\r\nMessage    \t: Form's Recipient not found.\r\n"
    "\t\t  Please set the form's recipient accordingly.\r\n\r\n";
constexpr char kOneRecipientOther[] =
    "\r\nItem     \t\t: Recipient\r\nItem Type\t\t: Check Box\r\nMessage    \t: The recipient %s does not match "
    "with the addressee %s.\r\n\r\n";
// Left open after "Recipients" so that the loop in PEAddressee can append the ids; the closing
// text starts with the line break that ends this row.
constexpr char kSeveralHead[] = "\r\nAddressee  \t: %s\r\nRecipients \t: ";
constexpr char kSeveralOneMatches[] =
    "\r\nMessage    \t: This is a warning message.\r\n\t\t  More than one recipients were set to this form.\r\n\r\n";
constexpr char kSeveralNoneMatches[] = "\r\nMessage    \t: The recipients do not match with the addressee.\r\n\r\n";
constexpr char kMissingFile[] = "FILE : %s does not exist.\r\n\r\n";
constexpr char kUnreadableForm[] = "FILE : %s cannot be read as a form.\r\n\r\n";
constexpr char kFormHead[] = "FORM NAME : %s\r\n\r\n";
constexpr char kSeparator[] = "=====================================================\r\n";
constexpr char kTotal[] = "Total no. of Error(s) Found : %d";

// Compared with a form's MandatoryMsg text, trimmed and without regard to case, so its wording has
// to stay that of the forms.
constexpr char kDeclarationMessage[] = "Check box/Boxes in Declaration Section is/are not checked.";
constexpr char kAddressLabel[] = "Agency Address Field";

// Both the size of the record array and the count handed to ZU_GetFileRecipientList, so the two
// cannot drift apart.
constexpr int kMaxRecipients = 20;

// The payment check boxes and their mode codes, tried in this order.
struct CPaymentMode {
    const char* item;
    const char* code;
};
// On one page the first box that is on wins, so the order of the rows decides when several are
// ticked.
constexpr CPaymentMode kPaymentModes[] = {
    {"PaymMode_Cheq10", "CHQ"},
    {"PaymMode_Giro10", "GIRO"},
    {"PaymMode_CashCard10", "CASHC"},
    {"PaymMode_CredCard10", "CRDC"},
};

using PFN_XZU_GetLVSDKHLIB = void* (*)();
using PFN_ZU_ConnectDB = int (*)(const char*);
using PFN_ZU_CloseDB = int (*)();
using PFN_ZU_GetFileRecipientList = int (*)(const char*, const char*, RecipientRecord*, int*);
using PFN_ZU_SetFilePayment = int (*)(const char*, const char*, double, const char*);

// The module's error state, read by the result dialog.
bool g_bErrorFlag = false;

// Can be null; PEMandFields and PEUpdFees test it before they walk, and CMandatoryWalk relies on
// that.
const IFSXfdlInterface* Api()
{
    return formsapi::Xfdl();
}

// A type outside the four known ones goes into the report as the engine names it.
std::string ItemTypeText(const std::string& type)
{
    if (EqualsNoCase(type, "field"))
        return "Text Box";
    if (EqualsNoCase(type, "popup"))
        return "Drop Down List";
    if (EqualsNoCase(type, "check"))
        return "Check Box";
    if (EqualsNoCase(type, "radio"))
        return "Radio Button";
    return type;
}

// Appends to a caller's report buffer of FORMARIS_REPORT_SIZE bytes. What does
// not fit is cut off where the buffer ends (never inside a UTF-8 sequence), and
// the answer is false: a report that cannot hold its findings is a failure.
bool AppendBounded(char* report, const std::string& text)
{
    // Nothing to add succeeds even without a buffer, so a null report fails a check only when
    // there is an entry to write.
    if (text.empty())
        return true;
    if (report == nullptr)
        return false;
    // The text goes behind what the buffer already holds, so the caller must pass a terminated
    // string, empty before the first check.
    const std::size_t used = ::strnlen(report, FORMARIS_REPORT_SIZE);
    if (used == FORMARIS_REPORT_SIZE)
        return false;  // not ended within the buffer: nothing can be added
    return CopyToFixed(report + used, FORMARIS_REPORT_SIZE - used, text) == text.size();
}

bool CanOpenForReading(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The walk texts of the mandatory-field check: each level clears those below
// it, so nothing of an earlier page, item or option is read.
struct CWalkTexts {
    std::string page, item, itemType, option, argument;
};

// Walks the form depth first: level 0 is the root, 1 a page, 2 an item, 3 an option, 4 an option's
// argument. Visit runs before the children, so texts holds the path to the current node whenever
// Finding builds an entry from it.
struct CMandatoryWalk {
    std::string& report;
    CWalkTexts texts;

    void Finding()
    {
        // The label items are found by name. For "Name_First12" on PAGE1 the digits are "12", the
        // name "Name_First" and the prefix "Name": the section comes from PAGE1.lblName10, the
        // label from PAGE1.lblName_First12, then PAGE1.lblName_First10, then the same pair for
        // "Name_Firs" and so on.
        const std::string& id = texts.item;
        std::size_t cut = id.size();
        while (cut > 0 && id[cut - 1] >= '0' && id[cut - 1] <= '9')
            --cut;
        const std::string name = id.substr(0, cut);
        const std::string digits = id.substr(cut);
        // Without an underscore find gives npos, and the whole name is the prefix.
        const std::string prefix = name.substr(0, name.find('_'));

        std::string label, section;
        if (Passes(prefix, "Addr")) {
            label = kAddressLabel;
        } else {
            section = LiteralOrEmpty(StrFormat("%s.lbl%s10.value", texts.page.c_str(), prefix.c_str()));
            std::string stem = name;
            // Shortens the stem by one character until a label is found. The empty stem is still
            // tried once and then ends the loop; that test must stay ahead of pop_back, which is
            // undefined on an empty string.
            for (;;) {
                label = LiteralOrEmpty(StrFormat("%s.lbl%s%s.value", texts.page.c_str(), stem.c_str(), digits.c_str()));
                if (label.empty())
                    label = LiteralOrEmpty(StrFormat("%s.lbl%s10.value", texts.page.c_str(), stem.c_str()));
                if (!label.empty() || stem.empty())
                    break;
                stem.pop_back();
            }
        }
        // The shortening can arrive at the prefix itself, whose "10" label is the section. The
        // label is dropped then, so that the message does not name one text as both.
        if (Passes(label, section))
            label.clear();

        std::string message;
        const std::string l = Trim(label);
        const std::string s = Trim(section);
        if (!label.empty() && !section.empty())
            message = StrFormat(kLabelAndSection, l.c_str(), s.c_str());
        else if (!label.empty())
            message = StrFormat(kLabelOnly, l.c_str());
        else if (!section.empty())
            message = StrFormat(kSectionOnly, s.c_str());
        else
            message = kNeither;

        // Holds the number of the next entry, not of the last one. After three findings it is 4,
        // and PEAddressee numbers its own entry with that.
        int& counter = Module().counter;
        report += StrFormat(kMandatoryEntry, counter, texts.page.c_str(), id.c_str(),
                            ItemTypeText(texts.itemType).c_str(), message.c_str());
        ++counter;
    }

    // False when the node's information cannot be read (its subtree is left).
    bool Visit(ifsNode* node, int level)
    {
        const char* type = nullptr;
        const char* literal = nullptr;
        const char* identifier = nullptr;
        // The low 16 bits of the answer decide whether the call failed; the rest is masked off.
        if ((Api()->GetInfo(node, &type, &literal, nullptr, &identifier) & 0xFFFF) != 0)
            return false;
        // A std::string must not be built from a null pointer, so a missing type or identifier
        // becomes empty.
        const std::string nodeType = type != nullptr ? type : "";
        const std::optional<std::string> nodeLiteral = formsapi::Text(literal);
        const std::string nodeId = identifier != nullptr ? identifier : "";

        // The root and nodes below level 4 change nothing: for the root all texts are still empty,
        // and a deeper node keeps the path of the argument above it.
        switch (level) {
        case 1:
            texts = CWalkTexts{nodeId, {}, {}, {}, {}};
            break;
        case 2:
            texts.item = nodeId;
            texts.itemType = nodeType;
            texts.option.clear();
            texts.argument.clear();
            break;
        case 3:
            texts.option = nodeId;
            texts.argument.clear();
            break;
        case 4:
            // An argument is known by its literal, where pages, items and options are known by
            // their identifiers.
            texts.argument = nodeLiteral.value_or("");
            break;
        default:
            break;
        }

        // Holds from level 3 down, as a new page or item has just cleared the option.
        if (!texts.page.empty() && !texts.item.empty() && !texts.option.empty()) {
            // The level test keeps nodes below an argument from reporting it again, since
            // texts.argument still holds its text there.
            const bool ruleA = level == 4 && !texts.argument.empty() && Passes(texts.option, "format") &&
                               Passes(texts.argument, "mandatory");
            // The declaration's boxes are recognised by their message text instead of a format
            // argument.
            const bool ruleB = nodeLiteral && !nodeLiteral->empty() && Passes(texts.option, "MandatoryMsg") &&
                               EqualsNoCase(Trim(*nodeLiteral), kDeclarationMessage);
            if (ruleA || ruleB) {
                const std::string value =
                    LiteralOrEmpty(StrFormat("%s.%s.value", texts.page.c_str(), texts.item.c_str()));
                // An unticked box has the value "off", not an empty one, so both count as left
                // empty.
                if (value.empty() || Passes(value, "off"))
                    Finding();
            }
        }
        return true;
    }

    // When a node cannot be read, its children are skipped but the caller's loop goes on with its
    // siblings.
    void Walk(ifsNode* node, int level)
    {
        if (!Visit(node, level))
            return;
        for (ifsNode* child = Api()->GetChildren(node); child != nullptr; child = Api()->GetNext(child))
            Walk(child, level + 1);
    }
};

// The payment amount: blanks, a "$" with the letters before it ("S$") and ","
// separators go; the rest must be a decimal number.
std::optional<double> ParseAmount(const std::string& text)
{
    // "S$ 1,250.50" becomes "S$1,250.50", then "1,250.50", then "1250.50", and gives 1250.5.
    std::string s;
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            s += c;
    const std::size_t dollar = s.find('$');
    if (dollar != std::string::npos) {
        // "US$5" passes this test; "12$" and "-$5" give no amount.
        for (std::size_t i = 0; i < dollar; ++i)
            if (!((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z')))
                return std::nullopt;
        s.erase(0, dollar + 1);
    }
    std::string number;
    for (const char c : s)
        if (c != ',')
            number += c;
    // from_chars alone would also take a minus sign, an exponent, "inf" or "nan". Letting through
    // digits and points alone rules these out, so an amount is never negative.
    int digits = 0;
    int points = 0;
    for (const char c : number) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    // Turns away an empty text, a lone "." and "1.2.3".
    if (digits == 0 || points > 1)
        return std::nullopt;
    double value = 0;
    // from_chars ignores the locale, so the point is the decimal sign on every system. It must
    // also use up the whole text, and a number out of range for a double is an error.
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

// The code-table library opened on the database for one check, with the login
// library's handle; closed and freed when it goes.
class CDatabaseUse {
public:
    // Callers keep kNoLvsdk apart: it becomes their result 1659, while the other two failures
    // become 2.
    enum Result { kOk, kNoLibrary, kNoLvsdk, kNoDatabase };

    Result Open()
    {
        if (!m_xlvsdk.Load())
            return kNoLibrary;
        auto getLvsdk = m_xlvsdk.Get<PFN_XZU_GetLVSDKHLIB>("XZU_GetLVSDKHLIB");
        m_lvsdk = getLvsdk != nullptr ? getLvsdk() : nullptr;
        if (m_lvsdk == nullptr)
            return kNoLvsdk;
        auto connect = m_xlvsdk.Get<PFN_ZU_ConnectDB>("ZU_ConnectDB");
        if (connect == nullptr || connect(kDatabaseName) != 0)
            return kNoDatabase;
        // Fetched after the connection has succeeded, because the destructor closes whenever this
        // pointer is set. A failed connect therefore leads to no close.
        m_close = m_xlvsdk.Get<PFN_ZU_CloseDB>("ZU_CloseDB");
        if (m_close == nullptr)
            return kNoDatabase;
        return kOk;
    }

    // Null until Open has fetched it. The handle is borrowed from the code-table library; nothing
    // in this class closes it.
    void* Lvsdk() const { return m_lvsdk; }

    // The body runs before the members are destroyed, so m_close is called while m_xlvsdk still
    // exists; the function belongs to that library.
    ~CDatabaseUse()
    {
        if (m_close != nullptr)
            m_close();
    }

private:
    CXlvsdk m_xlvsdk;
    void* m_lvsdk = nullptr;
    PFN_ZU_CloseDB m_close = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------

int CZefFormManage::PEMandFields(char* formPath, char* report)
{
    // The entries are gathered in a growing string first, so the check itself runs to its end
    // whatever room the caller's buffer has.
    std::string entries;
    const int rc = PEMandFields(formPath, entries);
    // The count stays that of the findings, also of those the report lacks.
    if (!AppendBounded(report, entries))
        return 1;
    return rc;
}

// Checks the form already loaded into the module, so LoadForm must come first. Findings do not
// change the result, which is 0 once the walk has run; they show in m_nFindingCount, which is one
// more than their number.
int CZefFormManage::PEMandFields(const char* /*formPath*/, std::string& report)
{
    int& counter = Module().counter;
    counter = 1;
    ifsNode* root = Module().form;
    const IFSXfdlInterface* api = Api();
    // Reading the root with no out pointers just tests that the node is usable. On failure the
    // count is 1, which stands for no findings.
    if (root == nullptr || api == nullptr || (api->GetInfo(root, nullptr, nullptr, nullptr, nullptr) & 0xFFFF) != 0) {
        m_nFindingCount = counter;
        return 1;
    }
    CMandatoryWalk walk{report, {}};
    walk.Walk(root, 0);
    m_nFindingCount = counter;
    return 0;
}

int CZefFormManage::PEAddressee(char* formPath, char* report)
{
    std::string entry;
    // A match gives 0 and an empty entry, which AppendBounded accepts.
    const int rc = PEAddressee(formPath, entry);
    if (!AppendBounded(report, entry))
        return 2;
    return rc;
}

// Results: 0 the one recipient matches, 1 no agency value or code, 2 system error, 3 no recipient
// or none that matches, 5 a warning, 1659 no login library handle. Text reaches the report through
// finish, so 0 and 1659 leave it unchanged.
int CZefFormManage::PEAddressee(const char* formPath, std::string& report)
{
    int& counter = Module().counter;
    std::string scratch = StrFormat(kAddresseeHead, counter);
    // Moves on even when no entry follows; PEMandFields sets it back to 1 for the next form.
    ++counter;
    auto finish = [&](const char* text, int result) {
        scratch += text;
        report += scratch;
        return result;
    };

    ifsNode* root = Module().form;
    if (NoForm() || Api()->Dereference(root, "PAGE1.Addr10.value", nullptr, UFL_OPTION_REFERENCE) == nullptr)
        return finish(kNoAddresseeOption, 5);
    // Tests that the value can be read; the text itself is not used further.
    std::string chosen;
    if (ReadOptionLiteral("PAGE1.Addr10.value", chosen) != 0)
        return finish(kNoAddresseeValue, 1);
    // The code of the chosen agency; an empty one would match any recipient.
    std::string code;
    // The "->" follows the value to the choice it names, and odbc_value is read from that item.
    if (ReadOptionLiteral("PAGE1.Addr10.value->odbc_value", code) != 0 || code.empty())
        return finish(kNoAddresseeValue, 1);

    // Lives until the function returns, so the database is open for the recipient query and is
    // closed on each way out.
    CDatabaseUse use;
    switch (use.Open()) {
    case CDatabaseUse::kNoLibrary:
    case CDatabaseUse::kNoDatabase:
        return finish(kSystemError, 2);
    case CDatabaseUse::kNoLvsdk:
        return 1659;
    case CDatabaseUse::kOk:
        break;
    }
    auto getList =
        reinterpret_cast<PFN_ZU_GetFileRecipientList>(LvsdkSymbol(use.Lvsdk(), "ZU_GetFileRecipientList"));
    RecipientRecord records[kMaxRecipients];
    std::memset(records, 0, sizeof records);
    // Goes in as the room in records and comes back as the number of recipients.
    int count = kMaxRecipients;
    if (getList == nullptr || formPath == nullptr || getList(kDatabaseName, formPath, records, &count) != 0)
        return finish(kSystemError, 2);
    // Keeps the index within the array: a count of 25 reads 20 records, and -1 reads none.
    const int n = std::max(0, std::min(count, kMaxRecipients));

    if (n < 1)
        return finish(kNoRecipient, 3);
    if (n == 1) {
        const std::string id(FixedText(records[0].szRcptId));
        if (Passes(code, id))
            return 0;
        // The formatted temporary lives to the end of this statement, so its c_str stays valid
        // while finish copies it.
        return finish(StrFormat(kOneRecipientOther, id.c_str(), code.c_str()).c_str(), 3);
    }
    scratch += StrFormat(kSeveralHead, code.c_str());
    bool anyMatches = false;
    for (int i = 0; i < n; ++i) {
        const std::string id(FixedText(records[i].szRcptId));
        if (i > 0)
            scratch += ", ";
        scratch += id;
        anyMatches = anyMatches || Passes(code, id);
    }
    // Several recipients are reported even when one matches, then as a warning (5) instead of an
    // error (3).
    return anyMatches ? finish(kSeveralOneMatches, 5) : finish(kSeveralNoneMatches, 3);
}

// Writes one payment per file: 0 written; 1 no form or page, no box ticked or no usable amount; 2
// a library, database or write failure; 1659 no login library handle. The mode and the amount are
// searched separately and may come from different pages.
int CZefFormManage::PEUpdFees(char* formPath)
{
    ifsNode* root = Module().form;
    if (root == nullptr || Api() == nullptr || Api()->GetChildren(root) == nullptr)
        return 1;
    std::vector<std::string> pages;
    for (ifsNode* page = Api()->GetChildren(root); page != nullptr; page = Api()->GetNext(page)) {
        const char* identifier = nullptr;
        if ((Api()->GetInfo(page, nullptr, nullptr, nullptr, &identifier) & 0xFFFF) == 0)
            pages.emplace_back(identifier != nullptr ? identifier : "");
    }
    // Points into kPaymentModes, so it outlives the loops; null means that no box is on.
    const char* mode = nullptr;
    for (const std::string& page : pages) {
        for (const CPaymentMode& m : kPaymentModes) {
            std::string value;
            if (ReadOptionLiteral(StrFormat("%s.%s.value", page.c_str(), m.item).c_str(), value) == 0 &&
                EqualsNoCase(value, "on")) {
                mode = m.code;
                break;
            }
        }
        if (mode != nullptr)
            break;
    }

    CDatabaseUse use;
    switch (use.Open()) {
    case CDatabaseUse::kNoLibrary:
    case CDatabaseUse::kNoDatabase:
        return 2;
    case CDatabaseUse::kNoLvsdk:
        return 1659;
    case CDatabaseUse::kOk:
        break;
    }
    // Tested after the database is opened, so a missing library answers 2 or 1659 even for a form
    // without a ticked box.
    if (mode == nullptr)
        return 1;
    for (const std::string& page : pages) {
        // The first page with an amount decides: past this test each path returns, and later pages
        // are not read.
        const std::string text = LiteralOrEmpty(StrFormat("%s.PaymMode_Paym10.value", page.c_str()));
        if (text.empty())
            continue;
        // An amount that is no number writes no payment, rather than 0.
        const std::optional<double> amount = ParseAmount(text);
        if (!amount)
            return 1;
        auto setPayment = reinterpret_cast<PFN_ZU_SetFilePayment>(LvsdkSymbol(use.Lvsdk(), "ZU_SetFilePayment"));
        if (setPayment == nullptr || formPath == nullptr)
            return 2;
        return setPayment(kDatabaseName, formPath, *amount, mode) == 0 ? 0 : 2;
    }
    return 1;
}

// ---------------------------------------------------------------------------

namespace {

// False without an application object, and also for a plain QCoreApplication, which cannot show
// widgets. PEFormValidate then runs without dialogs, and findings give -1.
bool HasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The file name of a path: after its last folder separator.
std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Runs the checks on each form in a fixed order: PEMandFields restarts the numbering that
// PEAddressee continues. errorCount takes in warnings and errors, while g_bErrorFlag is set for
// errors alone.
FORMARIS_API int PEFormValidate(std::vector<std::string>* paths)
{
    if (paths == nullptr || paths->empty())
        return -1;

    // Module state that would otherwise carry over from an earlier call.
    g_bErrorFlag = false;
    int errorCount = 0;
    std::string total;
    std::string formReport;

    std::unique_ptr<CValidationProgressDlg> progress;
    if (HasWidgets()) {
        progress = std::make_unique<CValidationProgressDlg>();
        progress->show();
        progress->SetRange(0, 1000);
        progress->SetPos(10);
    }

    const std::size_t n = paths->size();
    for (std::size_t i = 0; i < n; ++i) {
        // The path itself keeps its case; the upper-case copy is for the
        // extension test and the report.
        const std::string path = Trim((*paths)[i]);
        const std::string upper = ToUpper(path);
        // Multiplied before the division, as i + 1 over n would be 0 in whole numbers until the
        // last form. Three forms give 333, 666 and 1000.
        if (progress)
            progress->SetPos(static_cast<int>(1000 * (i + 1) / n));
        // The length is tested first, since size() - 4 would wrap round on a shorter name and
        // compare would throw. Other files are passed over without an entry.
        if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".XFD") != 0)
            continue;
        if (!CanOpenForReading(path)) {
            total += StrFormat(kMissingFile, upper.c_str());
            total += kSeparator;
            g_bErrorFlag = true;
            ++errorCount;
            continue;
        }

        // A new object each round; its destructor frees the module's form before the next one is
        // loaded.
        auto form = std::make_unique<CZefFormManage>();
        if (form->Initialize() != 0)
            return -1;
        if (form->LoadForm(path.c_str(), 0) != 0) {
            total += StrFormat(kUnreadableForm, upper.c_str());
            total += kSeparator;
            g_bErrorFlag = true;
            ++errorCount;
            continue;
        }
        form->PEMandFields(path.c_str(), formReport);
        // The count starts at 1, so 4 means three findings.
        const int mandatory = form->m_nFindingCount - 1;
        if (mandatory > 0) {
            g_bErrorFlag = true;
            errorCount += mandatory;
        }
        const int addressee = form->PEAddressee(path.c_str(), formReport);
        // 5 is the warning result; the other non-zero results are errors and set the flag.
        if (addressee == 5) {
            ++errorCount;
        } else if (addressee != 0) {
            g_bErrorFlag = true;
            ++errorCount;
        }
        // PEUpdFees takes a char*, so it gets a copy and not the constant path.
        std::string writable = path;
        form->PEUpdFees(writable.data());

        // The form's name has to stand above its entries, which is why they were gathered in
        // formReport first.
        total += StrFormat(kFormHead, FileNameOf(upper).c_str());
        total += formReport;
        total += kSeparator;
        // Declared outside the loop, so without this the next form would repeat these entries.
        formReport.clear();
    }
    if (progress) {
        // The progress window goes before the report dialog opens.
        progress->Progress()->hide();
        progress.reset();
    }

    int result = 0;
    if (errorCount > 0) {
        // A report of warnings alone gets no total line.
        if (g_bErrorFlag)
            total += StrFormat(kTotal, errorCount);
        // Stays the answer when there is no dialog to ask the user with.
        result = -1;
        if (HasWidgets()) {
            // The second argument is true when the report holds nothing but warnings.
            CValidationChecksDlg dialog(total, !g_bErrorFlag);
            result = RunDialog(dialog) == QDialog::Accepted ? 0 : -1;
        }
    }
    paths->clear();
    return result;
}
