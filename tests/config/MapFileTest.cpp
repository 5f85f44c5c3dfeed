/*
 * Checks that a map record survives the trip through its XML file, and that reading brings odd or
 * extreme values into fixed ranges. The round-trip tests take a record from EveryFieldSet or build
 * one by hand, pass it through WriteAndRead, then compare the result field by field or search the
 * written text. Other tests read prepared files through ConfigData, or hold an UnavailableKey
 * object to see what reading and saving do when the protection key cannot be used. The last two
 * tests call the angle and integer conversions directly, without a file.
 */
#include "ConfigTestSupport.h"

#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "config/XmlValues.h"
#include "platform/DataProtection.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Sets only the number and position; colour, opacity, scale and the rest stay at the MapCamera
// defaults, so a test that uses this camera also covers how defaults are stored.
MapCamera Camera(int number, double x, double y)
{
    MapCamera c;
    c.OrloNumber = number;
    c.x = x;
    c.y = y;
    return c;
}

// The values are chosen to come back unchanged: camera positions are whole numbers because
// fractions are lost on writing, coordinates have at most six significant digits, and the camera's
// opacity, scale and angle lie inside the ranges that reading enforces. A new value outside those
// limits would make ExpectSame fail although nothing is wrong with the file code.
MapRecord EveryFieldSet()
{
    MapRecord m;
    m.Name = "\xd0\xad\xd1\x82\xd0\xb0\xd0\xb6 2"; // "Этаж 2"
    m.CoordType = CoordGeo;
    m.lon1 = 37.6173;
    m.lat1 = 55.7558;
    m.lon2 = 37.62;
    m.lat2 = 55.76;
    m.Source = SourceZemlo5;
    // With SourceZemlo5 this path is not written, so it comes back empty after a round trip.
    // ExpectSame leaves Path out for that reason.
    m.Path = "kept-in-memory.png";
    m.Server = "maps.local";
    m.Key = "Ab12Cd34Ef56Gh7";
    m.Port = 5599;
    m.ShowAlarmsDM = 1;
    ServerRecord server;
    server.Address = "10.0.0.7";
    server.Username = "map-pass";
    server.Port = 5003;
    server.Traffic = 250000;
    m.Servers = {server};
    MapCamera a = Camera(1, 120, 45);
    a.type = 1;
    a.angle = -90;
    a.color = 0xFF8000;
    a.alpha = 0.5f;
    a.scale = 0.8f;
    // The ampersand, angle bracket and quotes must be escaped in an XML attribute, so this text
    // also tests the escaping in both directions.
    a.Info = "\xd0\x92\xd1\x85\xd0\xbe\xd0\xb4 & <\"gate\">";
    a.ShowOnNewAlarm = 1;
    a.ShowOnNewAutoPlate = 1;
    m.Cameras = {a, Camera(2048, 0, 0)};
    m.Version = 3;
    return m;
}

// Compares field by field so that a failure names the field. The ASSERT on each list size guards
// the indexing of b below it; when it fails it leaves only this function, and the calling test
// runs on.
void ExpectSame(const MapRecord& a, const MapRecord& b)
{
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.CoordType, b.CoordType);
    EXPECT_DOUBLE_EQ(a.lon1, b.lon1);
    EXPECT_DOUBLE_EQ(a.lat1, b.lat1);
    EXPECT_DOUBLE_EQ(a.lon2, b.lon2);
    EXPECT_DOUBLE_EQ(a.lat2, b.lat2);
    EXPECT_EQ(a.Source, b.Source);
    EXPECT_EQ(a.Server, b.Server);
    EXPECT_EQ(a.Key, b.Key);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.ShowAlarmsDM, b.ShowAlarmsDM);
    EXPECT_EQ(a.Version, b.Version);
    ASSERT_EQ(a.Servers.size(), b.Servers.size());
    for (std::size_t i = 0; i < a.Servers.size(); ++i) {
        EXPECT_EQ(a.Servers[i].Address, b.Servers[i].Address);
        EXPECT_EQ(a.Servers[i].Username, b.Servers[i].Username);
        EXPECT_EQ(a.Servers[i].Port, b.Servers[i].Port);
        EXPECT_EQ(a.Servers[i].Traffic, b.Servers[i].Traffic);
    }
    ASSERT_EQ(a.Cameras.size(), b.Cameras.size());
    for (std::size_t i = 0; i < a.Cameras.size(); ++i) {
        const MapCamera& x = a.Cameras[i];
        const MapCamera& y = b.Cameras[i];
        EXPECT_EQ(x.OrloNumber, y.OrloNumber);
        EXPECT_DOUBLE_EQ(x.x, y.x);
        EXPECT_DOUBLE_EQ(x.y, y.y);
        EXPECT_EQ(x.type, y.type);
        EXPECT_EQ(x.angle, y.angle);
        EXPECT_EQ(x.color, y.color);
        EXPECT_FLOAT_EQ(x.alpha, y.alpha);
        EXPECT_FLOAT_EQ(x.scale, y.scale);
        EXPECT_EQ(x.Info, y.Info);
        EXPECT_EQ(x.ShowOnNewAlarm, y.ShowOnNewAlarm);
        EXPECT_EQ(x.ShowOnNewAutoPlate, y.ShowOnNewAutoPlate);
    }
}

