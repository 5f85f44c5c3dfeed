// orlo-probe: checks that video servers can be reached and logged in to.
// See Usage() for the options. For every server it prints the connection
// state and, once logged in, every camera with its number, name and state.
// Exit status 0 when every server logged in and offers cameras; otherwise 1,
// with a one-line reason per server that did not. Whatever the servers
// answer, the probe ends within its time-out. With --verify FILE it checks an
// exported file against its signed manifest instead (tools/ProbeVerify), and
// with --export it exports a camera's recording as a clip (tools/ProbeExport).

#include "app/OrloAvtoHelper.h"
#include "decoding/TOrloFrame.h"
#include "evidence/TrustedKeys.h"
#include "platform/DebugOutput.h"
#include "serverlink/LoginOutcome.h"
#include "serverlink/OrloLinker.h"
#include "tools/ProbeEvents.h"
#include "tools/ProbeExport.h"
#include "tools/ProbeText.h"
#include "tools/ProbeVerify.h"
#include "utils/OleTime.h"
#include "wire/OrloLimits.h"

#include <QImage>
#include <QString>

#include <arpa/inet.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using probe::Printable;

// One server from the command line. ParseTarget fills host and port, and main copies in the
// password in force at that point of the line, so servers can have different passwords.
struct Target
{
    std::string host;
    int port = orlo_limits::kDefaultPort;
    std::string password;
    // Tells a password given as empty from one not given at all. Where it stays false, main fills
    // the password in after the whole line has been read.
    bool hasPassword = false;
};

// Returns string literals, so main can keep the pointer as a server's failure reason without
// copying it.
const char* StateText(int state)
{
    switch (state) {
    case kStateNotConnected: return "not connected";
    case kStateConnecting: return "connecting";
    case kStateFailed: return "connection failed or lost";
    case kStateConnected: return "connected";
    case kStateUnreachable: return "host not found, unreachable or timed out";
    case kStateRefused: return "connection refused";
    default: return "unknown state";
    }
}

// Looks the name up only and opens no connection. main uses the answer to report "host not found"
// instead of a mere time-out.
bool Resolves(const std::string& host)
{
    in_addr address;
    // inet_pton returns 1 only for a well-formed dotted IPv4 address, which needs no lookup.
    // Anything else goes to the resolver as a name.
    if (inet_pton(AF_INET, host.c_str(), &address) == 1)
        return true;
    addrinfo hints{};
    // Asks for stream sockets only, so that an address is not listed once per socket type. The
    // family stays unspecified, so a name with only an IPv6 address counts as found too.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &result);
    // The list is set only by a successful lookup, and freeaddrinfo need not accept null, hence
    // the test before freeing.
    if (result)
        freeaddrinfo(result);
    return rc == 0;
}

// Used both for the lookup in main and for the help text, so the two cannot name different
// variables.
constexpr const char* kPasswordVariable = "ORLO_PROBE_PASSWORD";

