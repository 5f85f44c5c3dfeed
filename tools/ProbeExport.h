#pragma once

#include "clipexport/ClipWriter.h"

#include <cstddef>
#include <string>

namespace probe {

// orlo-probe --export: what to export, from which server, and how to report.
struct ExportOptions
{
    std::string host;
    int port = 0;
    std::string password;
    int moduleKind = 2;
    int timeoutSeconds = 15;
    int camera = 0;
    double from = 0; // OLE, the servers' wall clock
    double to = 0;
    clipexport::ClipFormat format = clipexport::ClipFormat::Original;
    std::string dataDir; // empty: where the program keeps settings.xml
    std::string station; // empty: the host name
    std::string file;
    bool progress = false; // machine-readable lines on stdout
};

// Reads one of the options that only --export takes (--from, --to,
// --format, --data-dir, --station, --progress) with its value: how many
// arguments it used (1 or 2); 0 when `arg` is none of them; -1, with
// *problem, for a wrong value.
int ReadExportOption(const std::string& arg, const char* value, ExportOptions& options, std::string* problem);

// What is wrong with an export's command line (empty: nothing): the file,
// the times, one server, no other action.
std::string ExportOptionsProblem(const ExportOptions& options, std::size_t servers, bool otherActions);

// Exit statuses of the export (a wrong command line exits with 2).
constexpr int kExportDone = 0;
constexpr int kExportFailed = 1;
constexpr int kExportUsage = 2;
constexpr int kExportCancelled = 3;

// Exports the camera's recording between the two times into FILE (through
// FILE.part) with FILE.manifest.json beside it, signed with the
// installation's key. SIGTERM and SIGINT cancel it. Gives the exit status.
int RunExport(const ExportOptions& options);

// A wrong command line as the export reports it: with --progress, the
// result line "result error usage TEXT" on stdout as well.
void ReportUsageError(bool progress, const std::string& text);

} // namespace probe
