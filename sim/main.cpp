// orlo-sim: a simulated video server for tests, demos and trying things out.
//
//   orlo-sim [--address A] [--port P] [--first N] [--cameras N]
//            [--password P] [--names "name 1,name 2,..."]
//            [--plates S] [--alarms S] [--marks S] [--events S]
//            [--h264 N,N,...] [--mpeg4 N,N,...] [--protocol-items N]
//            [--archive-fault "MODE [DD.MM.YYYY HH:MM:SS]"]
//
// It prints the port it listens on, then takes commands on its standard
// input (kCommands below lists them, as does --help). "video" switches how a
// camera sends its pictures: JPEG, or blocks of H.264 or MPEG-4 Part 2, live
// and from the archive (--h264 and --mpeg4 choose that at the start).
// "stall" stops the live pictures of every camera for S seconds, or from "on"
// until "off", while the connections, statuses, events and the archive go on;
// "fault stall" instead stops answering anything. "archive-fault" (and
// --archive-fault) makes the archive answer badly from a recorded time on.
//
// The schedule options make it lively on its own: every S seconds (on
// average) a plate is recognised on a random camera, a motion alarm starts
// on one (it lasts 5 seconds), a camera is marked (for 5 seconds), or an
// event of another type is reported.

#include "sim/ArchiveFaults.h"
#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"
#include "sim/TextCodec.h"
#include "utils/OleTime.h"
#include "wire/OrloLimits.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The console commands, for --help and the "help" command.
constexpr const char* kCommands = "Commands (camera numbers are global and 1-based, as users see them):\n"
                                  "  motion N on|off   mark N on|off   working N on|off   present N on|off\n"
                                  "  detector N on|off   ptz N on|off  the camera's states and abilities\n"
                                  "  name N TEXT       renames a camera\n"
                                  "  plate N TEXT      reports a recognised licence plate\n"
                                  "  event TEXT        reports an event of any text\n"
                                  "  video N jpeg|h264|mpeg4  how the camera sends its pictures\n"
                                  "  stall S|on|off    live pictures stop for S seconds (on: until off, 0 ends it);\n"
                                  "                    connections, statuses, events and the archive go on\n"
                                  "  down | up         stops listening and drops the connections | listens again\n"
                                  "  fault F           misbehaves until \"fault none\": refuse (refuses connections),\n"
                                  "                    close (half a reply, then closes), stall (reads requests and\n"
                                  "                    never answers), magic | command (wrong reply headers), huge\n"
                                  "                    (lengths larger than any buffer), drip (one byte a second),\n"
                                  "                    flood (the events never run out), nan-range (the archive's\n"
                                  "                    range is NaN to +inf), nan-time (recorded pictures have a NaN\n"
                                  "                    time), ptz-magic | ptz-max (PTZ replies with a wrong magic |\n"
                                  "                    every header field at 2^31-1)\n"
                                  "  archive-fault MODE [DD.MM.YYYY HH:MM:SS]\n"
                                  "                    the archive answers badly from that recorded time on (UTC;\n"
                                  "                    default: the recording's beginning): order (now and then an\n"
                                  "                    earlier picture again), duplicate (a reply twice), garbage\n"
                                  "                    (a JPEG or a block that does not decode), stop (archive\n"
                                  "                    reads go unanswered); none ends it. \"Now and then\" is one\n"
                                  "                    picture in 10 of a reader's\n"
                                  "  status            prints the server and its cameras\n"
                                  "  help              prints these commands\n"
                                  "  quit              ends the server\n";

