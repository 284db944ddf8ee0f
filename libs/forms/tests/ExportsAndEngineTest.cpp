// What the engine and the component show of themselves, and what happens when
// no usable engine is in the application's BIN folder.

#include "FormsTestSupport.h"

#include "TempDir.h"

#include <QCryptographicHash>

#include <cstdlib>
#include <functional>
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
    // What the probe wrote; its log (Qt's lines on the standard error stream)
    // into `log` when given.
    std::string Probe(int rounds, const std::vector<std::string>& paths, std::string* log = nullptr)
    {
        const fs::path out = m_tmp / "probe.txt";
        std::vector<std::string> argv = {std::string(FORMARIS_PROBE), out.string(), std::to_string(rounds)};
        argv.insert(argv.end(), paths.begin(), paths.end());
        std::string output;
        EXPECT_EQ(RunCommand(argv, &output), 0) << output;
        if (log != nullptr)
            *log = output;
        return ReadFile(out);
    }
    // The bytes of `source` in BIN under `name`, replacing what stands there.
    void PutIntoBin(const std::string& name, const fs::path& source)
    {
        fs::remove(m_app->Bin() / name);
        fs::copy_file(source, m_app->Bin() / name);
    }
    // A code file placed at BIN/name: its row, and, with a digest, the record
    // of a verified signature for those bytes.
    void RecordCodeFile(const std::string& name, const std::string& digest)
    {
        Execute("INSERT INTO ZU_CodeFile (ID, FILE_NAME, LOCATION, STATUS) VALUES (90, ?, 'BIN', 'A')", {name});
        if (digest.empty())
            return;
        Execute("CREATE TABLE IF NOT EXISTS ZU_VerifiedCodeFile "
                "(PLACE TEXT NOT NULL PRIMARY KEY, SHA256 TEXT NOT NULL, LAST_UPDATE TEXT)");
        Execute("INSERT INTO ZU_VerifiedCodeFile (PLACE, SHA256) VALUES (?, ?)", {"BIN/" + name, digest});
    }
    static std::string Digest(const fs::path& file)
    {
        const std::string bytes = ReadFile(file);
        return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                        QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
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
    // Placed by a verified code file, so it is loaded and asked.
    PutIntoBin("libifs45.so", REFUSING_ENGINE);
    RecordCodeFile("libifs45.so", Digest(REFUSING_ENGINE));
    // Tried first, refused, and the next one found: nothing to say.
    EXPECT_EQ(Probe(1, {form}), "dialog: 4001\nresult: -1 left: 0\n");

    fs::remove(m_app->Bin() / "libifs44.so");
    EXPECT_EQ(Probe(1, {form}),
              "message: InternetForms Error | Unable to locate a compatible ifsXX.dll. This file must be installed "
              "before this program can run.\n\nThe last ifsXX.dll queried responded with: Test engine 4.5: version "
              "0x04031300 is not served\n"
              "result: -1 left: 1\n");
}

namespace {

using EngineSearch = NoEngine;

} // namespace

// A library of an engine's name in BIN is loaded only when it is the one the
// suite installs or a verified code file placed it (and it still holds the
// bytes placed); any other is passed over with one line in the log, and the
// search goes on. The stray library here, once loaded, would end the search
// without an engine.
TEST_F(EngineSearch, OnlyTheSuitesEngineOrAVerifiedOneIsLoaded)
{
    const std::string form = AddWorkFileFrom("a.xfd", "Application.xfd");
    const fs::path stray = STRAY_ENGINE;
    const fs::path suite = fs::read_symlink(m_app->Bin() / "libifs44.so");
    const std::string works = "dialog: 4001\nresult: -1 left: 0\n";
    const std::string strayUsed = "result: -1 left: 1\n";
    const std::string none = "message: InternetForms Error | Unable to locate a compatible ifsXX.dll. This file must be "
                             "installed before this program can run.\nresult: -1 left: 1\n";
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string output;
        const char* passedOver;  // the library named by the log line; none: no line
    } cases[] = {
        {"a library merely put into BIN", [&] { PutIntoBin("libifs99.so", stray); }, works, "libifs99.so"},
        {"placed by a verified code file",
         [&] {
             PutIntoBin("libifs99.so", stray);
             RecordCodeFile("libifs99.so", Digest(stray));
         },
         strayUsed, nullptr},
        {"placed by a verified code file and changed since",
         [&] {
             PutIntoBin("libifs99.so", stray);
             RecordCodeFile("libifs99.so", Digest(REFUSING_ENGINE));
         },
         works, "libifs99.so"},
        {"a link to the verified bytes outside BIN",
         [&] {
             fs::create_symlink(stray, m_app->Bin() / "libifs99.so");
             RecordCodeFile("libifs99.so", Digest(stray));
         },
         works, "libifs99.so"},
        {"the suite's engine's name taken by a code file not verified",
         [&] {
             PutIntoBin("libifs44.so", stray);
             RecordCodeFile("libifs44.so", "");
         },
         none, "libifs44.so"},
        {"a code file of that name in another case",
         [&] { RecordCodeFile("LIBIFS44.so", ""); }, works, nullptr},
        {"the suite's engine placed again by a verified code file",
         [&] {
             PutIntoBin("libifs44.so", suite);
             RecordCodeFile("libifs44.so", Digest(suite));
         },
         works, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_app->Bin() / "libifs99.so");
        fs::remove(m_app->Bin() / "libifs44.so");
        fs::create_symlink(suite, m_app->Bin() / "libifs44.so");
        Execute("DELETE FROM ZU_CodeFile");
        Execute("DROP TABLE IF EXISTS ZU_VerifiedCodeFile");
        c.arrange();

        std::string log;
        EXPECT_EQ(Probe(1, {form}, &log), c.output);
        std::vector<std::string> lines;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.find("Forms engine not loaded") != std::string::npos)
                lines.push_back(line);
        if (c.passedOver == nullptr) {
            EXPECT_TRUE(lines.empty()) << log;
        } else {
            ASSERT_EQ(lines.size(), 1u) << log;
            EXPECT_NE(lines.front().find((m_app->Bin() / c.passedOver).string()), std::string::npos) << lines.front();
        }
    }
}

// A library is loaded under the name of the descriptor that was checked. One
// refused that the loader keeps loaded keeps that name: the next library
// checked is still the one loaded, not the kept one under a name given again.
TEST_F(EngineSearch, ALibraryTheLoaderKeepsDoesNotStandInForTheNext)
{
    const std::string form = AddWorkFileFrom("a.xfd", "Application.xfd");
    PutIntoBin("libifs99.so", KEPT_REFUSING_ENGINE);
    PutIntoBin("libifs98.so", STRAY_ENGINE);
    Execute("CREATE TABLE ZU_VerifiedCodeFile (PLACE TEXT NOT NULL PRIMARY KEY, SHA256 TEXT NOT NULL, LAST_UPDATE TEXT)");
    Execute("INSERT INTO ZU_VerifiedCodeFile (PLACE, SHA256) VALUES ('BIN/libifs99.so', ?), ('BIN/libifs98.so', ?)",
            {Digest(KEPT_REFUSING_ENGINE), Digest(STRAY_ENGINE)});
    // The stray library ends the search without an engine.
    EXPECT_EQ(Probe(1, {form}), "result: -1 left: 1\n");
}
