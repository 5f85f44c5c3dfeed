/*
 * Turns settings and map files into records and back by way of a TinyXML document tree. A read
 * passes from raw bytes through line-end cleanup and a nesting check to the parser, and then a
 * Fill function copies elements into a record the caller has already given its defaults. A write
 * builds the complete tree in memory, gathers whether the secrets could be protected, and only
 * then opens a file. Scalars missing from a file keep their values, whereas lists are cleared and
 * rebuilt once their section is read. No state is kept between calls.
 */
#include "SettingsManager.h"

#include "config/GeneralSettings.h"
#include "config/LayoutsXml.h"
#include "config/MapRecord.h"
#include "config/WindowZoomXml.h"
#include "config/XmlDepth.h"
#include "config/XmlValues.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

using namespace xml_values;

namespace {

constexpr const char* kSettingsComment = "OrloMap SettingsManager 0.2";

// The text as the XML library's own file loader hands it to the parser: up
// to the first NUL byte, with CR LF and a lone CR turned into LF.
std::string ParserInput(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            // Takes the LF of a CR LF pair together with its CR, so the pair yields one line
            // break: a CR LF b CR c comes out as a LF b LF c.
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += bytes[i];
        }
    }
    return text;
}

// Parses a document byte for byte (no UTF-8 decoding). A file nested deeper
// than kMaxElementDepth is refused before the library's recursive parser
// sees it.
bool ParseDocument(const std::string& bytes, TiXmlDocument& doc)
{
    // The depth check and the parser work on this same text, so what was measured is exactly what
    // gets parsed.
    const std::string text = ParserInput(bytes);
    if (NestsTooDeeply(text)) {
        qDebug().nospace().noquote() << "SettingsManager: elements nested deeper than " << kMaxElementDepth
                                     << " levels; the file is refused";
        return false;
    }
    // c_str() loses nothing, because ParserInput has already stopped at the first NUL. TinyXML
    // reports an empty text as an error too, so an empty file does not load.
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return !doc.Error();
}

bool ReadFileBytes(const QString& path, std::string& bytes)
{
    const QByteArray localPath = QFile::encodeName(path);
    // Closes the file on every way out; unique_ptr does not call fclose when fopen returned null.
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(localPath.constData(), "rb"), &std::fclose);
    if (!file)
        return false;
    char buffer[16384];
    std::size_t n;
    // Appends to bytes, so the caller hands in an empty string.
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart, so a
    // file read only in part counts as not read.
    return !std::ferror(file.get());
}

// Writes the trace line of every load.
bool TraceLoad(bool loaded)
{
    qDebug().nospace().noquote() << "SettingsManager::ReadSettings load result " << (loaded ? "true" : "false");
    return loaded;
}

bool LoadFile(const QString& path, TiXmlDocument& doc)
{
    std::string bytes;
    // A file that cannot be read skips the parser but is still traced. The trace covers reading
    // and parsing only: a missing root element or too many cameras is found later by the Fill
    // functions, after "true" has been logged.
    return TraceLoad(ReadFileBytes(path, bytes) && ParseDocument(bytes, doc));
}

bool LoadBytes(const std::string& bytes, TiXmlDocument& doc)
{
    return TraceLoad(ParseDocument(bytes, doc));
}

// Refuses a save that would lose a secret: the old file stays as it was.
bool RefuseUnprotectedSecret(const char* who)
{
    qDebug().nospace().noquote() << "SettingsManager::" << who
                                 << ": a password or key cannot be protected (no usable key); the file is not saved";
    return false;
}

