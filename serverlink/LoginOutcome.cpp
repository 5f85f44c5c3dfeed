#include "LoginOutcome.h"

#include <cstdint>
#include <limits>

namespace {

// No server describes its cameras so.
constexpr std::int32_t kMark = std::numeric_limits<std::int32_t>::min();

} // namespace

void MarkLoginData(TServerData& data)
{
    data = TServerData{};
    data.firstCamera = kMark;
    data.lastCamera = kMark;
    data.cameraCount = kMark;
}

bool LoginBroughtData(const TServerData& data)
{
    return data.cameraCount != kMark && !(data.firstCamera == kMark && data.lastCamera == kMark);
}

LoginOutcome ClassifyLogin(int result, const TServerData& data)
{
    if (data.cameraCount == kMark)
        return LoginOutcome::NoAnswer;
    // The server answered the login with the right command: without its
    // data it offers nothing, whatever its answer code says.
    if (!LoginBroughtData(data))
        return LoginOutcome::Refused;
    if (data.cameraCount > 0)
        return LoginOutcome::Accepted;
    return result < 1 ? LoginOutcome::Refused : LoginOutcome::NoCameras;
}