// Prints the options and then the console commands, so that --help covers both. The three %d in
// the text are filled in order by the arguments at its end: port, largest camera count, protocol
// items. A new %d has to keep to that order. The last value is read from a fresh ServerConfig, so
// the text follows the default set there.
void Usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: orlo-sim [--address A] [--port P] [--first N] [--cameras N] [--password P]\n"
                 "                [--names \"n1,n2,...\"] [--plates S] [--alarms S] [--marks S] [--events S]\n"
                 "                [--h264 N,N,...] [--mpeg4 N,N,...] [--protocol-items N]\n"
                 "                [--archive-fault \"MODE [DD.MM.YYYY HH:MM:SS]\"] [--archive-stamp on|off]\n"
                 "\n"
                 "A simulated video server. It prints the address it listens on, then takes\n"
                 "commands on its standard input.\n"
                 "\n"
                 "  --address A       the address to listen on (default 127.0.0.1)\n"
                 "  --port P          the port (default %d; 0 picks a free one)\n"
                 "  --first N         the index of its first camera (default 0: camera 1)\n"
                 "  --cameras N       how many cameras it has (1 to %d)\n"
                 "  --password P      the password it expects at login\n"
                 "  --names LIST      the cameras' names, separated by commas\n"
                 "  --plates S        recognises a licence plate every S seconds on average\n"
                 "  --alarms S        starts a 5-second motion alarm every S seconds on average\n"
                 "  --marks S         marks a camera for 5 seconds every S seconds on average\n"
                 "  --events S        reports another event every S seconds on average\n"
                 "  --h264 LIST       cameras (global numbers) that send H.264\n"
                 "  --mpeg4 LIST      cameras that send MPEG-4 Part 2; the others send JPEG\n"
                 "  --protocol-items N\n"
                 "                    how many of the newest events its protocol log keeps for\n"
                 "                    clients to read back (default %d)\n"
                 "  --archive-fault \"MODE [TIME]\"\n"
                 "                    the archive answers badly from the start, as the command\n"
                 "                    archive-fault MODE [TIME] does\n"
                 "  --archive-stamp on|off\n"
                 "                    whether recorded pictures carry their recording time (on,\n"
                 "                    the default); off: they repeat like the live ones and are\n"
                 "                    made once, as fast as an archive read from disk\n"
                 "  -h, --help        prints this text\n"
                 "\n",
                 orlo_limits::kDefaultPort, orlo_limits::kCamerasPerServer, sim::ServerConfig().protocolItems);
    std::fputs(kCommands, to);
}

// Tells a known option that lacks its value from an unknown one; main asks only when the option is
// the last argument. An option added to main but not to this list would be reported as unknown
// when its value is missing.
bool IsOption(const std::string& arg)
{
    for (const char* name :
         {"--address", "--port", "--first", "--cameras", "--password", "--names", "--plates", "--alarms", "--marks",
          "--events", "--h264", "--mpeg4", "--protocol-items", "--archive-fault", "--archive-stamp"})
        if (arg == name)
            return true;
    return false;
}

// A wrong command line: what was wrong, and where the help is.
int BadUsage(const std::string& what)
{
    std::fprintf(stderr, "orlo-sim: %s\nTry 'orlo-sim --help' for the options.\n", what.c_str());
    // The exit status for a wrong command line, returned so that main can pass it straight on.
    // Failing to listen gives 1 instead.
    return 2;
}

// Reads a decimal number that must fill the text to its end: "12" passes, "12x" does not. On
// failure out keeps its value. The limits are the same on both sides, so the lowest int is refused
// and number - 1 in the callers still fits an int.
bool ParseInt(const char* text, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || *end || value < -2147483647L || value > 2147483647L)
        return false;
    out = static_cast<int>(value);
    return true;
}

// The words must match exactly, lower case included. With any other word the switch keeps its
// value, and the caller prints its usage.
bool ParseSwitch(const std::string& word, bool& on)
{
    if (word == "on" || word == "1")
        on = true;
    else if (word == "off" || word == "0")
        on = false;
    else
        return false;
    return true;
}