// Writes the document through a temporary file that replaces the old one
// only once it is complete, so a failed save never truncates a file.
bool SaveDocument(const QString& path, const TiXmlDocument& doc, const char* who)
{
    TiXmlPrinter printer;
    // The printer collects the tree as text in memory, so the complete file content exists before
    // any file is opened.
    doc.Accept(&printer);
    std::string text = printer.Str();
    if (text.empty() || text.back() != '\n')
        text += '\n';
    QSaveFile file(path);
    // Opened without the Text flag, so the line ends go out as they stand in text on every
    // platform.
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const qint64 size = static_cast<qint64>(text.size());
        ok = file.write(text.data(), size) == size;
        // A short write counts as a failure. The comma expression gives up the temporary file and
        // yields false; otherwise the result is that of commit, which puts the new file in place.
        ok = ok ? file.commit() : (file.cancelWriting(), false);
    }
    if (!ok)
        qDebug().nospace().noquote() << "SettingsManager::" << who << " cannot save " << path << ": "
                                     << file.errorString();
    return ok;
}

// Calls f for every element of a list. Reading starts at the list's first
// child node: a list whose first node is not an element reads as empty.
template <typename F> void ForEachListElement(const TiXmlElement* list, F f)
{
    if (!list)
        return;
    const TiXmlNode* first = list->FirstChild();
    if (!first || !first->ToElement())
        return;
    // NextSiblingElement passes over comments and text between later elements, so only the first
    // node decides whether the list is read. Element names are not compared.
    for (const TiXmlElement* e = first->ToElement(); e; e = e->NextSiblingElement())
        f(e);
}

void ReadServerList(const TiXmlElement* list, std::vector<ServerRecord>& servers)
{
    // Cleared before ForEachListElement looks at list, so a null list, from a file without the
    // element, leaves no servers instead of the caller's earlier ones.
    servers.clear();
    ForEachListElement(list, [&](const TiXmlElement* e) {
        // A new record for each element: an attribute missing here takes the default of
        // ServerRecord, not the value of the server before it. Status is not read and stays 0.
        ServerRecord server;
        ReadText(e, "Address", server.Address);
        ReadSecret(e, "Username", server.Username);
        ReadInt(e, "Port", server.Port);
        ReadInt(e, "Traffic", server.Traffic);
        servers.push_back(server);
    });
}

// False when the password cannot be protected.
bool WriteServerAttributes(TiXmlElement* e, const ServerRecord& server)
{
    // Serves both the Servers list and the windows on screen, so these attribute names must match
    // the ones in ReadServerList and in ReadCommon.
    WriteText(e, "Address", server.Address);
    // The record keeps the password in Username, hence WriteSecret. Its result is held back so
    // that the remaining attributes are still written.
    const bool protectedPassword = WriteSecret(e, "Username", server.Username);
    WriteInt(e, "Port", server.Port);
    WriteInt(e, "Traffic", server.Traffic);
    return protectedPassword;
}

