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

// The public key (hex) in a station's evidence-key.json; empty when the file
// holds none.
QString StationPublicKey(const QString& keyFile);

// What someone who changed an exported file would do: its manifest written
// again with the fields it had (the station's name too), over the file as it
// is now, signed with a new key of their own (made in `keyFolder`). Gives
// that key's public half, empty when the manifest could not be read or
// written.
QString ResignWithNewKey(const QString& file, const QString& keyFolder);

} // namespace probe_test
