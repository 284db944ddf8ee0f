// The library shows its named exports and the CAppDB class, nothing else of ours
// or of the libraries it links.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

TEST(Exports, OnlyTheNamedFunctionsAndCAppDB)
{
    const std::set<std::string> named = {
        // dates, strings and the module log
        "Check_AfxOleInit", "GET_CURRENT_TIME_MILLIS", "GET_CURRENT_DATE", "GET_CURRENT_DATETIME",
        "NUMBER_TO_STRING", "GetMonthAbreviation", "GetMonthFromAbreviation", "FormatDate", "ParseDate",
        "GetRCString", "RegisterStringTable", "SetCurrentStringModule", "LOG_CLEAN", "LOG_STRING", "LOG_ERROR",
        "LOG_CHECK_SIZE_CLEAN", "GET_MODULE_LOG_NAME",
        // the code-table object and its lookups
        "XZU_GetAppDB", "XZU_GetLVSDKHLIB", "ZU_ConnectDB", "ZU_CloseDB", "ShowLastError", "PrintProviderError",
        "PrintComError", "ZU_UDGetCode", "ZU_UDGetFormRoleGroup",
        // XML document functions
        "CreateXMLDoc", "LoadXMLDoc", "SaveXMLAndReleaseDoc", "AddXMLAppendChild", "AddXMLLeafNode", "GetNode",
        "GetNodeText", "SetNodeText", "GetNodeName", "ReportError", "AddAttribute", "AddProcessingInstruction",
        "GetNodeTextXPath",
        // profile queries and addresses
        "ZU_GetProjectData", "ZU_GetProjectMemberList", "ZU_UDGetMemberWithRole", "ZU_GetProjectMember",
        "ZU_GetProjectCoordinator", "ZU_UDGetMemberRole", "ZU_GetProjectAddress", "ZU_GetProjectLotMkTs",
        "ZU_SetLocationDescription", "FormatProjAddress", "FormatMemberAddr", "ReplaceLineFeed",
    };
    const std::string library = std::string(std::getenv("VARNEL_STAGE_BIN")) + "/libXLVSdk.so";
    std::string output;
    ASSERT_EQ(RunCommand({"nm", "-D", "--defined-only", library}, &output), 0) << output;
    std::istringstream lines(output);
    std::string address, kind, symbol;
    std::set<std::string> seen;
    while (lines >> address >> kind >> symbol) {
        const bool isClass = symbol.rfind("_ZN6CAppDB", 0) == 0 || symbol.rfind("_ZNK6CAppDB", 0) == 0 ||
                             symbol == "_ZTV6CAppDB" ||
                             symbol == "_ZTI6CAppDB" || symbol == "_ZTS6CAppDB";
        EXPECT_TRUE(named.count(symbol) == 1 || isClass) << "unexpected export " << symbol;
        seen.insert(symbol);
    }
    for (const std::string& name : named)
        EXPECT_EQ(seen.count(name), 1u) << "missing export " << name;
}

// The members other modules call are in the library, not only in its header:
// an inline member would leave the caller to compile its own copy.
TEST(Exports, TheMembersOfCAppDB)
{
    const std::string library = std::string(std::getenv("VARNEL_STAGE_BIN")) + "/libXLVSdk.so";
    std::string output;
    ASSERT_EQ(RunCommand({"nm", "-DC", "--defined-only", library}, &output), 0) << output;
    for (const char* member : {"CAppDB::GetAppDB()", "CAppDB::ReInitialize()", "CAppDB::Reset()",
                               "CAppDB::IsAppDBInitializationOk() const", "CAppDB::GetHLibLVSdkDef() const",
                               "CAppDB::LoadQueryToArray(char const*, CQueryArray*)", "CAppDB::GetFieldValue(",
                               "CAppDB::~CAppDB()"}) {
        EXPECT_NE(output.find(std::string(" T ") + member), std::string::npos) << "not exported: " << member;
    }
}
