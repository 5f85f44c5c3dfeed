#pragma once

#include <cstdint>
#include <utility>

namespace platform {

// Exception codes reported by the fault guard, the numbers a Windows program
// sees for the same hardware faults.
namespace fault_code {
constexpr std::uint32_t kAccessViolation = 0xC0000005;
constexpr std::uint32_t kInPageError = 0xC0000006;
constexpr std::uint32_t kDatatypeMisalignment = 0x80000002;
constexpr std::uint32_t kIllegalInstruction = 0xC000001D;
constexpr std::uint32_t kPrivilegedInstruction = 0xC0000096;
constexpr std::uint32_t kIntDivideByZero = 0xC0000094;
constexpr std::uint32_t kIntOverflow = 0xC0000095;
constexpr std::uint32_t kFltDivideByZero = 0xC000008E;
constexpr std::uint32_t kFltOverflow = 0xC0000091;
constexpr std::uint32_t kFltUnderflow = 0xC0000093;
constexpr std::uint32_t kFltInexactResult = 0xC000008F;
constexpr std::uint32_t kFltInvalidOperation = 0xC0000090;
constexpr std::uint32_t kArrayBoundsExceeded = 0xC000008C;
} // namespace fault_code

// Runs fn(context) so that a hardware fault inside it (invalid memory
// access, bus error, illegal instruction, arithmetic fault) returns control
// here instead of ending the process. Gives 0 when fn returned normally,
// otherwise the fault's exception code.
//
// Works on any thread, on several threads at once, and nested. A fault
// outside any guard keeps its usual effect (the previous handler runs).
// The guarded code is abandoned where it faulted: it must be foreign code
// that holds no resources of ours (the calls into a client library).
std::uint32_t RunGuarded(void (*fn)(void*), void* context);

template <typename F> std::uint32_t RunGuarded(F&& f)
{
    auto* callable = &f;
    return RunGuarded([](void* c) { (*static_cast<decltype(callable)>(c))(); }, callable);
}

} // namespace platform