// Writes the record and reads it into a fresh one, so a field missing from the file shows up as
// its default. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value. The folder is local, so a caller that wants to examine the written text must ask for it
// through the file argument.
MapRecord WriteAndRead(const MapRecord& written, std::string* file = nullptr)
{
    TempFolder dir;
    MapRecord read;
    EXPECT_TRUE(SettingsManager::WriteMapFile(dir.File("map.xml"), &written));
    EXPECT_TRUE(SettingsManager::ReadMapFile(dir.File("map.xml"), &read));
    if (file)
        *file = ReadFile(dir.File("map.xml"));
    return read;
}

} // namespace

TEST(MapFile, NewRecordDefaults)
{
    const MapRecord m;
    EXPECT_EQ(m.Key, "Wq2Tn8vLr4Kz6Hs");
    EXPECT_EQ(m.Key.size(), 15u);
    EXPECT_EQ(m.Server, "localhost");
    EXPECT_EQ(m.Port, 5588);
    EXPECT_EQ(m.Version, 1);
    // These camera defaults are also what reading gives for missing attributes;
    // CameraAttributesThatDoNotConvert expects the same colour and scale.
    const MapCamera c;
    EXPECT_EQ(c.color, 0x10CC10u);
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
    EXPECT_FLOAT_EQ(c.scale, 0.3f);
}

TEST(MapFile, EveryFieldRoundTripsAndSecretsAreProtected)
{
    std::string file;
    const MapRecord read = WriteAndRead(EveryFieldSet(), &file);
    ExpectSame(read, EveryFieldSet());
    // The image path is written only for image and SVG maps.
    EXPECT_EQ(read.Path, "");
    // Neither secret may appear in clear anywhere in the file, not just in the attribute that
    // holds it.
    EXPECT_EQ(file.find("Ab12Cd34Ef56Gh7"), std::string::npos);
    EXPECT_EQ(file.find("map-pass"), std::string::npos);
    EXPECT_NE(file.find(std::string("Key=\"") + platform::DataProtection::kProtectedPrefix), std::string::npos);
}

TEST(MapFile, LayoutMatchesTheFileFormat)
{
    MapRecord m = EveryFieldSet();
    // An image map stores its path and no map server key. Together with the cleared password
    // below, this leaves no protected text in the file, so the output can be compared byte for
    // byte with the fixture.
    m.Source = SourceImageFile;
    m.CoordType = CoordPixels;
    m.Path = "plan.png";
    m.Servers[0].Username.clear();
    m.Cameras[0].x = 10.9;
    m.Cameras[0].y = -3.7;
    m.lat1 = 55.755826;
    std::string file;
    WriteAndRead(m, &file);
    EXPECT_EQ(file, ReadFile(ConfigData("map-every-field.xml")));
}

TEST(MapFile, CoordinatesLoseFractionsAndRealsKeepSixDigits)
{
    MapRecord m;
    // Positions are cut towards zero, not rounded or floored: 10.9 becomes 10 and -3.7 becomes -3,
    // where rounding would give 11 and -4.
    MapCamera c = Camera(5, 10.9, -3.7);
    c.alpha = 0.323456789f;
    // These values test two limits in turn: 1e12 is written as 2147483647, the largest 32-bit
    // integer, and reading then lowers that to 1000000.
    m.Cameras = {c, Camera(6, 1e12, -1e12)};
    m.lat1 = 55.755826;
    std::string file;
    const MapRecord read = WriteAndRead(m, &file);
    ASSERT_EQ(read.Cameras.size(), 2u);
    EXPECT_EQ(read.Cameras[0].x, 10);
    EXPECT_EQ(read.Cameras[0].y, -3);
    EXPECT_FLOAT_EQ(read.Cameras[0].alpha, 0.323457f);
    EXPECT_DOUBLE_EQ(read.lat1, 55.7558);
    EXPECT_NE(file.find("lat1=\"55.7558\""), std::string::npos);
    // Far outside the 32-bit range the position is written at its ends, and
    // read back held to the largest position a map can have.
    EXPECT_NE(file.find("x=\"2147483647\" y=\"-2147483648\""), std::string::npos);
    EXPECT_EQ(read.Cameras[1].x, 1000000);
    EXPECT_EQ(read.Cameras[1].y, -1000000);
}