TiXmlElement* AddChild(TiXmlNode* parent, const char* name)
{
    // The parent takes ownership of the new element. Callers hold borrowed pointers that are valid
    // as long as the document lives and must not delete them.
    return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

// False when a password cannot be protected.
bool WriteServerList(TiXmlNode* parent, const std::vector<ServerRecord>& servers)
{
    TiXmlElement* list = AddChild(parent, "Servers");
    bool protectedPasswords = true;
    // The call stands to the left of &&, so later servers are still written after one has failed,
    // and a false result stays false.
    for (const ServerRecord& server : servers)
        protectedPasswords = WriteServerAttributes(AddChild(list, "Server"), server) && protectedPasswords;
    return protectedPasswords;
}

// Used in both directions: WriteMapFile writes these texts and ReadSource compares against them. A
// new source needs a case here and an entry in the loop of ReadSource. SourceNone and unknown
// values give an empty text.
const char* SourceText(int source)
{
    switch (source) {
    case SourceSvgFile: return "svgfile";
    case SourceImageFile: return "imagefile";
    case SourceZemlo5: return "zemlo5";
    default: return "";
    }
}

void ReadSource(const TiXmlElement* e, int& source)
{
    const char* text = e->Attribute("Source");
    if (!text)
        return;
    // The match is exact, case included. Empty or unknown text leaves source as it was, which is
    // SourceNone in a newly made record.
    const std::string value = text;
    for (int s : {SourceSvgFile, SourceImageFile, SourceZemlo5})
        if (value == SourceText(s))
            source = s;
}

// The counterpart of SourceText for coordinates: CoordNone gives an empty text, which
// ReadCoordType does not match, so a new record read from such a file stays at CoordNone.
const char* CoordTypeText(int type)
{
    switch (type) {
    case CoordPixels: return "pixels";
    case CoordGeo: return "geo";
    default: return "";
    }
}

void ReadCoordType(const TiXmlElement* e, int& type)
{
    const char* text = e->Attribute("CoordType");
    if (!text)
        return;
    const std::string value = text;
    for (int t : {CoordPixels, CoordGeo})
        if (value == CoordTypeText(t))
            type = t;
}

// A camera held to the values the camera dialog offers, so that a damaged or
// hostile file cannot make an icon enormous or a number meaningless.
MapCamera ReadCamera(const TiXmlElement* e)
{
    using namespace camera_limits;
    MapCamera camera;
    ReadText(e, "Info", camera.Info);
    ReadIntInRange(e, "OrloNumber", camera.OrloNumber, kNumberMin, kNumberMax);
    ReadRealInRange(e, "x", camera.x, -kPositionLimit, kPositionLimit);
    ReadRealInRange(e, "y", camera.y, -kPositionLimit, kPositionLimit);
    ReadUnsignedOrZero(e, "type", camera.type);
    // A type above the last known one is brought down to it: 7 becomes 1, the icon with a circle.
    camera.type = std::min(camera.type, kTypeMax);
    ReadInt(e, "angle", camera.angle);
    // Whole turns are taken off instead of cutting at the limit, so the icon keeps its direction:
    // 450 becomes 90.
    camera.angle = NormalizedAngle(camera.angle);
    ReadUnsignedOrZero(e, "color", camera.color);
    // Drops the top byte, which the 0x00RRGGBB form leaves at zero: 0xFF10CC10 becomes 0x10CC10.
    camera.color &= kColorMask;
    ReadRealInRange(e, "alpha", camera.alpha, kAlphaMin, kAlphaMax);
    ReadRealInRange(e, "scale", camera.scale, kScaleMin, kScaleMax);
    ReadFlag(e, "ShowOnNewAlarm", camera.ShowOnNewAlarm);
    ReadFlag(e, "ShowOnNewAutoPlate", camera.ShowOnNewAutoPlate);
    return camera;
}

void ReadCommon(const TiXmlElement* common, GeneralSettings& s)
{
    if (const TiXmlElement* e = common->FirstChildElement("ServersImport"))
        ReadInt(e, "Done", s.Done);
    if (const TiXmlElement* e = common->FirstChildElement("TopToolbar"))
        ReadInt(e, "Show", s.Show);
    if (const TiXmlElement* e = common->FirstChildElement("CameraStateIndication"))
        ReadInt(e, "Type", s.Type);
    if (const TiXmlElement* e = common->FirstChildElement("CameraList"))
        ReadInt(e, "Shown", s.CameraListShown);
    if (const TiXmlElement* e = common->FirstChildElement("DefaultVideoWindow")) {
        ReadInt(e, "Width", s.Width);
        ReadInt(e, "Height", s.Height);
        ReadInt(e, "EnableArchiveControls", s.EnableArchiveControls);
        ReadInt(e, "RemoveOnMapChange", s.RemoveOnMapChange);
    }
    if (const TiXmlElement* latest = common->FirstChildElement("LatestMap")) {
        ReadInt(latest, "LoadLatestMap", s.LoadLatestMap);
        ReadText(latest, "Name", s.Name);
        // Cleared only inside this branch: a file without LatestMap leaves the caller's windows in
        // place, unlike the Servers list, which is always rebuilt.
        s.WindowsOnScreen.clear();
        ForEachListElement(latest->FirstChildElement("WindowsOnScreen"), [&](const TiXmlElement* e) {
            WindowOnScreen window;
            ReadInt(e, "Camera", window.Camera);
            ReadText(e, "Address", window.Server.Address);
            // Opens what WriteServerAttributes stored with WriteSecret; the two must stay a pair.
            ReadSecret(e, "Username", window.Server.Username);
            ReadInt(e, "Port", window.Server.Port);
            ReadInt(e, "Traffic", window.Server.Traffic);
            s.WindowsOnScreen.push_back(window);
        });
    }
}

void ReadJournal(const TiXmlElement* common, JournalSettings& j)
{
    if (const TiXmlElement* e = common->FirstChildElement("Journal")) {
        std::string store;
        ReadText(e, "Store", store);
        // The text is read into a local first, so that a missing or unknown store name keeps the
        // caller's choice. Only these two exact spellings are taken over.
        if (store == "sqlite" || store == "postgresql")
            j.Store = store;
        ReadText(e, "Host", j.Host);
        ReadIntInRange(e, "Port", j.Port, 1, 65535);
        ReadText(e, "Database", j.Database);
        ReadText(e, "User", j.User);
        ReadSecret(e, "Password", j.Password);
        ReadText(e, "Station", j.Station);
        ReadIntInRange(e, "RetentionDays", j.RetentionDays, 1, 36500);
    }
    if (const TiXmlElement* list = common->FirstChildElement("PlateWatchList")) {
        ReadFlag(list, "Sound", j.WatchSound);
        j.WatchList.clear();
        ForEachListElement(list, [&](const TiXmlElement* e) {
            WatchedPlate plate;
            ReadText(e, "Number", plate.Plate);
            ReadText(e, "Note", plate.Note);
            // An entry without a number is dropped, even when it carries a note.
            if (!plate.Plate.empty())
                j.WatchList.push_back(plate);
        });
    }
}

// False when the password cannot be protected.
bool WriteJournal(TiXmlElement* common, const JournalSettings& j)
{
    TiXmlElement* e = AddChild(common, "Journal");
    WriteText(e, "Store", j.Store);
    WriteText(e, "Host", j.Host);
    WriteInt(e, "Port", j.Port);
    WriteText(e, "Database", j.Database);
    WriteText(e, "User", j.User);
    const bool protectedPassword = WriteSecret(e, "Password", j.Password);
    WriteText(e, "Station", j.Station);
    WriteInt(e, "RetentionDays", j.RetentionDays);
    // Written even when no plate is watched. The element's presence makes ReadJournal clear its
    // list, so a watch list the user emptied stays empty after the next read.
    TiXmlElement* list = AddChild(common, "PlateWatchList");
    WriteInt(list, "Sound", j.WatchSound);
    for (const WatchedPlate& plate : j.WatchList) {
        TiXmlElement* p = AddChild(list, "Plate");
        WriteText(p, "Number", plate.Plate);
        WriteText(p, "Note", plate.Note);
    }
    return protectedPassword;
}

bool FillSettings(const TiXmlDocument& doc, GeneralSettings& settings)
{
    const TiXmlElement* root = doc.RootElement();
    // Only a missing root element makes this fail. Absent sections are no error, since their
    // fields keep what the caller set.
    if (!root)
        return false;

    if (const TiXmlElement* common = root->FirstChildElement("Common")) {
        ReadCommon(common, settings);
        ReadJournal(common, settings.Journal);
        if (const TiXmlElement* e = common->FirstChildElement("Evidence"))
            ReadText(e, "Folder", settings.Evidence.Folder);
        layouts_xml::ReadLayouts(common, settings.Layouts);
    }

    // Servers and CameraWindowSettings stand beside Common, not in it, and both lists end up empty
    // when the file lacks their elements.
    ReadServerList(root->FirstChildElement("Servers"), settings.Servers);

    settings.CameraWindowSettings.clear();
    ForEachListElement(root->FirstChildElement("CameraWindowSettings"), [&](const TiXmlElement* e) {
        CameraWindowSettings w;
        ReadInt(e, "Camera", w.Camera);
        ReadInt(e, "X", w.X);
        ReadInt(e, "Y", w.Y);
        ReadInt(e, "Width", w.Width);
        ReadInt(e, "Height", w.Height);
        ReadInt(e, "Rotate", w.Rotate);
        ReadInt(e, "MirrorH", w.MirrorH);
        ReadInt(e, "MirrorV", w.MirrorV);
        // The zoom shares this element with the window's other values. As w is new for each
        // element, one without zoom attributes does not inherit the zoom of the window before it.
        window_zoom_xml::Read(e, w);
        settings.CameraWindowSettings.push_back(w);
    });
    return true;
}

// Walks the list just as the later reading does, so the count equals the number of cameras FillMap
// would store.
int CountListElements(const TiXmlElement* list)
{
    int count = 0;
    ForEachListElement(list, [&count](const TiXmlElement*) { ++count; });
    return count;
}

bool FillMap(const TiXmlDocument& doc, MapRecord* map, MapFileDamage* damage)
{
    const TiXmlElement* root = doc.RootElement();
    if (!root)
        return false;
    // More cameras than numbers: no map the program writes, so the file is
    // damaged; it is refused before anything of it is taken.
    const int cameras = CountListElements(root->FirstChildElement("Cameras"));
    // The limit is 9999 - 0 + 1 = 10000: a list of 10000 cameras is read and one of 10001 is
    // refused. Elements are counted, so two with the same number count as two.
    if (cameras > camera_limits::kCamerasMax) {
        qDebug().nospace() << "SettingsManager: a map file lists " << cameras << " cameras, more than "
                           << camera_limits::kCamerasMax << "; the file is refused as damaged";
        if (damage)
            damage->cameras = cameras;
        return false;
    }

    // Nothing fails from here on, so the record is changed exactly when the result is true. A new
    // check that can refuse the file belongs above this line.
    ReadInt(root, "Version", map->Version);

    if (const TiXmlElement* m = root->FirstChildElement("Map")) {
        ReadSource(m, map->Source);
        ReadCoordType(m, map->CoordType);
        if (const TiXmlElement* e = m->FirstChildElement("GeoCoordinates")) {
            ReadReal(e, "lat1", map->lat1);
            ReadReal(e, "lon1", map->lon1);
            ReadReal(e, "lat2", map->lat2);
            ReadReal(e, "lon2", map->lon2);
        }
        if (const TiXmlElement* e = m->FirstChildElement("File"))
            ReadText(e, "Path", map->Path);
        // WriteMapFile writes this element for SourceZemlo5 alone. For other maps server, key and
        // port keep the caller's values; in a new record the key is DefaultMapServerKey().
        if (const TiXmlElement* e = m->FirstChildElement("Zemlo5")) {
            ReadText(e, "Server", map->Server);
            ReadSecret(e, "Key", map->Key);
            ReadInt(e, "Port", map->Port);
        }
        if (const TiXmlElement* e = m->FirstChildElement("CamerasSettings"))
            ReadInt(e, "ShowAlarmsDM", map->ShowAlarmsDM);

        // Older map files name their image in a Path attribute of Map.
        const char* source = m->Attribute("Source");
        // Tried only when File gave no path and Source is missing or empty, so a stated source is
        // not overridden.
        if (map->Path.empty() && (!source || !source[0])) {
            ReadText(m, "Path", map->Path);
            // An empty Source is also what a map with SourceNone is saved with. Such a map has no
            // Path attribute, so a new record stays at SourceNone, while a Map with Path
            // "town.png" becomes an image map in pixels.
            if (!map->Path.empty()) {
                map->CoordType = CoordPixels;
                map->Source = SourceImageFile;
            }
        }
    }

    if (const TiXmlElement* scene = root->FirstChildElement("Scene"))
        ReadText(scene, "Name", map->Name);

    ReadServerList(root->FirstChildElement("Servers"), map->Servers);

    map->Cameras.clear();
    ForEachListElement(root->FirstChildElement("Cameras"),
                       [&](const TiXmlElement* e) { map->Cameras.push_back(ReadCamera(e)); });
    return true;
}

} // namespace

