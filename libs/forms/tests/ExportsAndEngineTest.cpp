// What the engine and the component show of themselves, and what happens when
// no usable engine is in the application's BIN folder.

#include "FormsTestSupport.h"

#include "TempDir.h"

#include <cstdlib>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Exports(const std::string& library, bool demangle)
{
    std::string output;
    EXPECT_EQ(RunCommand({"nm", demangle ? "-DC" : "-D", "--defined-only", library}, &output), 0) << output;
    std::set<std::string> found;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // "address type name", the name may hold blanks once demangled.
        const std::size_t first = line.find(' ');
        const std::size_t second = line.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string name = line.substr(second + 1);
        // Names of the linker and the run time start with an underscore.
        if (!name.empty() && (name[0] != '_' || name.rfind("_Z", 0) == 0))
            found.insert(name);
    }
    return found;
}

std::string Stage(const std::string& name)
{
    return std::string(std::getenv("VARNEL_STAGE_BIN")) + "/" + name;
}

} // namespace

TEST(Exports, EngineShowsExactlyItsOperations)
{
    EXPECT_EQ(Exports(Stage("libifs44.so"), false),
              (std::set<std::string>{"IFSCheckVersion", "IFSQuickInit", "IFSGetGlobalIFX", "IFXLookupInterface",
                                     "IFSCoreGetProcedure", "UFLReadForm", "UFLWriteForm", "UFLDestroy", "UFLCreate",
                                     "UFLGetLiteralByRef", "UFLSetLiteralByRef", "UFLGetInfo", "UFLSetFormula",
                                     "UFLDereference", "UFLRemoveEnclosure", "UFLGetChildren", "UFLGetNext"}));
}

TEST(Exports, ComponentShowsItsFunctionsAndClasses)
{
    std::set<std::string> expected = {
        "PEFormValidate", "DezaRezaWrapper", "SetFormOpener",
        "CZefFormManage::CZefFormManage()", "CZefFormManage::CZefFormManage(char const*)",
        "CZefFormManage::CZefFormManage(CZefFormManage const&)", "CZefFormManage::~CZefFormManage()",
        "CZefFormManage::operator=(CZefFormManage const&)", "CZefFormManage::Initialize()",
        "CZefFormManage::LoadForm(char const*, int)", "CZefFormManage::SaveForm()",
        "CZefFormManage::SaveForm(char const*)", "CZefFormManage::GetOptionNodeLiteral(char const*, char*)",
        "CZefFormManage::GetOptionNodeLiteral(char const*, char*, unsigned long)",
        "CZefFormManage::SetOptionNodeLiteral(char const*, char const*)",
        "CZefFormManage::GetOptionNodeFomula(char const*, char*)",
        "CZefFormManage::GetOptionNodeFomula(char const*, char*, unsigned long)",
        "CZefFormManage::SetOptionNodeFomula(char const*, char const*)",
        "CZefFormManage::SetItemNodeFomula(char const*, char const*)",
        "CZefFormManage::InsertNode(char*, int, char*, char*, char*, char*)", "CZefFormManage::RemoveNode(char*)",
        "CZefFormManage::UpdateFieldValue(char*, char*)",
        "CZefFormManage::GetItemNodeFromSidPrefix(char*, classNameAndDescArray&)", "CZefFormManage::Iterate()",
        "CZefFormManage::PEMandFields(char*, char*)",
        "CZefFormManage::PEMandFields(char const*, std::__cxx11::basic_string<char, std::char_traits<char>, "
        "std::allocator<char> >&)",
        "CZefFormManage::PEAddressee(char*, char*)",
        "CZefFormManage::PEAddressee(char const*, std::__cxx11::basic_string<char, std::char_traits<char>, "
        "std::allocator<char> >&)",
        "CZefFormManage::PEUpdFees(char*)", "typeinfo for CZefFormManage", "typeinfo name for CZefFormManage",
        "vtable for CZefFormManage",
        "CNodeInfo::CNodeInfo()", "CNodeInfo::CNodeInfo(CNodeInfo const&)", "CNodeInfo::~CNodeInfo()",
        "CNodeInfo::operator=(CNodeInfo const&)", "typeinfo for CNodeInfo", "typeinfo name for CNodeInfo",
        "vtable for CNodeInfo",
        "classNameAndDesc::classNameAndDesc()", "classNameAndDescArray::classNameAndDescArray()",
        "classNameAndDescArray::~classNameAndDescArray()", "classNameAndDescArray::GetSize() const",
        "classNameAndDescArray::GetAt(int) const", "classNameAndDescArray::operator[](int)",
        "classNameAndDescArray::operator[](int) const", "classNameAndDescArray::Add(classNameAndDesc const&)",
        "classNameAndDescArray::RemoveAll()", "classNameAndDescArray::Serialize(QDataStream&, bool)",
    };
    EXPECT_EQ(Exports(Stage("libFormaris.so"), true), expected);
}

namespace {

class NoEngine : public CFormsTest {
protected:
    std::string Probe(int rounds, const std::vector<std::string>& paths)
    {
        const fs::path out = m_tmp / "probe.txt";
        std::vector<std::string> argv = {std::string(FORMARIS_PROBE), out.string(), std::to_string(rounds)};
        argv.insert(argv.end(), paths.begin(), paths.end());
        std::string output;
        EXPECT_EQ(RunCommand(argv, &output), 0) << output;
        return ReadFile(out);
    }

    CTempDir m_tmp;
};

} // namespace

TEST_F(NoEngine, TheMessageComesOnceAndTheArrayIsKept)
{
    fs::remove(m_app->Bin() / "libifs44.so");
    const std::string form = AddWorkFileFrom("a.xfd", "Application.xfd");
    const std::string missing = (m_app->DataRoot() / "work" / "Prj1" / "missing.xfd").string();
    EXPECT_EQ(Probe(2, {missing, form}),
              "message: InternetForms Error | Unable to locate a compatible ifsXX.dll. This file must be installed "
              "before this program can run.\n"
              "result: -1 left: 2\n"
              "result: -1 left: 2\n");
}

TEST_F(NoEngine, AnEngineOfAnotherVersionIsPassedOver)
{
    const std::string form = AddWorkFileFrom("a.xfd", "Application.xfd");
    fs::copy_file(REFUSING_ENGINE, m_app->Bin() / "libifs45.so");
    // Tried first, refused, and the next one found: nothing to say.
    EXPECT_EQ(Probe(1, {form}), "dialog: 4001\nresult: -1 left: 0\n");

    fs::remove(m_app->Bin() / "libifs44.so");
    EXPECT_EQ(Probe(1, {form}),
              "message: InternetForms Error | Unable to locate a compatible ifsXX.dll. This file must be installed "
              "before this program can run.\n\nThe last ifsXX.dll queried responded with: Test engine 4.5: version "
              "0x04031300 is not served\n"
              "result: -1 left: 1\n");
}
