// The staged library itself: what it exports, and that the exports work when
// it is opened by path as the suite opens its libraries.

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace fs = std::filesystem;

namespace {

fs::path LibraryPath()
{
    const char* bin = std::getenv("VARNEL_STAGE_BIN");
    return fs::path(bin != nullptr ? bin : ".") / "libZefsig32.so";
}

} // namespace

TEST(Exports, OnlyTheNamedExportsAreVisible)
{
    std::string output;
    ASSERT_EQ(RunCommand({"nm", "-D", "--defined-only", "-C", LibraryPath().string()}, &output), 0) << output;
    for (const char* name : {" SplitFileKpz", " AssembleFileKpz", " DoZip", " DoUnZip", " DoUnZipEx",
                             "CRC32::CRC32()", "CRC32::CreateCRCValue(unsigned char*, int, int, unsigned char*)",
                             "CRC32::operator=(CRC32 const&)", "BinData::BinData()", "BinData::IsEmpty()",
                             "BinData::ClrBufferPtr()", "BinData::operator[](unsigned int) const",
                             "BinData::operator unsigned char*() const", "BinData::GetLength() const"})
        EXPECT_NE(output.find(name), std::string::npos) << name;
    for (const char* hidden : {"GetErrorMessage", "UnzipEntries", "zefAfxCheckFile", "ErrorMessageTable",
                               "ZipStatusCallback", "CopyToFixed", "zip_open"})
        EXPECT_EQ(output.find(hidden), std::string::npos) << hidden;
}

TEST(Exports, SplitAndAssembleThroughTheOpenedLibrary)
{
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
    ASSERT_EQ(split(source.data(), set.data(), 1, &count, 1, error), 0) << error;
    EXPECT_GE(count, 1);
    std::string header = (tmp / "set" / "plan.doc.zip.kpz").string();
    std::string back = (tmp / "back").string();
    fs::create_directory(back);
    ASSERT_EQ(assemble(header.data(), back.data(), 1, error), 0) << error;
    EXPECT_EQ(ReadFile(tmp / "back" / "plan.doc"), std::string(5000, 'p'));
    dlclose(lib);
}