TEST(MapFile, SourceAndCoordTypeTextsBothWays)
{
    // The two texts are the attribute values expected in the file; file and zemlo tell whether a
    // File or a Zemlo5 child element must be there. The case with 7 and 9 stands for numbers that
    // have no text: both attributes are written empty.
    struct Case
    {
        int source, coord;
        const char* sourceText;
        const char* coordText;
        bool file, zemlo;
    };
    for (const Case c :
         {Case{SourceNone, CoordNone, "", "", false, false},
          Case{SourceSvgFile, CoordPixels, "svgfile", "pixels", true, false},
          Case{SourceImageFile, CoordGeo, "imagefile", "geo", true, false},
          Case{SourceZemlo5, CoordGeo, "zemlo5", "geo", false, true}, Case{7, 9, "", "", false, false}}) {
        MapRecord m;
        m.Source = c.source;
        m.CoordType = c.coord;
        std::string file;
        const MapRecord read = WriteAndRead(m, &file);
        const std::string attrs =
            std::string("<Map Source=\"") + c.sourceText + "\" CoordType=\"" + c.coordText + "\">";
        EXPECT_NE(file.find(attrs), std::string::npos) << file;
        EXPECT_EQ(file.find("<File ") != std::string::npos, c.file) << c.source;
        EXPECT_EQ(file.find("<Zemlo5 ") != std::string::npos, c.zemlo) << c.source;
        // Texts that name nothing leave the fields as the reader prepared them.
        const bool known = c.source >= 0 && c.source <= 3;
        EXPECT_EQ(read.Source, known ? c.source : SourceNone);
        EXPECT_EQ(read.CoordType, known ? c.coord : CoordNone);
    }
}

TEST(MapFile, ReadingCases)
{
    struct Case
    {
        const char* file;
        int source, coord;
        const char* path;
    };
    // Every file is read into a record prepared with Source 1 and CoordType 2.
    for (const Case c : {
             Case{"map-old-layout-path-attribute.xml", SourceImageFile, CoordPixels, "old-plan.bmp"},
             Case{"map-source-and-path-attribute-without-file.xml", SourceImageFile, CoordGeo, ""},
             Case{"map-wrong-case-source.xml", SourceSvgFile, CoordGeo, ""},
         }) {
        MapRecord m;
        // Starting from values set by hand shows which fields the reader leaves alone. For
        // map-wrong-case-source.xml the expected result is exactly this prepared pair.
        m.Source = SourceSvgFile;
        m.CoordType = CoordGeo;
        ASSERT_TRUE(SettingsManager::ReadMapFile(ConfigData(c.file), &m)) << c.file;
        EXPECT_EQ(m.Source, c.source) << c.file;
        EXPECT_EQ(m.CoordType, c.coord) << c.file;
        EXPECT_EQ(m.Path, c.path) << c.file;
    }
}

TEST(MapFile, CameraAttributesThatDoNotConvert)
{
    MapRecord m;
    ASSERT_TRUE(SettingsManager::ReadMapFile(ConfigData("map-odd-camera-values.xml"), &m));
    ASSERT_EQ(m.Cameras.size(), 2u);
    const MapCamera& bad = m.Cameras[0];
    EXPECT_EQ(bad.type, 0u); // present, not a number: 0
    // The default colour 0x10CC10 is lost here but kept in the bare camera below, so the reader
    // has to treat an integer attribute that fails to convert differently from one that is absent.
    EXPECT_EQ(bad.color, 0u);
    EXPECT_FLOAT_EQ(bad.alpha, 1.0f); // not a number: unchanged
    EXPECT_FLOAT_EQ(bad.scale, 0.3f);
    EXPECT_DOUBLE_EQ(bad.x, 0);
    EXPECT_EQ(bad.OrloNumber, 0);
    const MapCamera& bare = m.Cameras[1]; // no attributes: the reading defaults
    EXPECT_EQ(bare.color, 0x10CC10u);
    EXPECT_EQ(bare.type, 0u);
    EXPECT_EQ(m.Version, 1);       // "v2" is not numeric
    EXPECT_EQ(m.Key, "plain-key"); // a clear key is read as it stands
}