// The fault command's words.
constexpr std::pair<const char*, sim::Fault> kFaults[] = {
    {"none", sim::Fault::None},
    {"refuse", sim::Fault::RefuseConnections},
    {"close", sim::Fault::CloseMidReply},
    {"stall", sim::Fault::Stall},
    {"magic", sim::Fault::WrongMagic},
    {"command", sim::Fault::WrongCommand},
    {"huge", sim::Fault::HugeLengths},
    {"drip", sim::Fault::Drip},
    {"flood", sim::Fault::EndlessEvents},
    {"nan-range", sim::Fault::ImpossibleArchiveRange},
    {"nan-time", sim::Fault::ImpossiblePictureTimes},
    {"ptz-magic", sim::Fault::PtzWrongMagic},
    {"ptz-max", sim::Fault::PtzSaturated},
};

// Fault::None comes back both for the word "none" and for an unknown word, so the caller has to
// look at ok to tell ending a fault from a typing error.
sim::Fault ParseFault(const std::string& word, bool& ok)
{
    for (const auto& [name, fault] : kFaults)
        if (word == name) {
            ok = true;
            return fault;
        }
    ok = false;
    return sim::Fault::None;
}

// "MODE [DD.MM.YYYY HH:MM:SS]" of the archive-fault command and option.
bool ParseArchiveFault(const std::string& text, sim::ArchiveFault& fault, double& from)
{
    // When the mode is good but the time is not, as in "stop 99.99.2024 10:00:00", fault has
    // already been set to Stop by the time false is returned. Callers may therefore use fault and
    // from only after true.
    std::istringstream in(text);
    std::string mode;
    if (!(in >> mode))
        return false;
    const std::pair<const char*, sim::ArchiveFault> kModes[] = {
        {"none", sim::ArchiveFault::None},
        {"order", sim::ArchiveFault::OutOfOrder},
        {"duplicate", sim::ArchiveFault::Duplicates},
        {"garbage", sim::ArchiveFault::Undecodable},
        {"stop", sim::ArchiveFault::Stop},
    };
    bool known = false;
    for (const auto& [name, value] : kModes)
        if (mode == name) {
            fault = value;
            known = true;
        }
    if (!known)
        return false;
    // Without a time the fault starts at 0, which in OLE dates is 30 December 1899, so it holds
    // from the recording's beginning.
    from = 0;
    std::string rest;
    // With nothing behind the mode getline fails and rest stays empty, which is the form without a
    // time.
    std::getline(in >> std::ws, rest);
    if (rest.empty())
        return true;
    utils::OleDateParts parts;
    // Catches whatever follows the seconds. A complete time fills six fields; "10:00:00x" fills
    // this one too, sscanf returns 7, and the text is refused. A space at the end has the same
    // effect.
    char end = 0;
    // The count is tested first, so the fields are looked at only once all six were read, and the
    // month is known to be 1 to 12 before DaysInMonth gets it. The tests for negative values are
    // needed because %d accepts a sign.
    if (std::sscanf(rest.c_str(), "%d.%d.%d %d:%d:%d%c", &parts.day, &parts.month, &parts.year, &parts.hour,
                    &parts.minute, &parts.second, &end) != 6 ||
        parts.month < 1 || parts.month > 12 || parts.day < 1 ||
        parts.day > utils::DaysInMonth(parts.year, parts.month) || parts.hour > 23 || parts.minute > 59 ||
        parts.second > 59 || parts.hour < 0 || parts.minute < 0 || parts.second < 0)
        return false;
    from = utils::PartsToOle(parts);
    return true;
}

// The way back from the modes of ParseArchiveFault, for the status command; the words have to stay
// the same in both. There is no default case, so a compiler can warn about an enumerator that is
// missing here.
const char* ArchiveFaultName(sim::ArchiveFault fault)
{
    switch (fault) {
    case sim::ArchiveFault::None: return "none";
    case sim::ArchiveFault::OutOfOrder: return "order";
    case sim::ArchiveFault::Duplicates: return "duplicate";
    case sim::ArchiveFault::Undecodable: return "garbage";
    case sim::ArchiveFault::Stop: return "stop";
    }
    return "none";
}

void PrintHelp()
{
    std::fputs(kCommands, stdout);
}

