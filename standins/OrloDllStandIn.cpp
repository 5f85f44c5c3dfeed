// The client library the program loads by name (module kind 1): our built-in
// implementation, exported under the maker's export names. ELF cannot start
// a symbol with '@', so each name is published without it; the loader drops
// the '@' when it looks a name up.

#include "clientlib/OrloApi.h"
#include "clientlib/TServerDM.h"

#define ORLO_STANDIN_EXPORT(pos, name, code, ret, params, args, builtin)                                               \
    ORLO_IF_BUILTIN(                                                                                                   \
        builtin,                                                                                                       \
        extern "C" __attribute__((visibility("default"))) ret OrloExport##pos params __asm__(#name "$qqs" code);       \
        ret OrloExport##pos params { return clientlib::name args; })

ORLO_FUNCTIONS(ORLO_STANDIN_EXPORT)

// Not one of the maker's functions: ends every exchange in progress, so that
// the program can quit without waiting on a slow server.
extern "C" __attribute__((visibility("default"))) void LoktaraInterruptExchanges()
{
    clientlib::InterruptExchanges();
}
