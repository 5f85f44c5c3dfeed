/*
 * Turns a hardware fault inside a guarded call into an exception code for the caller. RunGuarded
 * puts a frame on its own stack, makes it the thread's innermost one and calls the function; a
 * fault enters OnFault on the same thread, which stores the code in that frame and jumps back.
 * With no frame set, the signal goes on to the action that was installed before. Frames are per
 * thread, while the handlers and saved actions belong to the whole process and are set up once.
 */
#include "FaultGuard.h"

#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

struct GuardFrame
{
    sigjmp_buf jump;
    // Volatile because it changes between sigsetjmp and the jump back, after which a plain local
    // would have an indeterminate value.
    volatile std::uint32_t code = 0;
    GuardFrame* outer = nullptr;
};

// The innermost guard of the calling thread. Initial-exec TLS keeps the
// access from the signal handler free of allocation.
thread_local GuardFrame* t_frame __attribute__((tls_model("initial-exec"))) = nullptr;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
// Shares its index with kSignals: g_previous[1] is what SIGBUS had before.
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

std::uint32_t CodeFor(int sig, const siginfo_t* info)
{
    using namespace fault_code;
    const int si = info ? info->si_code : 0;
    switch (sig) {
    case SIGSEGV: return kAccessViolation;
    case SIGBUS: return si == BUS_ADRALN ? kDatatypeMisalignment : kInPageError;
    case SIGILL: return (si == ILL_PRVOPC || si == ILL_PRVREG) ? kPrivilegedInstruction : kIllegalInstruction;
    case SIGFPE:
        switch (si) {
        case FPE_INTDIV: return kIntDivideByZero;
        case FPE_INTOVF: return kIntOverflow;
        case FPE_FLTDIV: return kFltDivideByZero;
        case FPE_FLTOVF: return kFltOverflow;
        case FPE_FLTUND: return kFltUnderflow;
        case FPE_FLTRES: return kFltInexactResult;
        case FPE_FLTSUB: return kArrayBoundsExceeded;
        default: return kFltInvalidOperation;
        }
    default: return kAccessViolation;
    }
}

void ChainToPrevious(int sig, siginfo_t* info, void* uctx)
{
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        if (kSignals[i] != sig)
            continue;
        const struct sigaction& prev = g_previous[i];
        // The flag tells which of the two handler members is valid, as they may share storage.
        if (prev.sa_flags & SA_SIGINFO) {
            if (prev.sa_sigaction) {
                prev.sa_sigaction(sig, info, uctx);
                return;
            }
        } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
            prev.sa_handler(sig);
            return;
        }
    }
    // Default action: restore it and let the faulting instruction run again.
    signal(sig, SIG_DFL);
}

void OnFault(int sig, siginfo_t* info, void* uctx)
{
    GuardFrame* frame = t_frame;
    if (!frame) {
        ChainToPrevious(sig, info, uctx);
        return;
    }
    frame->code = CodeFor(sig, info);
    siglongjmp(frame->jump, 1);
}

void InstallHandlers()
{
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = OnFault;
        sigemptyset(&action.sa_mask);
        // SA_ONSTACK uses the thread's alternate signal stack where one is set, so the handler can
        // run even when the normal stack is exhausted.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

} // namespace

std::uint32_t RunGuarded(void (*fn)(void*), void* context)
{
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);

    GuardFrame frame;
    frame.outer = t_frame;
    // savemask = 1: leaving through siglongjmp restores the signal mask, so
    // the fault's signal is not left blocked on this thread.
    if (sigsetjmp(frame.jump, 1) == 0) {
        t_frame = &frame;
        fn(context);
        t_frame = frame.outer;
        return 0;
    }
    // The jump skipped the reset above; without this one t_frame would point into a stack frame
    // that is about to end.
    t_frame = frame.outer;
    return frame.code;
}

} // namespace platform