// Prints one line for the server and one per camera. Indices count from 0 inside and from 1 for
// users: with firstCamera 16 and 16 cameras the first line says 17..32. The port is asked of the
// server and not of the configuration, where it may be 0 for "pick a free one".
void PrintStatus(const sim::OrloSimServer& server)
{
    const sim::ServerConfig& c = server.Config();
    std::printf("%s on %s:%d, cameras %d..%d, %d connection(s)%s\n", server.IsUp() ? "up" : "down", c.address.c_str(),
                server.Port(), c.firstCamera + 1, c.firstCamera + c.cameraCount, server.OpenConnections(),
                server.LivePicturesStalled() ? ", live pictures stalled" : "");
    if (const sim::ArchiveFault fault = server.BadArchive().Fault(); fault != sim::ArchiveFault::None)
        std::printf("archive fault %s from %s\n", ArchiveFaultName(fault),
                    utils::FormatOleTime(server.BadArchive().From()).c_str());
    for (int i = 0; i < c.cameraCount; ++i) {
        const sim::CameraState s = server.Camera(i);
        // Names are stored in the servers' code page, as the name command and --names put them
        // there, so they are turned back into UTF-8 for the terminal.
        std::printf("  %3d %-24s%s%s%s%s%s\n", c.firstCamera + i + 1, sim::Cp1251ToUtf8(s.name).c_str(),
                    s.present ? " present" : " absent", s.working ? " working" : " not-working",
                    s.motion ? " motion" : "", s.marked ? " marked" : "", s.detectorOn ? " detector" : "");
    }
    std::fflush(stdout);
}

// Leaves codec as it was when the name is unknown, so a caller with an unset variable may read it
// only after true.
bool ParseCodec(const std::string& name, sim::VideoCodec& codec)
{
    if (name == "jpeg")
        codec = sim::VideoCodec::Jpeg;
    else if (name == "h264")
        codec = sim::VideoCodec::H264;
    else if (name == "mpeg4")
        codec = sim::VideoCodec::Mpeg4;
    else
        return false;
    return true;
}

// Reads the camera's whole stream configuration, changes one field and sets it again, so that
// other settings such as stampArchive survive. The index counts from 0 within this server.
void SetCodec(sim::OrloSimServer& server, int index, sim::VideoCodec codec)
{
    sim::StreamConfig stream = server.Streams().Config(index);
    stream.codec = codec;
    server.SetStream(index, stream);
}