void Usage(std::FILE* to)
{
    // The whole help is one printf format whose only conversion is the %s near its end. A percent
    // sign added to the text must be written as %%.
    std::fprintf(to,
                 "usage: orlo-probe [--module 1|2] [--timeout SECONDS] [--password P | --password-file FILE]\n"
                 "                  HOST[:PORT] [[--password P | --password-file FILE] HOST[:PORT] ...]\n"
                 "                  [--snapshot CAMERA FILE] [--events SECONDS]\n"
                 "                  [--ptz CAMERA up|down|left|right|stop [--speed H,V]]\n"
                 "                  [--archive CAMERA [--at \"DD.MM.YYYY HH:MM:SS\"] FILE]\n"
                 "       orlo-probe [--module 1|2] [--timeout S] [--password P | --password-file F] HOST[:PORT]\n"
                 "                  --export CAMERA --from \"DD.MM.YYYY HH:MM:SS\" --to \"DD.MM.YYYY HH:MM:SS\"\n"
                 "                  [--format original|mp4] [--data-dir DIR] [--station NAME] [--progress] FILE\n"
                 "       orlo-probe --verify FILE [--key HEX ...] [--keys FILE]\n"
                 "\n"
                 "Connects to each server, logs in and lists its cameras with their states.\n"
                 "  --module 1|2          the client library next to the program (1) or the\n"
                 "                        built-in one (2, the default)\n"
                 "  --timeout SECONDS     how long to wait for the servers (default 15)\n"
                 "  --password P          the password of the servers that follow; visible to\n"
                 "                        other local users in the process list\n"
                 "  --password-file FILE  the same, read from the first line of FILE\n"
                 "  --snapshot CAMERA FILE  writes the first live picture of the camera (its\n"
                 "                        number) to FILE as PNG\n"
                 "  --events SECONDS      prints the servers' events for that long, and for each\n"
                 "                        recognised plate a line\n"
                 "                        plate CAMERA DD.MM.YYYY HH:MM:SS.zzz PLATE\n"
                 "  --ptz CAMERA DIR      sends one PTZ command to the camera (up, down, left,\n"
                 "                        right or stop); --speed H,V sets its speeds first\n"
                 "  --archive CAMERA FILE prints the archive's range over the servers and writes\n"
                 "                        the recorded picture nearest to --at (default: the\n"
                 "                        archive's end) to FILE as PNG\n"
                 "  --export CAMERA FILE  exports the camera's recording from --from to --to (the\n"
                 "                        servers' wall clock) as a clip FILE, written as\n"
                 "                        FILE.part and renamed when finished, with its signed\n"
                 "                        manifest FILE.manifest.json beside it; one server only.\n"
                 "                        --format original (the default: H.264 and MPEG-4 as\n"
                 "                        recorded in MP4, JPEG cameras as Motion JPEG in\n"
                 "                        Matroska, .mkv) or mp4 (H.264, re-encoded). The key is\n"
                 "                        evidence-key.json beside the program's settings.xml\n"
                 "                        (--data-dir DIR: in DIR, as the program's option);\n"
                 "                        --station NAME names the station in the manifest\n"
                 "                        (default: the host name). SIGTERM or SIGINT cancels:\n"
                 "                        FILE.part is removed, exit status 3. --progress writes\n"
                 "                        \"progress PICTURES MS_DONE MS_TOTAL\" lines on stdout,\n"
                 "                        for a written clip \"recorded FIRST LAST ENDED\" and\n"
                 "                        \"gap START LENGTH_MS\" lines (times in ms since 1970),\n"
                 "                        and one \"result ok PICTURES SKIPPED\" or\n"
                 "                        \"result error CODE TEXT\" line at the end\n"
                 "  --verify FILE         checks an exported FILE against its signed manifest\n"
                 "                        FILE.manifest.json (no server needed), and who signed\n"
                 "                        it against the trusted keys: \"verified, signed by\n"
                 "                        STATION (FINGERPRINT)\" and exit 0 when a trusted key\n"
                 "                        signed it; \"not verified\" and exit 1 when the file or\n"
                 "                        the manifest was changed or a key that is not trusted\n"
                 "                        signed it; without a trusted key, \"signer not\n"
                 "                        checked\" and exit 3 when the file matches its manifest\n"
                 "                        and the signature matches the key inside it\n"
                 "  --key HEX             trusts the station public key HEX (64 hex digits, as\n"
                 "                        the station's settings show it); may be repeated\n"
                 "  --keys FILE           trusts the keys in FILE, one a line, each optionally\n"
                 "                        followed by the station's name; lines beginning with\n"
                 "                        # are skipped\n"
                 "  -h, --help            prints this text\n"
                 "Without --password or --password-file, the password is taken from the\n"
                 "environment variable %s (empty when it is not set).\n",
                 kPasswordVariable);
}

// A wrong command line: what was wrong, and where the help is (and with
// --progress a result line for the program that runs the export).
int BadUsage(bool progress, const std::string& what)
{
    probe::ReportUsageError(progress, what);
    // Every wrong command line ends with this status, not only one for an export. The callers in
    // main return it directly as the exit status.
    return probe::kExportUsage;
}

