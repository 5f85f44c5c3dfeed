/*
 * Tests loading shared libraries under their Windows names, from the name mapping through the
 * search order to symbol lookup and release. Small helper libraries each return their own identity
 * number, which shows which one was really loaded. The tests need those libraries placed in the
 * expected directories beforehand.
 */
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

using platform::DynamicLibrary;

namespace {

using IdentityFn = int (*)();
using ProbeFn = int (*)(int);

int IdentityOf(const DynamicLibrary& lib)
{
    // Gives -1 when the symbol is absent, a number none of the expected identities uses, so a
    // failed lookup cannot pass as a match.
    auto fn = reinterpret_cast<IdentityFn>(lib.Symbol("LkIdentity"));
    return fn ? fn() : -1;
}

} // namespace

TEST(DynamicLibrary, WindowsNamesMapToSharedObjectNames)
{
    struct Case
    {
        const char* windows;
        const char* local;
    };
    // The suffix is matched whatever its case, and "lib" goes before the file name, not the whole
    // path: /opt/x/OrloDll.dll becomes /opt/x/libOrloDll.so. A name that is already local stays
    // unchanged.
    for (const Case c : {Case{"OrloDll9.dll", "libOrloDll9.so"}, Case{"OrloDll.dll", "libOrloDll.so"},
                         Case{"OrloAVCDec2.DLL", "libOrloAVCDec2.so"},
                         Case{"/opt/x/OrloDll.dll", "/opt/x/libOrloDll.so"}, Case{"libfoo.so", "libfoo.so"}})
        EXPECT_EQ(platform::LibraryFileName(c.windows), c.local) << c.windows;
}

TEST(DynamicLibrary, LooksNextToTheProgramThenInTheInstalledTreeThenOnTheSearchPath)
{
    struct Case
    {
        const char* name;
        int identity;
        std::string loadedFrom;
    };
    const std::string programDir = platform::ExecutableDirectory();
    // One library per search step. The last expected path is only a fragment, as the directory
    // above "elsewhere" depends on the setup, and so the check below searches within the path.
    for (const Case& c : {Case{"LkExportsA.dll", 1, programDir + "/libLkExportsA.so"},
                          Case{"LkExportsB.dll", 5, programDir + "/../lib/loktara/libLkExportsB.so"},
                          Case{"LkExportsC.dll", 6, "/elsewhere/libLkExportsC.so"}}) {
        DynamicLibrary lib;
        ASSERT_TRUE(lib.Load(c.name)) << c.name << ": " << lib.LastError();
        EXPECT_EQ(IdentityOf(lib), c.identity) << c.name;
        EXPECT_NE(lib.Path().find(c.loadedFrom), std::string::npos) << lib.Path();
    }
}

TEST(DynamicLibrary, ExportNameWithLeadingAtResolves)
{
    DynamicLibrary lib;
    ASSERT_TRUE(lib.Load("LkExportsA.dll"));
    auto probe = reinterpret_cast<ProbeFn>(lib.Symbol("@OrloClient_Probe$qqsi"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(4), 41);
    EXPECT_EQ(lib.Symbol("@OrloClient_Missing$qqsv"), nullptr);
}

TEST(DynamicLibrary, MissingLibraryFailsAndFreeForgetsTheHandle)
{
    DynamicLibrary missing;
    // Holds only while no library of this name can be found on the machine running the test.
    EXPECT_FALSE(missing.Load("OrloDll9.dll"));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(missing.LastError().empty());
    EXPECT_EQ(missing.Symbol("LkIdentity"), nullptr);

    DynamicLibrary lib;
    ASSERT_TRUE(lib.Load("LkExportsA.dll"));
    // The handle moves to the new object, and the old one must report itself as not loaded.
    DynamicLibrary moved(std::move(lib));
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(IdentityOf(moved), 1);
    moved.Free();
    EXPECT_FALSE(moved.IsLoaded());
    EXPECT_EQ(moved.Symbol("LkIdentity"), nullptr);
}

TEST(DynamicLibrary, NoVersionRecordOnThisPlatform)
{
    // Starts from nonzero numbers, so a sum of 0 proves that the failed call cleared the record.
    platform::VersionRecord v{1, 2, 3, 4};
    EXPECT_FALSE(platform::ReadVersionRecord("LkExportsA.dll", v));
    EXPECT_EQ(v.major + v.minor + v.release + v.build, 0u);
}