// Runs one console command; false for "quit".
bool RunCommand(sim::OrloSimServer& server, const std::string& line)
{
    // The two lambdas below and the branches all read from this one stream, each taking its words
    // off the front, so they have to run in the order of the command's arguments. A blank line
    // does nothing and keeps the console going.
    std::istringstream in(line);
    std::string word;
    if (!(in >> word))
        return true;
    const sim::ServerConfig& c = server.Config();
    // Takes the next word as a global camera number and turns it into this server's index. With
    // firstCamera 16 and 16 cameras, 17 gives 0 and 32 gives 15, while 16 and 33 are refused.
    // After false, index is not set.
    auto camera = [&](int& index) {
        int number = 0;
        std::string text;
        if (!(in >> text) || !ParseInt(text.c_str(), number) || number - 1 < c.firstCamera ||
            number - 1 >= c.firstCamera + c.cameraCount) {
            std::printf("no such camera\n");
            return false;
        }
        index = number - 1 - c.firstCamera;
        return true;
    };
    // One body for the six on/off commands; the member pointer says which state to change. The
    // tests are chained with && so that index and on are used only after both have been set.
    auto flagCommand = [&](bool sim::CameraState::*field) {
        int index;
        std::string value;
        bool on;
        if (!camera(index) || !(in >> value) || !ParseSwitch(value, on)) {
            std::printf("usage: %s N on|off\n", word.c_str());
            return;
        }
        server.UpdateCamera(index, [&](sim::CameraState& s) { s.*field = on; });
    };
    // Only reports the wish to end: the console thread in main acts on the false.
    if (word == "quit" || word == "exit")
        return false;
    if (word == "motion")
        flagCommand(&sim::CameraState::motion);
    else if (word == "mark")
        flagCommand(&sim::CameraState::marked);
    else if (word == "working")
        flagCommand(&sim::CameraState::working);
    else if (word == "present")
        flagCommand(&sim::CameraState::present);
    else if (word == "detector")
        flagCommand(&sim::CameraState::detectorOn);
    else if (word == "ptz")
        flagCommand(&sim::CameraState::ptz);
    else if (word == "plate") {
        int index;
        std::string plate;
        // Takes the rest of the line, so a text may contain spaces. If only blanks are left,
        // getline fails and the usage is printed. QueuePlate gets the global index counted from 0,
        // not the number the user typed.
        if (camera(index) && std::getline(in >> std::ws, plate))
            server.QueuePlate(c.firstCamera + index, plate);
        else
            std::printf("usage: plate N TEXT\n");
    } else if (word == "event") {
        std::string text;
        if (std::getline(in >> std::ws, text))
            server.QueueEvent(sim::Utf8ToCp1251(text));
    } else if (word == "name") {
        int index;
        std::string name;
        if (camera(index) && std::getline(in >> std::ws, name))
            server.UpdateCamera(index, [&](sim::CameraState& s) { s.name = sim::Utf8ToCp1251(name); });
    } else if (word == "down")
        server.TakeDown();
    else if (word == "up") {
        if (!server.BringUp())
            std::printf("cannot listen on port %d\n", server.Port());
    } else if (word == "fault") {
        std::string name;
        bool ok = false;
        in >> name;
        // With no word after "fault" the name is empty, matches nothing, and the list of faults is
        // printed.
        const sim::Fault fault = ParseFault(name, ok);
        if (ok)
            server.SetFault(fault);
        else {
            std::printf("faults:");
            // Built from the table that ParseFault searches, so a new entry shows up here by
            // itself; the text in kCommands has to be changed by hand.
            for (const auto& named : kFaults)
                std::printf(" %s", named.first);
            std::printf("\n");
        }
    } else if (word == "video") {
        int index;
        std::string name;
        sim::VideoCodec codec;
        // The order matters: each step reads the next word, and codec has no value until
        // ParseCodec returns true.
        if (camera(index) && (in >> name) && ParseCodec(name, codec))
            SetCodec(server, index, codec);
        else
            std::printf("usage: video N jpeg|h264|mpeg4\n");
    } else if (word == "stall") {
        // A number is seconds (0 ends the stall), not a switch.
        std::string value;
        int seconds = 0;
        in >> value;
        // ParseInt takes an empty text as 0, so a bare "stall" is sorted out first and gets the
        // usage line. Negative numbers are refused too, because -1 is what "on" passes below.
        if (!value.empty() && ParseInt(value.c_str(), seconds) && seconds >= 0)
            server.StallLivePictures(std::chrono::seconds(seconds));
        else if (value == "on" || value == "off")
            server.StallLivePictures(std::chrono::milliseconds(value == "on" ? -1 : 0));
        else
            std::printf("usage: stall SECONDS|on|off\n");
    } else if (word == "archive-fault") {
        std::string rest;
        std::getline(in >> std::ws, rest);
        sim::ArchiveFault fault = sim::ArchiveFault::None;
        double from = 0;
        // Parsed into locals first, so a mistyped mode or time leaves the fault that is in force
        // as it was.
        if (ParseArchiveFault(rest, fault, from))
            server.BadArchive().Set(fault, from);
        else
            std::printf("usage: archive-fault none|order|duplicate|garbage|stop [DD.MM.YYYY HH:MM:SS]\n");
    } else if (word == "status")
        PrintStatus(server);
    else if (word == "help")
        PrintHelp();
    else
        std::printf("unknown command %s (help lists them)\n", word.c_str());
    // Output to a pipe is buffered in full, so without the flush a program driving the console
    // would wait for its answer.
    std::fflush(stdout);
    return true;
}