bool SettingsManager::ReadSettings(const QString& path, GeneralSettings& settings)
{
    if (path.isEmpty())
        return false;
    TiXmlDocument doc;
    // Filling starts only after a successful load, so an unreadable or malformed file leaves
    // settings untouched.
    return LoadFile(path, doc) && FillSettings(doc, settings);
}

bool SettingsManager::ReadSettingsFromBytes(const std::string& bytes, GeneralSettings& settings)
{
    TiXmlDocument doc;
    return LoadBytes(bytes, doc) && FillSettings(doc, settings);
}

bool SettingsManager::WriteSettings(const QString& path, const GeneralSettings& s)
{
    if (path.isEmpty())
        return false;

    bool protectedSecrets = true;
    TiXmlDocument doc;
    // TinyXML leaves an empty encoding and standalone out of the printed declaration, so the file
    // names no encoding; its texts are read back byte for byte.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = AddChild(&doc, "GeneralSettings");
    // A comment can stand here because the readers find the root's sections by name. As the first
    // node inside a list it would make ForEachListElement see an empty list.
    root->LinkEndChild(new TiXmlComment(kSettingsComment));

    TiXmlElement* common = AddChild(root, "Common");
    WriteInt(AddChild(common, "ServersImport"), "Done", s.Done);
    WriteInt(AddChild(common, "TopToolbar"), "Show", s.Show);
    WriteInt(AddChild(common, "CameraStateIndication"), "Type", s.Type);
    WriteInt(AddChild(common, "CameraList"), "Shown", s.CameraListShown);
    TiXmlElement* video = AddChild(common, "DefaultVideoWindow");
    WriteInt(video, "Width", s.Width);
    WriteInt(video, "Height", s.Height);
    WriteInt(video, "EnableArchiveControls", s.EnableArchiveControls);
    WriteInt(video, "RemoveOnMapChange", s.RemoveOnMapChange);
    TiXmlElement* latest = AddChild(common, "LatestMap");
    WriteInt(latest, "LoadLatestMap", s.LoadLatestMap);
    // The windows are saved only along with a map name. LatestMap itself is always written, so
    // without a name the next read clears the windows.
    if (!s.Name.empty()) {
        WriteText(latest, "Name", s.Name);
        TiXmlElement* windows = AddChild(latest, "WindowsOnScreen");
        for (const WindowOnScreen& w : s.WindowsOnScreen) {
            TiXmlElement* e = AddChild(windows, "Window");
            WriteInt(e, "Camera", w.Camera);
            protectedSecrets = WriteServerAttributes(e, w.Server) && protectedSecrets;
        }
    }

    // ReadCommon and ReadJournal look their elements up by name, so they do not depend on the
    // order in which Common is filled here.
    protectedSecrets = WriteJournal(common, s.Journal) && protectedSecrets;
    WriteText(AddChild(common, "Evidence"), "Folder", s.Evidence.Folder);
    layouts_xml::WriteLayouts(common, s.Layouts);

    protectedSecrets = WriteServerList(root, s.Servers) && protectedSecrets;

    TiXmlElement* windowSettings = AddChild(root, "CameraWindowSettings");
    for (const CameraWindowSettings& w : s.CameraWindowSettings) {
        TiXmlElement* e = AddChild(windowSettings, "CameraWindow");
        WriteInt(e, "Camera", w.Camera);
        WriteInt(e, "X", w.X);
        WriteInt(e, "Y", w.Y);
        WriteInt(e, "Width", w.Width);
        WriteInt(e, "Height", w.Height);
        WriteInt(e, "Rotate", w.Rotate);
        WriteInt(e, "MirrorH", w.MirrorH);
        WriteInt(e, "MirrorV", w.MirrorV);
        window_zoom_xml::Write(e, w);
    }
    // Decided after the tree is complete and before any file is opened: one unprotected password
    // among the windows, the journal or the servers stops the whole save.
    if (!protectedSecrets)
        return RefuseUnprotectedSecret("WriteSettings");
    return SaveDocument(path, doc, "WriteSettings");
}

