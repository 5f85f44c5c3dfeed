/*
 * Turns a table position into its built-in function: ORLO_FUNCTIONS expands to one switch case per
 * built-in entry, and the static_cast makes a signature that differs from the table fail to
 * compile.
 */
#include "BuiltinTable.h"

#include "clientlib/OrloApi.h"

namespace clientlib {

OrloFunction BuiltinFunction(int position)
{
    switch (position) {
#define ORLO_BUILTIN_CASE(pos, name, code, ret, params, args, builtin)                                                 \
    ORLO_IF_BUILTIN(builtin, case pos                                                                                  \
                    : return reinterpret_cast<OrloFunction>(static_cast<ret(*) params>(&clientlib::name));)
        ORLO_FUNCTIONS(ORLO_BUILTIN_CASE)
#undef ORLO_BUILTIN_CASE
    default: return nullptr;
    }
}

} // namespace clientlib