// Looks through the arguments without parsing them. main needs the answer before its parsing loop,
// because an error in the first argument must already be reported in the way --progress asks for.
bool HasArgument(int argc, char** argv, const char* wanted)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == wanted)
            return true;
    return false;
}

// Sends one PTZ command (after the speeds, when given); 0 when accepted.
int SendPtz(OrloLinker& link, int camera, const std::string& direction, int horizontal, int vertical)
{
    // The words must stay the same as those main accepts after --ptz. A word added there but not
    // here would leave the function at -1, and that would be sent to the camera.
    const std::pair<const char*, TOrloTeleFunction> kDirections[] = {
        {"up", kTeleUp}, {"down", kTeleDown}, {"left", kTeleLeft}, {"right", kTeleRight}, {"stop", kTeleStop}};
    TOrloTeleFunction function = -1;
    for (const auto& d : kDirections)
        if (direction == d.first)
            function = d.second;
    // Both speeds are -1 unless --speed was given, and main refuses a negative value for either,
    // so testing one is enough. They are set before the command so that the movement starts with
    // them.
    if (horizontal >= 0) {
        link.SetHorizontalSpeed(camera, horizontal);
        link.SetVerticalSpeed(camera, vertical);
    }
    const int result = link.CameraTeleDefault(camera, function);
    if (result == 0) {
        std::printf("ptz camera %d %s: accepted\n", camera, direction.c_str());
        return 0;
    }
    // Only the two known codes have a text of their own. The number is printed as well, so that
    // the other results can still be told apart.
    const char* why = result == link_result::kBadArgument    ? "the camera is on no connected server"
                      : result == link_result::kNotAvailable ? "the camera is not present"
                                                             : "the server refused it or gave no valid answer";
    std::fprintf(stderr, "orlo-probe: ptz camera %d %s: %s (%d)\n", camera, direction.c_str(), why, result);
    return 1;
}