TEST(MapFile, BadArgumentsAndFiles)
{
    TempFolder dir;
    MapRecord m = EveryFieldSet();
    EXPECT_FALSE(SettingsManager::ReadMapFile(dir.File("map.xml"), nullptr));
    EXPECT_FALSE(SettingsManager::ReadMapFile(QString(), &m));
    EXPECT_FALSE(SettingsManager::ReadMapFile(dir.File("missing.xml"), &m));
    EXPECT_FALSE(SettingsManager::ReadMapFile(ConfigData("settings-malformed.xml"), &m));
    // The last three reads were all given m, so this one comparison shows that none of them
    // changed it before failing.
    ExpectSame(m, EveryFieldSet());
    EXPECT_FALSE(SettingsManager::WriteMapFile(dir.File("map.xml"), nullptr));
    EXPECT_FALSE(SettingsManager::WriteMapFile(QString(), &m));
    // Saving does not create the missing folder; it reports failure.
    EXPECT_FALSE(SettingsManager::WriteMapFile(dir.File("missing-folder/map.xml"), &m));
}

TEST(MapFile, KeyAndPasswordThatCannotBeOpenedAreKeptAsStored)
{
    TempFolder dir;
    const MapRecord written = EveryFieldSet();
    ASSERT_TRUE(SettingsManager::WriteMapFile(dir.File("map.xml"), &written));
    const std::string stored = ReadFile(dir.File("map.xml"));
    {
        // The key is unavailable only while this object lives. The block must end before the last
        // read of the test, which expects clear values again.
        UnavailableKey noKey;
        MapRecord m;
        ASSERT_TRUE(SettingsManager::ReadMapFile(dir.File("map.xml"), &m));
        EXPECT_TRUE(platform::DataProtection::IsProtected(m.Key));
        EXPECT_NE(stored.find("Key=\"" + m.Key + "\""), std::string::npos);
        EXPECT_NE(stored.find("Username=\"" + m.Servers[0].Username + "\""), std::string::npos);
        // Text that is already protected has to be written as it stands. Protecting it a second
        // time would change the bytes, and would also need the key that is unavailable here.
        ASSERT_TRUE(SettingsManager::WriteMapFile(dir.File("rewritten.xml"), &m));
        EXPECT_EQ(ReadFile(dir.File("rewritten.xml")), stored);
    }
    MapRecord m;
    ASSERT_TRUE(SettingsManager::ReadMapFile(dir.File("rewritten.xml"), &m));
    ExpectSame(m, EveryFieldSet());
}

TEST(MapFile, KeyOrPasswordThatCannotBeProtectedFailsTheSave)
{
    TempFolder dir;
    const QString path = dir.File("map.xml");
    MapRecord old;
    ASSERT_TRUE(SettingsManager::WriteMapFile(path, &old));
    const std::string before = ReadFile(path);

    UnavailableKey noKey;
    MapRecord withKey; // the default key is a clear value to protect
    // The source makes the writer store the key. The second record keeps its default source, so
    // its server password is the only thing in it that needs protecting, and each record tests one
    // cause of failure.
    withKey.Source = SourceZemlo5;
    MapRecord withPassword;
    withPassword.Servers = EveryFieldSet().Servers;
    for (const MapRecord* m : {&withKey, &withPassword}) {
        // A new capture for each record, so that the last line checked below comes from this save
        // and not from the one before.
        MessageCapture capture;
        EXPECT_FALSE(SettingsManager::WriteMapFile(path, m));
        // The refused save must leave the earlier file as it was, byte for byte.
        EXPECT_EQ(ReadFile(path), before);
        ASSERT_FALSE(capture.Lines().isEmpty());
        EXPECT_TRUE(capture.Lines().last().startsWith("SettingsManager::WriteMapFile: a password or key cannot be"));
        for (const QString& line : capture.Lines()) {
            EXPECT_FALSE(line.contains(QString::fromStdString(kBuiltInMapServerKey))) << qPrintable(line);
            EXPECT_FALSE(line.contains("map-pass")) << qPrintable(line);
        }
    }
    // The key is written only for a map server, so other maps still save.
    EXPECT_TRUE(SettingsManager::WriteMapFile(dir.File("image-map.xml"), &old));
}

