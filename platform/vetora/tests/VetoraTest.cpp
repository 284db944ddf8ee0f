// libVetora.so as the main program loads it: by absolute path, one call per
// load, against manifests of good and hostile shapes; what it finds reaches
// the process's prompter.
#include "ScriptedPrompter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using CheckFn = int (*)(const char*);

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class VetoraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Write(m_dir.Path() / "one.txt", "1");
        Write(m_dir.Path() / "deep.txt", "deep down");
        Write(m_dir.Path() / "size.txt", "1");
    }

    // The fixture with its files placed in this test's folder.
    fs::path Manifest(const std::string& name)
    {
        std::string text = Slurp(fs::path(VETORA_FIXTURES) / name);
        for (std::size_t at = text.find("@DIR@"); at != std::string::npos; at = text.find("@DIR@", at))
            text.replace(at, 5, m_dir.Path().string());
        const fs::path path = m_dir.Path() / name;
        Write(path, text);
        return path;
    }

    // Loads the library, calls the export once and unloads it.
    int Call(const char* pszExport, const fs::path& manifest)
    {
        void* handle = dlopen(VETORA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
        if (handle == nullptr)
            return -99;
        auto fn = reinterpret_cast<CheckFn>(dlsym(handle, pszExport));
        EXPECT_NE(fn, nullptr);
        const int n = fn != nullptr ? fn(manifest.c_str()) : -99;
        dlclose(handle);
        return n;
    }

    CTempDir m_dir;
    CScriptedPrompter m_prompter;
};

struct CManifestCase {
    const char* pszFixture;
    bool bPasses;
    const char* pszFinding;  // part of the message shown when it fails
};

TEST_F(VetoraTest, ChecksManifestShapesAndFiles)
{
    const CManifestCase cases[] = {
        {"good.xml", true, ""},
        {"not-well-formed.xml", false, "not well formed"},
        {"missing-file.xml", false, "gone.txt: the file does not exist"},
        {"wrong-size.xml", false, "deep.txt: the size is 9 bytes, the manifest says 10"},
        {"no-submission.xml", false, "no zuroot/submission element"},
        // The external entity is never read: the size stays empty.
        {"external-entity.xml", false, "one.txt: no valid file size given"},
    };
    for (const CManifestCase& c : cases) {
        SCOPED_TRACE(c.pszFixture);
        const fs::path manifest = Manifest(c.pszFixture);
        m_prompter.Clear();
        EXPECT_EQ(Call("PreLVSubmChk", manifest), c.bPasses ? 0 : -1);
        EXPECT_EQ(Call("PostLVSubmChk", manifest), c.bPasses ? 1 : 0);
        if (c.bPasses) {
            EXPECT_TRUE(m_prompter.Messages().empty());
        } else {
            ASSERT_EQ(m_prompter.Messages().size(), 2U);
            EXPECT_NE(m_prompter.Messages()[0].text.find(c.pszFinding), std::string::npos)
                << m_prompter.Messages()[0].text;
        }
    }
}

TEST_F(VetoraTest, RefusesWhatIsNotAManifestFile)
{
    // Larger than any manifest the program writes: refused before it is read.
    const fs::path big = m_dir.Path() / "big.xml";
    Write(big, "<zuroot>");
    fs::resize_file(big, 65LL * 1024 * 1024);
    // A folder, a missing file, no path at all.
    const fs::path cases[] = {big, m_dir.Path(), m_dir.Path() / "absent.xml", fs::path()};
    for (const fs::path& path : cases) {
        SCOPED_TRACE(path.string());
        m_prompter.Clear();
        EXPECT_EQ(Call("PreLVSubmChk", path), -1);
        EXPECT_EQ(m_prompter.Messages().size(), 1U);
    }
    m_prompter.Clear();
    EXPECT_EQ(Call("PreLVSubmChk", big), -1);
    EXPECT_TRUE(m_prompter.Saw("too large"));
}

TEST_F(VetoraTest, ExportsItsTwoChecksOnly)
{
    const std::string strCommand = std::string("nm -D --defined-only ") + VETORA_LIBRARY;
    FILE* pipe = ::popen(strCommand.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream words(line);
        std::string address, type, name;
        if (words >> address >> type >> name)
            names.insert(name);
    }
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(names, (std::set<std::string>{"PostLVSubmChk", "PreLVSubmChk"}));
}

}  // namespace
