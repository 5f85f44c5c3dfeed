#pragma once

// Running orlo-probe and orlo-sim as programs, for the probe's tests.

#include "support/SimFixture.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace probe_test {

struct ProbeRun
{
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program; gives up (finished false) after the deadline.
ProbeRun RunProgram(const char* program, const QStringList& arguments,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                    int deadlineMs = 30000);

ProbeRun Probe(const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               int deadlineMs = 30000);

// "127.0.0.1:PORT" of a simulated server.
QString Address(const sim::OrloSimServer& server);

} // namespace probe_test