bool SettingsManager::ReadMapFile(const QString& path, MapRecord* map, MapFileDamage* damage)
{
    // Reset before the first return, so a count left from an earlier call is not taken for this
    // one. A false result with cameras still 0 means a cause other than too many cameras.
    if (damage)
        *damage = MapFileDamage();
    if (!map || path.isEmpty())
        return false;
    TiXmlDocument doc;
    return LoadFile(path, doc) && FillMap(doc, map, damage);
}

bool SettingsManager::ReadMapFromBytes(const std::string& bytes, MapRecord* map, MapFileDamage* damage)
{
    if (damage)
        *damage = MapFileDamage();
    if (!map)
        return false;
    TiXmlDocument doc;
    return LoadBytes(bytes, doc) && FillMap(doc, map, damage);
}

bool SettingsManager::WriteMapFile(const QString& path, const MapRecord* map)
{
    if (!map || path.isEmpty())
        return false;

    bool protectedSecrets = true;
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = AddChild(&doc, "OrloMap");
    WriteInt(root, "Version", map->Version);

    TiXmlElement* m = AddChild(root, "Map");
    WriteText(m, "Source", SourceText(map->Source));
    WriteText(m, "CoordType", CoordTypeText(map->CoordType));
    TiXmlElement* geo = AddChild(m, "GeoCoordinates");
    WriteReal(geo, "lat1", map->lat1);
    WriteReal(geo, "lon1", map->lon1);
    WriteReal(geo, "lat2", map->lat2);
    WriteReal(geo, "lon2", map->lon2);
    // Only the fields of the current source are written: a Zemlo5 map saves no image path, and an
    // image map saves no server or key, so its key cannot stop the save.
    if (map->Source == SourceSvgFile || map->Source == SourceImageFile)
        WriteText(AddChild(m, "File"), "Path", map->Path);
    if (map->Source == SourceZemlo5) {
        TiXmlElement* z = AddChild(m, "Zemlo5");
        WriteText(z, "Server", map->Server);
        protectedSecrets = WriteSecret(z, "Key", map->Key) && protectedSecrets;
        WriteInt(z, "Port", map->Port);
    }
    WriteInt(AddChild(m, "CamerasSettings"), "ShowAlarmsDM", map->ShowAlarmsDM);

    WriteText(AddChild(root, "Scene"), "Name", map->Name);
    protectedSecrets = WriteServerList(root, map->Servers) && protectedSecrets;

    TiXmlElement* cameras = AddChild(root, "Cameras");
    for (const MapCamera& c : map->Cameras) {
        TiXmlElement* e = AddChild(cameras, "Camera");
        // The limits of camera_limits are applied in ReadCamera, not here; the attribute names
        // must match the ones read there.
        WriteInt(e, "OrloNumber", c.OrloNumber);
        WriteText(e, "Info", c.Info);
        WriteTruncated(e, "x", c.x);
        WriteTruncated(e, "y", c.y);
        WriteUnsigned(e, "type", c.type);
        WriteInt(e, "angle", c.angle);
        WriteUnsigned(e, "color", c.color);
        WriteReal(e, "alpha", c.alpha);
        WriteReal(e, "scale", c.scale);
        WriteInt(e, "ShowOnNewAlarm", c.ShowOnNewAlarm);
        WriteInt(e, "ShowOnNewAutoPlate", c.ShowOnNewAutoPlate);
    }
    // Covers the map key and the server passwords together; the finished tree is simply dropped
    // when one of them failed.
    if (!protectedSecrets)
        return RefuseUnprotectedSecret("WriteMapFile");
    return SaveDocument(path, doc, "WriteMapFile");
}
