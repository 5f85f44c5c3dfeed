#pragma once

#include <utility>

namespace utils {

// Runs a function when the scope ends, however it ends (return or
// exception).
template <typename Function> class ScopeExit
{
public:
    explicit ScopeExit(Function function) : m_function(std::move(function)) {}
    ~ScopeExit() { m_function(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Function m_function;
};

} // namespace utils
