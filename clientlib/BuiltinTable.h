#pragma once

namespace clientlib {

using OrloFunction = void (*)();

// The built-in implementation of a table position, or null for a function
// the built-in library does not have.
OrloFunction BuiltinFunction(int position);

} // namespace clientlib
