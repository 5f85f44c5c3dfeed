#include "ConfigTestSupport.h"

#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "platform/DataProtection.h"

#include <gtest/gtest.h>

namespace {

MapCamera Camera(int number, double x, double y)
{
    MapCamera c;
    c.OrloNumber = number;
    c.x = x;
    c.y = y;
    return c;
}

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
    a.scale = 1.25f;
    a.Info = "\xd0\x92\xd1\x85\xd0\xbe\xd0\xb4 & <\"gate\">";
    a.ShowOnNewAlarm = 1;
    a.ShowOnNewAutoPlate = 1;
    m.Cameras = {a, Camera(2048, 0, 0)};
    m.Version = 3;
    return m;
}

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

MapRecord WriteAndRead(const MapRecord& written, std::string* file = nullptr)
{
    TestDir dir;
    MapRecord read;
    EXPECT_TRUE(SettingsManager::WriteMapFile(dir.File("map.xml"), &written));
    EXPECT_TRUE(SettingsManager::ReadMapFile(dir.File("map.xml"), &read));
    if (file)
        *file = ReadAll(dir.File("map.xml"));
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
    EXPECT_EQ(file.find("Ab12Cd34Ef56Gh7"), std::string::npos);
    EXPECT_EQ(file.find("map-pass"), std::string::npos);
    EXPECT_NE(file.find(std::string("Key=\"") + platform::DataProtection::kProtectedPrefix), std::string::npos);
}

TEST(MapFile, LayoutMatchesTheFileFormat)
{
    MapRecord m = EveryFieldSet();
    m.Source = SourceImageFile;
    m.CoordType = CoordPixels;
    m.Path = "plan.png";
    m.Servers[0].Username.clear();
    m.Cameras[0].x = 10.9;
    m.Cameras[0].y = -3.7;
    m.lat1 = 55.755826;
    std::string file;
    WriteAndRead(m, &file);
    EXPECT_EQ(file, ReadAll(ConfigData("map-every-field.xml")));
}

TEST(MapFile, CoordinatesLoseFractionsAndRealsKeepSixDigits)
{
    MapRecord m;
    MapCamera c = Camera(5, 10.9, -3.7);
    c.alpha = 0.123456789f;
    m.Cameras = {c, Camera(6, 1e12, -1e12)};
    m.lat1 = 55.755826;
    std::string file;
    const MapRecord read = WriteAndRead(m, &file);
    ASSERT_EQ(read.Cameras.size(), 2u);
    EXPECT_EQ(read.Cameras[0].x, 10);
    EXPECT_EQ(read.Cameras[0].y, -3);
    EXPECT_FLOAT_EQ(read.Cameras[0].alpha, 0.123457f);
    EXPECT_DOUBLE_EQ(read.lat1, 55.7558);
    EXPECT_NE(file.find("lat1=\"55.7558\""), std::string::npos);
    // Far outside the 32-bit range the position is held at its ends.
    EXPECT_EQ(read.Cameras[1].x, 2147483647);
    EXPECT_EQ(read.Cameras[1].y, -2147483648.0);
}

TEST(MapFile, SourceAndCoordTypeTextsBothWays)
{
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
    TestDir dir;
    MapRecord m = EveryFieldSet();
    EXPECT_FALSE(SettingsManager::ReadMapFile(dir.File("map.xml"), nullptr));
    EXPECT_FALSE(SettingsManager::ReadMapFile(QString(), &m));
    EXPECT_FALSE(SettingsManager::ReadMapFile(dir.File("missing.xml"), &m));
    EXPECT_FALSE(SettingsManager::ReadMapFile(ConfigData("settings-malformed.xml"), &m));
    ExpectSame(m, EveryFieldSet());
    EXPECT_FALSE(SettingsManager::WriteMapFile(dir.File("map.xml"), nullptr));
    EXPECT_FALSE(SettingsManager::WriteMapFile(QString(), &m));
    EXPECT_FALSE(SettingsManager::WriteMapFile(dir.File("missing-folder/map.xml"), &m));
}
