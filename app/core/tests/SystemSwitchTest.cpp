// The system switches of ZU_System: kinds, key case, defaults, colours, and the
// settings the document reads in bulk.
#include "AppConfig.h"
#include "AppDatabase.h"
#include "DbTestFixture.h"
#include "PalodinDoc.h"
#include "SystemSettingRules.h"

namespace {

// The tests change rows between calls on the same m_config, so its getters must read the table
// each time and not keep an earlier value.
class SystemSwitchTest : public DbTest {
protected:
    // Deletes first, so that setting an item again replaces its row. The status defaults to 'A',
    // the only one these tests expect to be honoured.
    void SetItem(const std::string& item, const std::string& value, const std::string& status = "A")
    {
        m_db.Execute("DELETE FROM ZU_System WHERE ITEM=?", {item});
        m_db.Execute("INSERT INTO ZU_System (ITEM, ITEM_VALUE, STATUS) VALUES (?, ?, ?)", {item, value, status});
    }
    CAppConfig m_config;
};

// The value is compared as text, not as a number: "00" and " 0" are not "0" and leave the switch
// on, as does an empty value. The key itself is found in either case.
TEST_F(SystemSwitchTest, SwitchIsOffOnlyForExactlyZero)
{
    struct Case {
        const char* item;
        const char* value;
        bool on;
    } cases[] = {
        {"CHECKLIST_ON", "0", false}, {"checklist_on", "0", false}, {"CHECKLIST_ON", "00", true},
        {"CHECKLIST_ON", "1", true},  {"CHECKLIST_ON", "Y", true},  {"CHECKLIST_ON", "", true},
        {"CHECKLIST_ON", " 0", true},
    };
    for (const Case& c : cases) {
        m_db.Execute("DELETE FROM ZU_System WHERE ITEM=?", {"CHECKLIST_ON"});
        SetItem(c.item, c.value);
        EXPECT_EQ(m_config.IsChecklistOn(), c.on) << c.item << "=" << c.value;
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(SystemSwitchTest, MissingOrInactiveKeyGivesTheDefault)
{
    m_db.Execute("DELETE FROM ZU_System");
    // Both stored values are the opposite of the default, so the checks below would fail if a row
    // with status 'D' or an empty status were used.
    SetItem("Project_On", "0", "D");
    SetItem("Billing_On", "1", "");
    EXPECT_TRUE(m_config.IsProjectOn());
    EXPECT_FALSE(m_config.IsBillingOn());
    EXPECT_TRUE(m_config.IsRecipientOn());
    EXPECT_TRUE(m_config.IsWorkareaSelFileCheckboxOn());
    EXPECT_TRUE(m_config.IsDragTemplateFolderOn());
    EXPECT_TRUE(m_config.IsCompressOn());
    EXPECT_TRUE(m_config.IsViewerTableOn());
    EXPECT_TRUE(m_config.IsViewerRegistryOn());
    EXPECT_FALSE(m_config.IsEncryptOn());
    EXPECT_FALSE(m_config.IsCaseOn());
    EXPECT_EQ(m_config.GetAllowAlterFolderStruct(), 0);
    EXPECT_EQ(m_config.GetChecklistItemLines(), 1);
    EXPECT_EQ(m_config.GetChecklistLabelColor(), 0x000000u);
    EXPECT_EQ(m_config.GetXmlZuSubmission(), "");
    CSystemValue value;
    // An inactive row counts as not found, the same as a missing one.
    EXPECT_FALSE(m_config.GetSystemValue("Project_On", &value));
}

// The number is cut to a signed 16-bit value, so 70000 - 65536 gives 4464 and 40000 - 65536 gives
// -25536. Reading stops at the first character that is no digit: "12abc" gives 12 and "abc" gives
// 0.
TEST_F(SystemSwitchTest, NumbersAreHeldInSixteenBits)
{
    struct Case {
        const char* value;
        int expected;
    } cases[] = {{"70000", 4464}, {"-1", -1}, {"40000", -25536}, {"abc", 0}, {"12abc", 12}, {"3", 3}};
    for (const Case& c : cases) {
        SetItem("Checklist_Item_Lines", c.value);
        EXPECT_EQ(m_config.GetChecklistItemLines(), c.expected) << c.value;
    }
}

// A COLORREF holds blue, green and red from the high byte down, so Red is 0x0000FF. Names are
// trimmed and matched without case; an unknown name or an empty text gives black, the same as the
// default.
TEST_F(SystemSwitchTest, TextsAreTrimmedAndColoursFoundWithoutCase)
{
    struct Case {
        const char* value;
        COLORREF colour;
    } cases[] = {{"ltblue", 0xF0CAA6}, {" Red ", 0x0000FF}, {"DARKCYAN", 0x808000}, {"LtYellow", 0xF0FBFF},
                 {"Purple", 0x000000}, {"", 0x000000},     {"White", 0xFFFFFF}};
    for (const Case& c : cases) {
        SetItem("Checklist_Label_Color", c.value);
        EXPECT_EQ(m_config.GetChecklistLabelColor(), c.colour) << c.value;
    }
    SetItem("XML_ZUSUBMISSION", "  ZuSubmission.xml ");
    EXPECT_EQ(m_config.GetXmlZuSubmission(), "ZuSubmission.xml");
}

TEST_F(SystemSwitchTest, UnknownKeyIsFoundAndLeavesTheHolder)
{
    SetItem("Some_Other_Setting", "17");
    // The holder starts with a text so that a change would show. For a key the program has no use
    // for, true means only that an active row exists; the holder keeps its old content, so a
    // caller must not take it for the stored value.
    CSystemValue value = std::string("kept");
    EXPECT_TRUE(m_config.GetSystemValue("some_other_setting", &value));
    EXPECT_EQ(std::get<std::string>(value), "kept");
}

TEST_F(SystemSwitchTest, UnreadableTableShowsE8075AndGivesDefaults)
{
    m_db.Execute("DROP TABLE ZU_System");
    EXPECT_TRUE(m_config.IsProjectOn());
    EXPECT_FALSE(m_config.IsChecklistOn());
    // Each getter reads the table itself and reports its own failure, so two calls give two
    // messages, while the results are still usable defaults.
    EXPECT_EQ(m_prompter.Texts(), (std::vector<std::string>{"E8075 - Error accessing table: ZU_SYSTEM",
                                                            "E8075 - Error accessing table: ZU_SYSTEM"}));
}

TEST_F(SystemSwitchTest, DocumentReadsTheBulkSettings)
{
    SetItem("ud_server_info_withprotocol", "https://service.example:8443");
    SetItem("UD_Servlet_Info", "zus/servlet");
    // The leading space is accepted, and 10240 is the largest size allowed, as the next test
    // refuses 10241.
    SetItem("SPLIT_SIZE", " 10240");
    SetItem("Days_Sync_Remind_Interval", "3");
    SetItem("Application_Title", " Varnel Test ");
    // The document fills the settings object it is given, so the results are read from m_config
    // and not from the document.
    CPalodinDoc doc(m_config);
    EXPECT_TRUE(doc.LoadSystemSettings());
    EXPECT_EQ(m_config.m_strServerInfo, "https://service.example:8443");
    EXPECT_EQ(m_config.m_strServletInfo, "zus/servlet");
    EXPECT_EQ(m_config.m_nSplitSize, 10240);
    EXPECT_EQ(m_config.m_nSyncRemindDays, 3);
    // Texts as they stand.
    EXPECT_EQ(m_config.m_strAppTitle, " Varnel Test ");
}

// The bulk settings are checked more strictly than the switches: "10abc" is refused as a whole
// instead of being read as 10. The sizes 0 and 10241 and the days 0 and 366 lie just outside their
// ranges.
TEST_F(SystemSwitchTest, StoredValuesOutsideTheRulesGiveTheDefaults)
{
    const struct {
        const char* item;
        const char* value;
    } cases[] = {
        {"SPLIT_SIZE", "0"},
        {"SPLIT_SIZE", "-1"},
        {"SPLIT_SIZE", "10241"},
        {"SPLIT_SIZE", "99999999999"},
        {"SPLIT_SIZE", "abc"},
        {"SPLIT_SIZE", "10abc"},
        {"Days_Sync_Remind_Interval", "0"},
        {"Days_Sync_Remind_Interval", "366"},
        {"UD_Servlet_Info", " /zus/servlet "},
        {"UD_Servlet_Info", "zus/../admin"},
        {"UD_Servlet_Info", "zus?x=1"},
        {"UD_SERVER_INFO_WITHPROTOCOL", "http://example.com"},
        {"UD_SERVER_INFO_WITHPROTOCOL", "https://u:p@host"},
        {"UD_SERVER_INFO_WITHPROTOCOL", "https://host/?q"},
        {"UD_SERVER_INFO_WITHPROTOCOL", "https://host#f"},
        {"UD_SERVER_INFO_WITHPROTOCOL", "ftp://host"},
        {"UD_SERVER_INFO_WITHPROTOCOL", "https://"},
        {"UD_SERVER_INFO_WITHPROTOCOL", "http://127.0.0.1.example.com"},
    };
    for (const auto& c : cases) {
        CAppConfig config;
        // These values are neither the defaults nor the bad values, so the checks show that a
        // refused value puts the default in place and does not leave the earlier setting.
        config.m_nSplitSize = 55;
        config.m_nSyncRemindDays = 55;
        config.m_strServletInfo = "earlier";
        config.m_strServerInfo = "earlier";
        SetItem(c.item, c.value);
        CPalodinDoc doc(config);
        // A refused value is not a failure of the load; false is kept for a table that cannot be
        // read.
        EXPECT_TRUE(doc.LoadSystemSettings());
        const std::string item = c.item;
        if (item == "SPLIT_SIZE") {
            EXPECT_EQ(config.m_nSplitSize, 10) << c.value;
        } else if (item == "Days_Sync_Remind_Interval") {
            EXPECT_EQ(config.m_nSyncRemindDays, 14) << c.value;
        } else if (item == "UD_Servlet_Info") {
            EXPECT_EQ(config.m_strServletInfo, "") << c.value;
        } else {
            EXPECT_EQ(config.m_strServerInfo, "") << c.value;
        }
        // Takes the bad row out again, so that the next round tests its own value alone.
        m_db.Execute("DELETE FROM ZU_System WHERE ITEM=?", {c.item});
    }
}

TEST_F(SystemSwitchTest, ServerAddressesTheProgramAccepts)
{
    // Over https any well-formed host is accepted, but plain http only for the machine itself, by
    // name or by its IPv4 or IPv6 loopback address. The scheme may be in capitals, and a port or a
    // path may follow.
    for (const char* address : {"https://service.example", "https://service.example:8443/zus", "HTTPS://Host-1.example",
                                "http://127.0.0.1:8080", "http://localhost", "http://[::1]:99", "https://[2001:db8::1]"}) {
        EXPECT_TRUE(IsAcceptedServerAddress(address)) << address;
    }
    // The first two are plain http to other machines. The rest are malformed: ports 0 and 65536
    // fall outside 1 to 65535, and others have a letter in the port, a space or backslash in the
    // host, no slashes, or an unclosed bracket.
    for (const char* address : {"http://10.0.0.1", "http://[2001:db8::1]", "https://host:0", "https://host:65536",
                                "https://host:8x", "https://ho st", "https://host\\x", "https:host",
                                "https://[::1"}) {
        EXPECT_FALSE(IsAcceptedServerAddress(address)) << address;
    }
}

TEST_F(SystemSwitchTest, BulkSettingsKeepDefaultsOnAnError)
{
    m_db.Execute("DROP TABLE ZU_System");
    CPalodinDoc doc(m_config);
    EXPECT_FALSE(doc.LoadSystemSettings());
    EXPECT_EQ(m_config.m_nSplitSize, 10);
    // One message for the whole load, where separate getters would each show their own.
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"E8075 - Error accessing table: ZU_SYSTEM"});
}

} // namespace
