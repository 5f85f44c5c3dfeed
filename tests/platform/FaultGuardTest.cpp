/*
 * Exercises a guard that runs a callable and turns a hardware fault inside it into a returned
 * code, with 0 meaning that it finished normally. The faults come from functions looked up in a
 * separately loaded library. Single faults, nested guards, two threads faulting at once and a
 * fault with no guard active are covered.
 */
#include "platform/FaultGuard.h"
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace code = platform::fault_code;

namespace {

// The faulting functions live in a library built without instrumentation, as
// a foreign client library would be.
class FaultGuard : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on the
    // library being loaded.
    void SetUp() override { ASSERT_TRUE(m_lib.Load("LkFaults.dll")) << m_lib.LastError(); }

    // The cast is unchecked: Fn must match the real signature, and a missing name gives a null
    // pointer. Pointers stay usable only while m_lib keeps the library loaded.
    template <typename Fn> Fn Get(const char* name) { return reinterpret_cast<Fn>(m_lib.Symbol(name)); }

    platform::DynamicLibrary m_lib;
};

using NoArgFn = int (*)();

} // namespace

TEST_F(FaultGuard, HardwareFaultsBecomeExceptionCodes)
{
    struct Case
    {
        const char* function;
        std::uint32_t code;
    };
    for (const Case c : {Case{"LkFaultAccess", code::kAccessViolation}, Case{"LkFaultDivide", code::kIntDivideByZero},
                         Case{"LkFaultIllegal", code::kIllegalInstruction}}) {
        auto fn = Get<NoArgFn>(c.function);
        ASSERT_NE(fn, nullptr) << c.function;
        // The fault strikes before the assignment in the lambda, so 123 must survive.
        int result = 123;
        const std::uint32_t got = platform::RunGuarded([&] { result = fn(); });
        EXPECT_EQ(got, c.code) << c.function;
        EXPECT_EQ(result, 123) << c.function;
    }
}

TEST_F(FaultGuard, BusErrorOnAMappingBeyondItsFile)
{
    // The file has no bytes, so mapping a page of it succeeds but reading that page raises a bus
    // error instead of an access violation.
    FILE* empty = std::tmpfile();
    ASSERT_NE(empty, nullptr);
    const long page = sysconf(_SC_PAGESIZE);
    void* map = mmap(nullptr, static_cast<size_t>(page), PROT_READ, MAP_SHARED, fileno(empty), 0);
    ASSERT_NE(map, MAP_FAILED);
    auto read = Get<int (*)(const volatile char*)>("LkFaultRead");
    EXPECT_EQ(platform::RunGuarded([&] { read(static_cast<const char*>(map)); }), code::kInPageError);
    munmap(map, static_cast<size_t>(page));
    std::fclose(empty);
}

TEST_F(FaultGuard, NormalCallReturnsZeroAndGuardsNest)
{
    auto ok = Get<int (*)(int)>("LkNoFault");
    auto bad = Get<NoArgFn>("LkFaultAccess");
    int result = 0;
    std::uint32_t inner = 1;
    const std::uint32_t outer = platform::RunGuarded([&] {
        // The inner guard absorbs this fault, so the outer callable carries on to the next line:
        // ok(41) gives 42 and the outer code stays 0.
        inner = platform::RunGuarded([&] { bad(); });
        result = ok(41);
    });
    EXPECT_EQ(inner, code::kAccessViolation);
    EXPECT_EQ(outer, 0u);
    EXPECT_EQ(result, 42);
}

TEST_F(FaultGuard, FaultsOnTwoThreadsAtOnce)
{
    auto access = Get<NoArgFn>("LkFaultAccess");
    auto divide = Get<NoArgFn>("LkFaultDivide");
    int accessCaught = 0;
    int divideCaught = 0;
    // Each thread adds only to its own counter, and the totals are read after both joins, so no
    // lock is needed. Repeating the fault also shows that a guard still works after earlier ones
    // have caught something.
    std::thread a([&] {
        for (int i = 0; i < 2000; ++i)
            accessCaught += platform::RunGuarded([&] { access(); }) == code::kAccessViolation;
    });
    std::thread b([&] {
        for (int i = 0; i < 2000; ++i)
            divideCaught += platform::RunGuarded([&] { divide(); }) == code::kIntDivideByZero;
    });
    a.join();
    b.join();
    EXPECT_EQ(accessCaught, 2000);
    EXPECT_EQ(divideCaught, 2000);
}

TEST(FaultGuardDeath, FaultOutsideAGuardStillEndsTheProcess)
{
    platform::DynamicLibrary lib;
    ASSERT_TRUE(lib.Load("LkFaults.dll"));
    auto access = reinterpret_cast<NoArgFn>(lib.Symbol("LkFaultAccess"));
    // Install the guard's handlers first, then fault with no guard active.
    platform::RunGuarded([] {});
    // The death test runs the call in a child process, so the test program itself survives. The
    // empty pattern accepts any error output.
    EXPECT_DEATH(access(), "");
}
