#pragma once

#include "wire/OrloRecords.h"

// What a server's answer to the login says. The program and orlo-probe read
// it the same way, so that both name the same cause.
enum class LoginOutcome
{
    NoAnswer,  // nothing usable came back: no reply, or not an answer to the login
    Refused,   // answered without its server data, or with no cameras and no success: the password
    NoCameras, // accepted, but the server offers no cameras
    Accepted,  // accepted, with cameras
};

// The login's answer code alone cannot tell a refusal from a failed
// exchange (a server may refuse with -1). The record handed to the login is
// marked first: the client library writes into it only when an answer to
// the login came (its camera count, 0 without server data; the whole record
// with the server data), so the marks left show how far the answer got.
void MarkLoginData(TServerData& data);
// result is the library's answer to the login, data the record marked with
// MarkLoginData before the login and filled by it.
LoginOutcome ClassifyLogin(int result, const TServerData& data);
// Whether the login brought server data (kept then; otherwise the record
// holds only the marks).
bool LoginBroughtData(const TServerData& data);