// Prints the archive's range and writes the camera's recorded picture nearest
// to the time (0: the end) as PNG; 0 on success.
int SaveArchivePicture(OrloLinker& link, int camera, double at, const std::string& file)
{
    double begin = 0, end = 0;
    // The steps depend on each other: the range is asked for only once the archive is open.
    // Writing !(begin < end) rather than begin >= end also turns away a range with a NaN in it,
    // along with an empty or reversed one.
    if (link.OpenArchive(0, true) != 0 || link.GetArchiveRange(0, &begin, &end) != 0 || !(begin < end)) {
        std::fprintf(stderr, "orlo-probe: the servers have no archive\n");
        return 1;
    }
    std::printf("archive %s - %s\n", utils::FormatOleTime(begin).c_str(), utils::FormatOleTime(end).c_str());
    // main leaves the time at 0 when --at is not given and refuses an --at that parses to 0, so 0
    // can stand for the end of the archive here.
    const double wanted = at > 0 ? at : end;
    TOrloFrame frame;
    int got = 0;
    // The frame at or before the time; before the archive's beginning, the
    // first one after it.
    bool found = false;
    // Searches backward first and forward only if that found nothing. Each direction seeks anew,
    // because the reads before it have moved the position; a failed seek just gives up that
    // direction.
    for (const bool forward : {false, true}) {
        if (link.SeekArchive(0, wanted, forward) != 0)
            continue;
        // At most 20 reads per direction, so a server that stays busy or keeps answering without a
        // picture cannot hold the probe here for ever.
        for (int attempt = 0; attempt < 20 && !found; ++attempt) {
            const int result = link.ReadArchiveFrame(0, &got, {camera}, forward, 0, &frame, kFrameModeBgr);
            found = result == 0 && got && !frame.data.empty();
            // A busy answer, or a success that brought no picture, is worth another read. Any
            // other result ends this direction at once.
            if (result != 0 && result != link_result::kBusy)
                break;
        }
        if (found)
            break;
    }
    // The copy below trusts width and height, so the data must hold at least three bytes per
    // pixel. The cast comes first so that the product is computed in size_t: 1920 x 1080 needs
    // 6220800 bytes.
    if (!found || frame.width <= 0 || frame.height <= 0 ||
        frame.data.size() < std::size_t(frame.width) * frame.height * 3) {
        std::fprintf(stderr, "orlo-probe: no recorded picture of camera %d near that time\n", camera);
        return 1;
    }
    QImage image(frame.width, frame.height, QImage::Format_RGB888);
    for (int y = 0; y < frame.height; ++y) {
        // The frame's rows follow each other without padding, while QImage pads its rows to a
        // multiple of four bytes. At a width of 5 a row takes 15 bytes here and 16 in the image,
        // so each row is found separately and the buffer cannot be copied in one piece.
        const unsigned char* from = frame.data.data() + static_cast<std::size_t>(y) * frame.width * 3;
        unsigned char* to = image.scanLine(y);
        for (int x = 0; x < frame.width; ++x) {
            // The frame was asked for as blue, green, red and the image holds red, green, blue, so
            // the outer two bytes of each pixel change places.
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    // The path comes from the command line in the local encoding and is converted from that.
    // Naming the format makes the file a PNG whatever its extension.
    if (!image.save(QString::fromLocal8Bit(file.c_str()), "PNG")) {
        std::fprintf(stderr, "orlo-probe: cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("camera %d: picture of %s written to %s\n", camera, probe::EventTimeText(frame.time).c_str(),
                file.c_str());
    return 0;
}

// The first line of a file, without its line end.
bool ReadPasswordFile(const char* path, std::string& password)
{
    std::ifstream in(path);
    if (!in)
        return false;
    // An empty file gives an empty password and still counts as read; only a file that cannot be
    // opened is a failure.
    std::getline(in, password);
    // getline removes the line feed but not the carriage return of a file with Windows line ends.
    // Left in place, it would be sent as the last character of the password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return true;
}

// Shared by LoginFailure and the report in main, so both ways of noticing a missing login answer
// read the same.
const char* const kLoginUnanswered = "login failed (the server did not answer the login)";

// Why a connected server offers no cameras, from what it answered at login
// (read as the program reads it).
std::string LoginFailure(OrloLinker& link, int index)
{
    LoginOutcome outcome = LoginOutcome::NoAnswer;
    int result = 0;
    TServerData data{};
    // False means there is no outcome to read yet, so the variables above are not looked at.
    if (!link.GetLoginOutcome(index, &outcome, &result, &data))
        return "not logged in (no answer to the login yet)";
    switch (outcome) {
    case LoginOutcome::NoAnswer: return kLoginUnanswered;
    case LoginOutcome::Refused: return "login refused (wrong password?), answer " + std::to_string(result);
    case LoginOutcome::NoCameras: return "logged in, but the server offers no cameras";
    // main asks only about servers without usable cameras, so an accepted login is still a failure
    // here. It leaves the switch for the message below, which prints the camera range the server
    // reported.
    case LoginOutcome::Accepted: break;
    }
    return "the server reports cameras the program cannot use (first index " + std::to_string(data.firstCamera) +
           ", last " + std::to_string(data.lastCamera) + ", count " + std::to_string(data.cameraCount) + ")";
}

// Keeps the first complete picture delivered for the camera.
struct Snapshot
{
    // Guards the image, which Take writes and TakeSnapshot reads while deliveries may still be
    // coming in.
    std::mutex mutex;
    std::condition_variable arrived;
    QImage image;

    // Static so that it can be handed over as a plain function; the Snapshot itself comes back
    // through context. It returns 0 whether it keeps the picture or ignores it.
    static int Take(int, double, int width, int height, int size, int format, const unsigned char* data, void* context)
    {
        auto* self = static_cast<Snapshot*>(context);
        // Only an unpadded 24-bit picture passes, since the copy below computes its row offsets
        // from the width alone. For 640 x 480 the size must be exactly 921600 bytes.
        if (format != TOrloFrame::kBgr24 || width <= 0 || height <= 0 || size != width * height * 3)
            return 0;
        std::lock_guard<std::mutex> lock(self->mutex);
        // Once a picture is kept, later ones are dropped, so the image never changes after the
        // waiting thread has been told of it.
        if (!self->image.isNull())
            return 0;
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y) {
            const unsigned char* from = data + static_cast<std::size_t>(y) * width * 3;
            unsigned char* to = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                to[3 * x] = from[3 * x + 2];
                to[3 * x + 1] = from[3 * x + 1];
                to[3 * x + 2] = from[3 * x];
            }
        }
        // Assigned only after all rows are filled, because a non-null image is what the waiter
        // takes for a finished picture.
        self->image = image;
        self->arrived.notify_all();
        return 0;
    }
};

// Subscribes, waits for Take to deliver a picture, unsubscribes and then writes the file. The
// result serves directly as main's exit status.
int TakeSnapshot(OrloLinker& link, int camera, const std::string& file, int timeoutSeconds)
{
    Snapshot snapshot;
    // The subscription holds a pointer to the local Snapshot, so every way out of this function
    // must come after UnsubscribeLive with the same function and context.
    link.SubscribeLive(camera, nullptr, 0, 25, &Snapshot::Take, &snapshot);
    QImage image;
    {
        std::unique_lock<std::mutex> lock(snapshot.mutex);
        // The condition is tested before waiting and after each wake-up, so a picture that came
        // before this line is not missed and a spurious wake-up does no harm. On a time-out the
        // image is simply still null.
        snapshot.arrived.wait_for(lock, std::chrono::seconds(timeoutSeconds), [&] { return !snapshot.image.isNull(); });
        image = snapshot.image;
    }
    // Called after the block above has released the mutex, so a Take that is waiting for it can go
    // on and return.
    link.UnsubscribeLive(camera, &Snapshot::Take, &snapshot);
    if (image.isNull()) {
        if (link.CompressedVideoUndecodable())
            std::fprintf(stderr, "orlo-probe: camera %d sends compressed video and the decoder library did not load\n",
                         camera);
        else
            std::fprintf(stderr, "orlo-probe: no picture from camera %d\n", camera);
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(file.c_str()), "PNG")) {
        std::fprintf(stderr, "orlo-probe: cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("camera %d: %dx%d picture written to %s\n", camera, image.width(), image.height(), file.c_str());
    return 0;
}

// Splits at the last colon. "cam:8000" gives host "cam" and port 8000; without a colon the whole
// text is the host and the default port stays.
bool ParseTarget(const std::string& text, Target& target)
{
    target.host = text;
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        target.host = text.substr(0, colon);
        char* end = nullptr;
        const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
        // The digits must reach the end of the text. "cam:80x" stops at the x, "cam:" yields port
        // 0 and "cam:70000" is above 65535, so all three are refused.
        if (!end || *end || port <= 0 || port > 65535)
            return false;
        target.port = static_cast<int>(port);
    }
    // Refuses a text such as ":8000", which has a port but no host.
    return !target.host.empty();
}

} // namespace

