/*
 * Writes map records to temporary XML files with SettingsManager, loads them back through
 * MapDocument and checks what the document makes of them. A loaded document must resolve the image
 * path against the map file's own folder and build the provider that fits the record's source. A
 * refused file must leave the document with a default record and, for too many cameras, a count of
 * the damage. The path, provider and damage count all follow from Load, so it comes first.
 */
#include "map/MapDocument.h"
#include "config/SettingsManager.h"
#include "map/GraphicsItemProvider.h"

#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsSvgItem>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

class MapDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void ProviderFollowsTheSourceAndFindsTheImageBesideTheMapFile()
    {
        // The map file lives outside any maps directory; its image beside it.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("elsewhere"));
        const QString folder = dir.filePath("elsewhere");
        QImage raster(64, 48, QImage::Format_RGB32);
        raster.fill(Qt::blue);
        QVERIFY(raster.save(folder + "/plan.png"));
        QVERIFY(QFile::copy(LOKTARA_TEST_DATA "/map/plan-200x100.svg", folder + "/plan.svg"));
        // An image outside the map's folder is never read.
        QVERIFY(raster.save(dir.filePath("outside.png")));

        struct Case
        {
            int source;
            const char* path;
            bool provider;
            bool item;
            QSizeF size; // of the background item
        };
        // A missing or outside image still gets a provider and an item, but one of size 0 x 0.
        // SourceZemlo5 gets a provider that yields no item, and SourceNone gets no provider even
        // though a path is set.
        const Case cases[] = {
            {SourceImageFile, "plan.png", true, true, QSizeF(64, 48)},
            {SourceSvgFile, "plan.svg", true, true, QSizeF(200, 100)},
            {SourceImageFile, "missing.png", true, true, QSizeF(0, 0)},
            {SourceZemlo5, "", true, false, QSizeF()},
            {SourceNone, "plan.png", false, false, QSizeF()},
            {SourceImageFile, "../outside.png", true, true, QSizeF(0, 0)},
            {SourceImageFile, "sub/../../outside.png", true, true, QSizeF(0, 0)},
        };
        for (const Case& c : cases) {
            MapRecord record;
            record.Source = c.source;
            record.Path = c.path;
            // Each case overwrites the same map.xml and loads it into a new MapDocument that has
            // nothing left from the case before.
            const QString file = folder + "/map.xml";
            QVERIFY(SettingsManager::WriteMapFile(file, &record));

            MapDocument doc;
            QVERIFY(doc.Load(file));
            QVERIFY(doc.IsLoaded());
            // A path with .. counts as outside. From elsewhere, sub/../../outside.png climbs to
            // the temporary directory, where outside.png does exist, so an empty result comes from
            // the folder rule and not from a missing file.
            const bool inside = !QString(c.path).contains("..");
            if ((c.source == SourceImageFile || c.source == SourceSvgFile) && inside)
                QCOMPARE(doc.ImagePath(), QFileInfo(folder).absoluteFilePath() + "/" + c.path);
            if (!inside)
                QVERIFY(doc.ImagePath().isEmpty());
            scene_provider::IGraphicsItemProvider* provider = doc.CreateProvider();
            QCOMPARE(provider != nullptr, c.provider);
            if (!provider)
                continue;
            // GetItem hands the item to the caller, who has to delete it.
            std::unique_ptr<QGraphicsItem> item(provider->GetItem());
            QCOMPARE(item != nullptr, c.item);
            if (item)
                QCOMPARE(item->boundingRect().size(), c.size);
        }
    }

    void LoadFailureIsRemembered()
    {
        MapDocument doc;
        QVERIFY(!doc.Load("/nonexistent/map.xml"));
        QVERIFY(!doc.IsLoaded());
        QCOMPARE(doc.FilePath(), QString("/nonexistent/map.xml"));
        QCOMPARE(doc.Map().Key, std::string(kBuiltInMapServerKey));
        QCOMPARE(doc.Damage().cameras, 0);
    }

    // A map holds one camera for every camera number at most: a file that
    // lists more is damaged, refused as such and leaves the record alone.
    void FileWithMoreCamerasThanNumbersIsDamaged_data()
    {
        QTest::addColumn<int>("cameras");
        QTest::addColumn<bool>("loads");
        QTest::newRow("one for every number") << camera_limits::kCamerasMax << true;
        QTest::newRow("one more") << camera_limits::kCamerasMax + 1 << false;
    }
    void FileWithMoreCamerasThanNumbersIsDamaged()
    {
        QFETCH(int, cameras);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        MapRecord written;
        written.Name = "crowded";
        for (int i = 0; i < cameras; ++i) {
            MapCamera camera;
            // The remainder keeps the numbers within 0 to kNumberMax, so only the length of the
            // list can make the file damaged.
            camera.OrloNumber = i % (camera_limits::kNumberMax + 1);
            camera.x = i;
            written.Cameras.push_back(camera);
        }
        QVERIFY(SettingsManager::WriteMapFile(dir.filePath("crowded.xml"), &written));

        MapDocument doc;
        QCOMPARE(doc.Load(dir.filePath("crowded.xml")), loads);
        // The damage count is the whole number of cameras listed, not the excess: one too many
        // gives kCamerasMax + 1, not 1.
        QCOMPARE(doc.Damage().cameras, loads ? 0 : cameras);
        QCOMPARE(doc.Map().Name, loads ? written.Name : std::string());
        QCOMPARE(static_cast<int>(doc.Map().Cameras.size()), loads ? cameras : 0);
    }
};

QTEST_MAIN(MapDocumentTest)
#include "MapDocumentTest.moc"