// Plate texts as they are written in the region: a letter, three digits, two
// letters and the region's digits.
std::string RandomPlate(std::mt19937& random)
{
    // Strings and not chars, as each of these Cyrillic letters takes two bytes in UTF-8.
    static const char* const kLetters[] = {"А", "В", "Е", "К", "М", "Н", "О", "Р", "С", "Т", "У", "Х"};
    auto letter = [&] { return std::string(kLetters[random() % 12]); };
    auto digit = [&] { return std::to_string(random() % 10); };
    // The region is 10 plus 0 to 189, so it runs from 10 to 199 and needs no leading zero.
    return letter() + digit() + digit() + digit() + letter() + letter() + std::to_string(10 + random() % 190);
}

// The pace of each kind of happening. main starts the scheduler thread only if Any() finds at
// least one that is on.
struct Schedule
{
    int plates = 0, alarms = 0, marks = 0, events = 0; // seconds between, 0: never
    bool Any() const { return plates > 0 || alarms > 0 || marks > 0 || events > 0; }
};

// Raises plates, alarms, marks and other events on random cameras, each at
// its own pace (somewhat irregular, so that they do not come together).
void RunSchedule(sim::OrloSimServer& server, const Schedule& schedule, const std::atomic<bool>& stop)
{
    std::mt19937 random(std::random_device{}());
    const sim::ServerConfig& c = server.Config();
    using Clock = std::chrono::steady_clock;
    // Draws the next moment between half and one and a half times the pace: for 10 seconds it is
    // 5000 ms plus 0 to 10000 ms, so 5 to 15 seconds and 10 on average.
    auto next = [&](int seconds) {
        return Clock::now() + std::chrono::milliseconds(seconds * 1000 / 2 + random() % (seconds * 1000 + 1));
    };
    // A kind that is off gets the present moment here, which has no effect, as its branch below
    // tests the seconds before the time.
    Clock::time_point plate = next(schedule.plates), alarm = next(schedule.alarms), mark = next(schedule.marks),
                      event = next(schedule.events);
    // When to clear the flags that this thread has set, by camera index. A state switched on from
    // the console has no entry here and stays on, unless an alarm or a mark of the schedule hits
    // the same camera and its end clears it.
    std::map<int, Clock::time_point> motionEnds, markEnds;
    while (!stop.load()) {
        // The step of the schedule, and also about the longest that main waits for this thread
        // when it joins it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Clock::time_point now = Clock::now();
        // One camera is drawn per step, so kinds that fall due in the same step hit the same one.
        // The lower limit of 1 keeps the remainder from dividing by zero.
        const int index = static_cast<int>(random() % static_cast<unsigned>(std::max(c.cameraCount, 1)));
        if (schedule.plates > 0 && now >= plate) {
            server.QueuePlate(c.firstCamera + index, RandomPlate(random));
            plate = next(schedule.plates);
        }
        if (schedule.alarms > 0 && now >= alarm) {
            server.UpdateCamera(index, [](sim::CameraState& s) { s.motion = true; });
            // If the camera already has an alarm running, its entry is overwritten, so the two
            // become one alarm that ends 5 seconds after the later start.
            motionEnds[index] = now + std::chrono::seconds(5);
            alarm = next(schedule.alarms);
        }
        if (schedule.marks > 0 && now >= mark) {
            server.UpdateCamera(index, [](sim::CameraState& s) { s.marked = true; });
            markEnds[index] = now + std::chrono::seconds(5);
            mark = next(schedule.marks);
        }
        if (schedule.events > 0 && now >= event) {
            server.QueueEvent("<W>1</W><C>" + std::to_string(c.firstCamera + index) + "</C><S>door opened</S>");
            event = next(schedule.events);
        }
        // Erasing makes the iterator invalid, so the loop goes on from the one that erase returns
        // and steps forward itself only when nothing was removed.
        for (auto it = motionEnds.begin(); it != motionEnds.end();)
            if (now >= it->second) {
                server.UpdateCamera(it->first, [](sim::CameraState& s) { s.motion = false; });
                it = motionEnds.erase(it);
            } else {
                ++it;
            }
        // The same for marks, kept in a map of their own because a camera can have an alarm and a
        // mark with different ends.
        for (auto it = markEnds.begin(); it != markEnds.end();)
            if (now >= it->second) {
                server.UpdateCamera(it->first, [](sim::CameraState& s) { s.marked = false; });
                it = markEnds.erase(it);
            } else {
                ++it;
            }
    }
}

} // namespace

