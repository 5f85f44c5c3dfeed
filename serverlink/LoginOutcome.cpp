#include "LoginOutcome.h"

LoginOutcome ClassifyLogin(int result, const TServerData& data)
{
    if (data.cameraCount > 0)
        return LoginOutcome::Accepted;
    if (result == -1)
        return LoginOutcome::NoAnswer;
    // A server refuses a wrong password with a failure code and no server
    // data; one that accepts says so with a positive answer.
    return result < 1 ? LoginOutcome::Refused : LoginOutcome::NoCameras;
}