TEST(MapFile, HostileCameraValuesAreHeldToTheDialogRanges)
{
    MapRecord m;
    ASSERT_TRUE(SettingsManager::ReadMapFile(ConfigData("map-hostile-camera-values.xml"), &m));
    // What reading should give for each camera of the fixture, in file order. The rows show the
    // limits: numbers go up to 9999, positions to one million either way, type is 0 or 1, opacity
    // and scale run from 0.2 to 1, and colour keeps 24 bits. Fractions such as 12.5 survive, since
    // only writing cuts them.
    struct Expected
    {
        int number;
        double x, y;
        unsigned type;
        int angle;
        unsigned color;
        float alpha, scale;
        int alarm, plate;
    };
    const Expected expected[] = {
        // Overflowing numbers saturate then clamp; NaN alpha keeps the default.
        {9999, 1e6, -1e6, 1, -90, 0xFFFFFF, 1.0f, 1.0f, 1, 1},
        // NaN positions keep the default; -1 is the largest unsigned type.
        {0, 0, 0, 1, -128, 0xFFFFFF, 0.2f, 0.2f, 0, 0},
        // The ends of every range are kept; the colour loses its top byte.
        {9999, 1e6, -999999.5, 1, 180, 0x345678, 0.2f, 1.0f, 1, 0},
        {7, 12.5, -3, 0, 179, 0, 1.0f, 0.2f, 1, 1},
    };
    // Must stop the test on a mismatch, because the loop uses the camera index to pick a row of
    // expected.
    ASSERT_EQ(m.Cameras.size(), std::size(expected));
    for (std::size_t i = 0; i < m.Cameras.size(); ++i) {
        SCOPED_TRACE(i);
        const MapCamera& c = m.Cameras[i];
        const Expected& e = expected[i];
        EXPECT_EQ(c.OrloNumber, e.number);
        EXPECT_DOUBLE_EQ(c.x, e.x);
        EXPECT_DOUBLE_EQ(c.y, e.y);
        EXPECT_EQ(c.type, e.type);
        EXPECT_EQ(c.angle, e.angle);
        EXPECT_EQ(c.color, e.color);
        EXPECT_FLOAT_EQ(c.alpha, e.alpha);
        EXPECT_FLOAT_EQ(c.scale, e.scale);
        EXPECT_EQ(c.ShowOnNewAlarm, e.alarm);
        EXPECT_EQ(c.ShowOnNewAutoPlate, e.plate);
    }
}

TEST(MapFile, AnglesAreBroughtIntoHalfATurnEachWay)
{
    // Whole turns are removed until the angle lies between -180 and 180, and both ends keep their
    // sign: 540 gives 180 but -540 gives -180. For INT_MAX, 2147483647 less 5965232 turns of 360
    // leaves 127.
    const std::pair<int, int> cases[] = {{0, 0},       {180, 180}, {-180, -180},   {181, -179},
                                         {270, -90},   {-270, 90}, {360, 0},       {540, 180},
                                         {-540, -180}, {719, -1},  {INT_MAX, 127}, {INT_MIN, -128}};
    for (const auto& [degrees, normalized] : cases)
        EXPECT_EQ(NormalizedAngle(degrees), normalized) << degrees;
}

TEST(MapFile, IntegerTextsConvertAsPercentDWithoutOverflow)
{
    struct Case
    {
        const char* text;
        bool converts;
        int value;
    };
    // Conversion skips leading white space, takes at most one sign, then reads digits up to the
    // first other character. So "0x1F" gives 0, the digit before the x, and "+-1" has no digit
    // where one is needed. Values that are too large stop at the nearest int limit and still count
    // as converted; thirty characters of mostly leading zeros are not an overflow.
    const Case cases[] = {
        {"42", true, 42},
        {" \t\n\v\f\r-17", true, -17},
        {"+8", true, 8},
        {" 250px", true, 250},
        {"0x1F", true, 0},
        {"2147483647", true, INT_MAX},
        {"2147483648", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"-2147483649", true, INT_MIN},
        {"000000000000000000000000000042", true, 42},
        {"99999999999999999999999999999999", true, INT_MAX},
        {"-99999999999999999999999999999999", true, INT_MIN},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"- 1", false, 0},
        {"v2", false, 0},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a failed conversion that writes to its output is noticed.
        int value = 12345;
        EXPECT_EQ(xml_values::ParseInt(c.text, value), c.converts) << c.text;
        EXPECT_EQ(value, c.converts ? c.value : 12345) << c.text;
    }
    int value = 1;
    EXPECT_FALSE(xml_values::ParseInt(nullptr, value));
}
