// The staged library itself: what it exports, and that the exports work when
// it is opened by path as the suite opens its libraries.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

fs::path LibraryPath()
{
    // With the variable unset the result is "./libZefsig32.so". The slash in it matters: dlopen
    // takes a name with a slash as a path, but would look up a bare name in the system's library
    // folders.
    const char* bin = std::getenv("VARNEL_STAGE_BIN");
    return fs::path(bin != nullptr ? bin : ".") / "libZefsig32.so";
}

} // namespace

TEST(Exports, OnlyTheNamedExportsAreVisible)
{
    std::string output;
    ASSERT_EQ(RunCommand({"nm", "-D", "--defined-only", "-C", LibraryPath().string()}, &output), 0) << output;
    // Every defined symbol, by name: the C exports and the two classes' members.
    std::set<std::string> names;
    // A line of nm reads address, space, one type letter, space, name. In "0000000000001139 T
    // DoZip" the first space is at 16, so the name starts at 16 + 3 = 19. The rest of the line is
    // taken whole because demangled names hold spaces themselves. The set folds together symbols
    // that demangle to the same text, such as the two variants of a constructor.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t type = line.find(' ');
        if (type != std::string::npos && line.size() > type + 3)
            names.insert(line.substr(type + 3));
    }
    const std::set<std::string> expected = {
        "SplitFileKpz", "AssembleFileKpz", "DoZip", "DoUnZip", "DoUnZipEx", "NewLogin", "NetrustLogOff",
        "zefAfxIsEntFile", "SignFiles", "UnsignVerifyFiles", "UnsignVerifyFilesEx",
        "CRC32::CRC32()", "CRC32::buildCRCTable()", "CRC32::CreateCRCValue(unsigned char*, int, int, unsigned char*)",
        "CRC32::operator=(CRC32 const&)", "BinData::BinData()", "BinData::IsEmpty()", "BinData::ClrBufferPtr()",
        "BinData::GetLength() const", "BinData::GetAllocatedLength() const", "BinData::operator[](unsigned int) const",
        "BinData::operator unsigned char*() const", "BinData::operator short*() const",
        "BinData::operator unsigned short*() const", "BinData::operator int*() const",
        "BinData::operator unsigned int*() const"};
    // Equality works in both directions: a lost export fails, and so does a helper that became
    // visible by accident. A deliberate new export has to be added to the list above.
    EXPECT_EQ(names, expected);
}

TEST(Exports, SplitAndAssembleThroughTheOpenedLibrary)
{
    // RTLD_NOW resolves the functions the library needs at once, so a missing dependency fails
    // here and not in the middle of a call.
    void* lib = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using SplitFn = int (*)(char*, char*, int, int*, int, char*);
    using AssembleFn = int (*)(char*, char*, int, char*);
    auto split = reinterpret_cast<SplitFn>(dlsym(lib, "SplitFileKpz"));
    auto assemble = reinterpret_cast<AssembleFn>(dlsym(lib, "AssembleFileKpz"));
    ASSERT_NE(split, nullptr);
    ASSERT_NE(assemble, nullptr);

    CTempDir tmp;
    WriteFile(tmp / "plan.doc", std::string(5000, 'p'));
    std::string source = (tmp / "plan.doc").string();
    std::string set = (tmp / "set").string();
    char error[1000] = "";
    int count = 0;
    // plan.doc is not a zip, so the set is made from plan.doc.zip and the header carries that
    // name. 5000 equal letters shrink to an amount that depends on the compressor, hence the loose
    // check on the count.
    ASSERT_EQ(split(source.data(), set.data(), 1, &count, 1, error), 0) << error;
    EXPECT_GE(count, 1);
    std::string header = (tmp / "set" / "plan.doc.zip.kpz").string();
    std::string back = (tmp / "back").string();
    fs::create_directory(back);
    ASSERT_EQ(assemble(header.data(), back.data(), 1, error), 0) << error;
    EXPECT_EQ(ReadFile(tmp / "back" / "plan.doc"), std::string(5000, 'p'));
    dlclose(lib);
}
