#pragma once

#include "wire/OrloRecords.h"

// What a server's answer to the login says. The program and orlo-probe read
// it the same way, so that both name the same cause.
enum class LoginOutcome
{
    NoAnswer,  // the exchange failed: nothing was answered
    Refused,   // answered, without cameras and without success: the password
    NoCameras, // accepted, but the server offers no cameras
    Accepted,  // accepted, with cameras
};

// result is the library's answer to the login (-1 when the exchange failed),
// data what the server described.
LoginOutcome ClassifyLogin(int result, const TServerData& data);