// Reads the whole command line first and then takes one of three ways. Verifying and exporting
// return before any link is made here; otherwise it connects, waits for the servers to settle,
// prints them and carries out the PTZ, events, archive and snapshot requests in that order.
int main(int argc, char** argv)
{
    std::vector<Target> targets;
    std::string password;
    bool havePassword = false;
    int kind = 2;
    int timeoutSeconds = 15;
    int snapshotCamera = 0;
    int eventsSeconds = 0;
    int ptzCamera = 0;
    std::string ptzDirection;
    // -1 means that no --speed was given. 0 cannot stand for that, since it is a speed the option
    // accepts.
    int ptzHorizontal = -1, ptzVertical = -1;
    int archiveCamera = 0;
    double archiveAt = 0;
    std::string archiveFile;
    std::string snapshotFile;
    std::string verifyFile;
    evidence::TrustedKeys trustedKeys;
    bool keyOptions = false; // given --key or --keys, which go with --verify
    bool serverOptions = false;
    const bool progress = HasArgument(argc, argv, "--progress");
    probe::ExportOptions exporting;
    bool exportOnlyOptions = false; // given an option that only --export takes
    std::string problem;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Null at the last argument. The branches for options with a value test it, so a closing
        // "--timeout" matches none of them and ends in the message about a missing value.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Remembers options that make no sense with --verify. They are refused only after the
        // loop, because --verify may come later on the line.
        if (arg.compare(0, 2, "--") == 0 && arg != "--verify" && arg != "--key" && arg != "--keys")
            serverOptions = true;
        if (arg == "--snapshot" && value && i + 2 < argc) {
            snapshotCamera = std::atoi(value);
            snapshotFile = argv[i + 2];
            i += 2;
            // atoi gives 0 for text that is not a number, so this also catches "--snapshot door
            // file.png". The other camera and seconds options rely on the same.
            if (snapshotCamera <= 0)
                return BadUsage(progress, "--snapshot takes a camera number (1 or more) and a file");
        } else if (arg == "--verify" && value) {
            verifyFile = value;
            ++i;
        } else if (const int used = probe::ReadVerifyOption(arg, value, trustedKeys, &problem); used != 0) {
            if (used < 0)
                return BadUsage(progress, problem);
            keyOptions = true;
            // used is the number of arguments taken, the option included. The loop adds one
            // itself, so an option with a value (2) moves on by 1 here.
            i += used - 1;
        } else if (arg == "--password" && value) {
            password = value;
            havePassword = true;
            ++i;
        } else if (arg == "--password-file" && value) {
            if (!ReadPasswordFile(value, password)) {
                std::fprintf(stderr, "orlo-probe: cannot read the password file %s\n", value);
                return 2;
            }
            havePassword = true;
            ++i;
        } else if (arg == "--events" && value) {
            eventsSeconds = std::atoi(value);
            ++i;
            if (eventsSeconds <= 0)
                return BadUsage(progress, "--events takes a number of seconds (1 or more)");
        } else if (arg == "--ptz" && value && i + 2 < argc) {
            ptzCamera = std::atoi(value);
            ptzDirection = argv[i + 2];
            i += 2;
            // The direction is checked here, before any server is contacted, and SendPtz relies on
            // it.
            if (ptzCamera <= 0 || (ptzDirection != "up" && ptzDirection != "down" && ptzDirection != "left" &&
                                   ptzDirection != "right" && ptzDirection != "stop"))
                return BadUsage(progress, "--ptz takes a camera number and up, down, left, right or stop");
        } else if (arg == "--export" && value) {
            exporting.camera = std::atoi(value);
            ++i;
            if (exporting.camera <= 0)
                return BadUsage(progress, "--export takes a camera number (1 or more) and a file");
        } else if (const int used = probe::ReadExportOption(arg, value, exporting, &problem); used != 0) {
            if (used < 0)
                return BadUsage(progress, problem);
            // Checked against --export only after the loop, so these options may stand before it.
            exportOnlyOptions = true;
            i += used - 1;
        } else if (arg == "--archive" && value) {
            // The file follows, after --at when that is given.
            archiveCamera = std::atoi(value);
            ++i;
            if (archiveCamera <= 0)
                return BadUsage(progress, "--archive takes a camera number (1 or more) and a file");
        } else if (arg == "--at" && value) {
            archiveAt = avto::ParseEventTime(value);
            ++i;
            if (archiveAt == 0)
                return BadUsage(progress, "--at takes a time as DD.MM.YYYY HH:MM:SS");
        } else if (arg == "--speed" && value) {
            // Both numbers must be read: "5" alone gives one conversion and is refused. SendPtz
            // counts on the two being set together.
            if (std::sscanf(value, "%d,%d", &ptzHorizontal, &ptzVertical) != 2 || ptzHorizontal < 0 || ptzVertical < 0)
                return BadUsage(progress, "--speed takes two speeds H,V (0 or more)");
            ++i;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--module" && value) {
            kind = std::atoi(value);
            ++i;
        } else if (arg == "--timeout" && value) {
            timeoutSeconds = std::atoi(value);
            ++i;
        } else if (!arg.empty() && arg[0] != '-' && exporting.camera > 0 && exporting.file.empty()) {
            // The first plain argument after --export CAMERA is the clip file, not a server, so
            // the server has to be named before the option. Once the file is known, further plain
            // arguments are servers again.
            exporting.file = arg;
        } else if (!arg.empty() && arg[0] != '-' && archiveCamera > 0 && archiveFile.empty()) {
            // The same rule for --archive: its file is the first plain argument that follows,
            // whether or not --at stands between them.
            archiveFile = arg;
        } else if (!arg.empty() && arg[0] != '-') {
            Target target;
            if (!ParseTarget(arg, target))
                return BadUsage(progress, "'" + arg + "' is not a server as HOST or HOST:PORT");
            // Copies the password as it is at this point, so a later --password does not change a
            // server that already has one.
            target.password = password;
            target.hasPassword = havePassword;
            targets.push_back(target);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return BadUsage(progress, "unknown option '" + arg + "', or its value is missing");
        } else {
            // Reached by an empty argument or a single "-", which are neither option nor name.
            return BadUsage(progress, "unexpected argument '" + arg + "'");
        }
    }
    if (!verifyFile.empty()) {
        if (!targets.empty() || serverOptions)
            return BadUsage(progress, "--verify checks a file and takes no server or server option");
        return probe::VerifyEvidence(verifyFile, trustedKeys);
    }
    if (keyOptions)
        return BadUsage(progress, "--key and --keys go with --verify");
    if (targets.empty())
        return BadUsage(progress, "no server given");
    if (kind != 1 && kind != 2)
        return BadUsage(progress, "--module takes 1 or 2");
    if (timeoutSeconds <= 0)
        return BadUsage(progress, "--timeout takes a number of seconds (1 or more)");
    if (archiveCamera > 0 && archiveFile.empty())
        return BadUsage(progress, "--archive needs the file to write");
    // The environment is read only when no password option was given at all, so an empty password
    // given on purpose is not replaced.
    if (!havePassword) {
        if (const char* fromEnvironment = std::getenv(kPasswordVariable))
            password = fromEnvironment;
    }
    for (Target& t : targets)
        if (!t.hasPassword)
            t.password = password;
    if (exportOnlyOptions && exporting.camera <= 0)
        return BadUsage(progress, "--from, --to, --format, --data-dir, --station and --progress go with --export");
    if (exporting.camera > 0) {
        // Gets the number of servers and whether another action was asked for as well. An empty
        // text means the export can go ahead, and the first server is then the one used.
        problem = probe::ExportOptionsProblem(
            exporting, targets.size(), snapshotCamera > 0 || eventsSeconds > 0 || ptzCamera > 0 || archiveCamera > 0);
        if (!problem.empty())
            return BadUsage(progress, problem);
        exporting.host = targets.front().host;
        exporting.port = targets.front().port;
        exporting.password = targets.front().password;
        exporting.moduleKind = kind;
        exporting.timeoutSeconds = timeoutSeconds;
        return probe::RunExport(exporting);
    }
    platform::ConfigureDebugOutput();

    OrloLinker link(kind);
    if (!link.IsLibraryLoaded()) {
        std::fprintf(stderr, "orlo-probe: the client library (OrloDll.dll) was not found\n");
        return 1;
    }
    // Counts servers that failed, and also a refused PTZ command or an archive picture that could
    // not be saved.
    int failures = 0;
    std::vector<bool> resolved;
    for (const Target& t : targets) {
        resolved.push_back(Resolves(t.host));
        int count = 0;
        if (link.AddServer(t.host, 0, t.port, 1, t.password, &count, false) != 0)
            std::fprintf(stderr, "orlo-probe: %s:%d is listed twice or too many servers\n", t.host.c_str(), t.port);
    }
    // One deadline for both connecting and the wait for the logins below, so the two do not add up
    // to twice the time-out. The steady clock keeps it unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Connecting logs in to the servers that come up at once; a server that
    // answers slowly must not keep the probe past its deadline.
    auto connecting = std::async(std::launch::async, [&link] { link.ConnectServers(); });
    // ConnectServers runs on its own thread so that this one can watch the time and begin the
    // shutdown if it takes too long.
    if (connecting.wait_until(deadline) != std::future_status::ready)
        link.BeginShutdown();
    // The task uses the link by reference, so it must have ended before this thread goes on with
    // the link.
    connecting.wait();

    // Wait until every server is logged in or has failed for good.
    std::vector<ServerStateInfo> states;
    // Polls every 50 ms. The states are read before the time is checked, so there is one reading
    // even when connecting used up the whole time.
    for (;;) {
        link.GetServerStates(states);
        bool settled = true;
        for (const ServerStateInfo& s : states)
            if (s.state == kStateNotConnected || s.state == kStateConnecting)
                settled = false;
        if (settled || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The link refreshes statuses and alarms every second.
    if (std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // Nothing more is asked of the servers from here on (but the snapshot).
    if (snapshotCamera <= 0 && eventsSeconds <= 0 && ptzCamera <= 0 && archiveCamera <= 0)
        link.BeginShutdown();
    // Read again because the pause above may have changed them; the report should show the latest
    // states beside the camera statuses fetched next.
    link.GetServerStates(states);
    std::vector<CameraStatusInfo> statuses;
    link.GetCameraStatuses(statuses);

    for (std::size_t i = 0; i < states.size(); ++i) {
        const ServerStateInfo& s = states[i];
        std::printf("%s:%d: %s", s.host.c_str(), s.port, StateText(s.state));
        if (s.state == kStateConnected && s.cameraCount > 0)
            std::printf(", cameras %d..%d (%d)\n", s.firstCamera, s.lastCamera, s.cameraCount);
        else
            std::printf("\n");
        // Stays null for a server that is logged in and has cameras. The tests run from the most
        // specific cause to the most general, since the first match is the one reported.
        const char* reason = nullptr;
        if (i < resolved.size() && !resolved[i])
            reason = "host not found";
        else if (s.state == kStateRefused)
            reason = "connection refused";
        else if (s.loginUnanswered)
            reason = kLoginUnanswered;
        else if (s.stalled)
            reason = "the server does not answer (connected, then its exchanges timed out)";
        else if (s.state == kStateUnreachable || s.state == kStateNotConnected || s.state == kStateConnecting)
            reason = "timed out (the host does not answer)";
        else if (s.state != kStateConnected)
            reason = StateText(s.state);
        // Declared outside the if because reason may point into it until the message has been
        // printed.
        std::string loginFailure;
        if (!reason && s.cameraCount <= 0) {
            loginFailure = LoginFailure(link, static_cast<int>(i));
            reason = loginFailure.c_str();
        }
        if (reason) {
            std::fprintf(stderr, "orlo-probe: %s:%d: %s\n", s.host.c_str(), s.port, reason);
            ++failures;
            continue;
        }
        for (const CameraStatusInfo& c : statuses) {
            // The status list covers the cameras of all servers, so those of the others are
            // skipped by their handle.
            if (c.handle != s.handle)
                continue;
            std::string name;
            link.GetCameraName(c.camera, name);
            std::printf("  camera %4d  %-24s %s, %s%s%s%s\n", c.camera, Printable(name).c_str(),
                        c.present ? "present" : "absent", c.working ? "working" : "not working",
                        c.status.motion ? ", motion" : "", c.marked ? ", marked" : "",
                        c.detectorOn ? ", detector on" : "");
        }
    }
    // Redirected output is buffered while stderr is not. Flushing here puts the camera list ahead
    // of the messages from the actions below.
    std::fflush(stdout);
    if (ptzCamera > 0 && SendPtz(link, ptzCamera, ptzDirection, ptzHorizontal, ptzVertical) != 0)
        ++failures;
    if (eventsSeconds > 0)
        probe::WatchEvents(link, eventsSeconds);
    if (archiveCamera > 0 && SaveArchivePicture(link, archiveCamera, archiveAt, archiveFile) != 0)
        ++failures;
    if (snapshotCamera > 0)
        return TakeSnapshot(link, snapshotCamera, snapshotFile, timeoutSeconds);
    return failures == 0 ? 0 : 1;
}