// Reads the options, blocks the signals, sets up the server and starts it, then leaves the work to
// other threads and waits for a signal to stop. Returns 0 after a normal end, 1 if it cannot
// listen and 2 for a wrong command line.
int main(int argc, char** argv)
{
    sim::ServerConfig config;
    config.port = orlo_limits::kDefaultPort;
    std::string names;
    // Kept until all options are read, because --first and --cameras may come later and decide
    // which numbers are valid.
    std::vector<std::pair<int, sim::VideoCodec>> codecs; // global camera numbers
    Schedule schedule;
    sim::ArchiveFault archiveFault = sim::ArchiveFault::None;
    double archiveFaultFrom = 0;
    bool archiveStamp = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The next argument is taken as the value whatever it looks like. With none left ok is
        // false, so the branches that need a value are passed over and the chain ends in one of
        // the two BadUsage calls.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        }
        if (arg == "--address" && ok)
            config.address = value;
        else if (arg == "--port" && ok)
            ok = ParseInt(value, config.port) && config.port >= 0 && config.port < 65536;
        else if (arg == "--first" && ok)
            ok = ParseInt(value, config.firstCamera) && config.firstCamera >= 0 &&
                 config.firstCamera < orlo_limits::kCameraIndices;
        else if (arg == "--cameras" && ok)
            ok = ParseInt(value, config.cameraCount) && config.cameraCount > 0 &&
                 config.cameraCount <= orlo_limits::kCamerasPerServer;
        else if (arg == "--password" && ok)
            config.password = value;
        else if (arg == "--names" && ok)
            names = value;
        else if (arg == "--plates" && ok)
            ok = ParseInt(value, schedule.plates) && schedule.plates > 0;
        else if (arg == "--alarms" && ok)
            ok = ParseInt(value, schedule.alarms) && schedule.alarms > 0;
        else if (arg == "--marks" && ok)
            ok = ParseInt(value, schedule.marks) && schedule.marks > 0;
        else if (arg == "--events" && ok)
            ok = ParseInt(value, schedule.events) && schedule.events > 0;
        else if (arg == "--protocol-items" && ok)
            ok = ParseInt(value, config.protocolItems) && config.protocolItems > 0;
        else if (arg == "--archive-fault" && ok)
            ok = ParseArchiveFault(value, archiveFault, archiveFaultFrom);
        else if (arg == "--archive-stamp" && ok) {
            ok = std::string(value) == "on" || std::string(value) == "off";
            // Any word but "on" gives false here, which does no harm, as a word other than "off"
            // has already cleared ok and ends the program below.
            archiveStamp = std::string(value) == "on";
        } else if ((arg == "--h264" || arg == "--mpeg4") && ok) {
            std::istringstream list(value);
            std::string item;
            // "--h264 3,5" adds the pairs for cameras 3 and 5. A camera named twice gets the codec
            // given last, because the pairs are applied in this order.
            while (ok && std::getline(list, item, ',')) {
                int number = 0;
                ok = ParseInt(item.c_str(), number);
                codecs.emplace_back(number, arg == "--h264" ? sim::VideoCodec::H264 : sim::VideoCodec::Mpeg4);
            }
        } else if (value == nullptr && IsOption(arg)) {
            return BadUsage("option " + arg + " needs a value");
        } else {
            return BadUsage("unknown option '" + arg + "'");
        }
        // value cannot be null here: without one the chain has already returned.
        if (!ok)
            return BadUsage("option " + arg + ": '" + value + "' is not a valid value");
        // Steps over the value, so that the loop goes on with the next option.
        ++i;
    }
    // Each number was checked by itself above; only their sum shows whether the last camera still
    // has a valid index. It has to wait for the end of the loop, since the two options may come in
    // either order.
    if (config.firstCamera + config.cameraCount > orlo_limits::kCameraIndices) {
        return BadUsage("cameras beyond index 2047");
    }

    // Signals are taken by the main thread only, with sigwait.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // A new thread inherits the mask, so this has to come before the server is made and before the
    // threads below start. In a thread that did not block them, a signal would end the process at
    // once, without server.Stop().
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    sim::OrloSimServer server(config);
    std::istringstream nameList(names);
    std::string name;
    // Names go to the cameras by position, starting with the server's first. An empty place counts
    // too: "a,,c" gives the second camera an empty name.
    for (int i = 0; std::getline(nameList, name, ','); ++i)
        server.UpdateCamera(i, [&](sim::CameraState& s) { s.name = sim::Utf8ToCp1251(name); });
    for (const auto& [number, codec] : codecs) {
        // From a global number to this server's index: with --first 16, camera 17 becomes 0. A
        // number outside the range ends the program before it listens.
        const int index = number - 1 - config.firstCamera;
        if (index < 0 || index >= config.cameraCount) {
            std::fprintf(stderr, "orlo-sim: camera %d is not one of this server's\n", number);
            return 2;
        }
        SetCodec(server, index, codec);
    }
    if (!archiveStamp)
        for (int index = 0; index < config.cameraCount; ++index) {
            // Starts from the camera's present configuration, so a codec chosen just above is
            // kept.
            sim::StreamConfig stream = server.Streams().Config(index);
            stream.stampArchive = false;
            server.SetStream(index, stream);
        }
    // Set before Start, so that the first client already meets the fault.
    server.BadArchive().Set(archiveFault, archiveFaultFrom);
    if (!server.Start()) {
        std::fprintf(stderr, "orlo-sim: cannot listen on %s:%d\n", config.address.c_str(), config.port);
        return 1;
    }
    // Gives the port really in use, which with --port 0 is known only after Start. The flush lets
    // a program that started this one through a pipe read the line at once.
    std::printf("orlo-sim listening on %s:%d, cameras %d..%d\n", config.address.c_str(), server.Port(),
                config.firstCamera + 1, config.firstCamera + config.cameraCount);
    std::fflush(stdout);

    // Runs the commands beside the waiting main thread. The end of the input ends only this
    // thread, so the server keeps running when its input is empty or closed.
    std::thread console([&server] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!RunCommand(server, line)) {
                // "quit" takes the same way out as a signal from outside: the process sends itself
                // SIGTERM, and the sigwait below picks it up.
                kill(getpid(), SIGTERM);
                return;
            }
        }
    });
    // Detached because the thread may be blocked reading the input when the program ends, and a
    // join would wait for another line.
    console.detach();
    std::atomic<bool> stopSchedule{false};
    std::thread scheduler;
    // The schedule is copied into the thread, while server and stopSchedule are used by reference
    // and have to outlive it; the join below sees to that.
    if (schedule.Any())
        scheduler = std::thread([&server, schedule, &stopSchedule] { RunSchedule(server, schedule, stopSchedule); });

    int sig = 0;
    sigwait(&signals, &sig);
    // The scheduler is stopped and joined before the server, so that it does not raise events or
    // change cameras on a server that is shutting down. Without a schedule there is no thread,
    // hence the joinable test.
    stopSchedule.store(true);
    if (scheduler.joinable())
        scheduler.join();
    server.Stop();
    return 0;
}
