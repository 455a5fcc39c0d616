/*
 * Tests the thumbnail cache from its size arithmetic to its background work. Thumbnail files are
 * named by an MD5 digest of the photo path, taken from windows-1250 bytes or, when the path has
 * characters that code page lacks, from UTF-8. Other tests make BMP thumbnails, reuse one until
 * the photo's modification time is newer, keep the old file when writing fails, and make
 * thumbnails in the background. Background thumbnails are announced through ThumbnailReady on the
 * GUI thread, and their decoder memory is priced and kept within a budget. ThumbnailFixture points
 * a MiniaturyUnit at a folder under the settings folder.
 */
#include "photos/PhotoGeometry.h"
#include "photos/ThumbnailCache.h"

#include "platform/CodePage.h"
#include "platform/Md5.h"

#include "PhotoTestHelpers.h"

#include <QDateTime>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using phototest::PhotoFixture;

// The scale is the smaller ratio of box to photo, and products are truncated. For example, 4000 x
// 3000 into 250 x 250 scales by 0.0625, giving 250 x 187. A -1 box side leaves that side free. A
// 1-pixel side stays 1 rather than becoming 0.
TEST(ThumbnailSize, FitsTheBoxEnlargingSmallPhotos) {
    const struct {
        int w, h, maxW, maxH, expectW, expectH;
    } cases[] = {
        {4000, 3000, 250, 250, 250, 187}, // truncate(3000 x 0.0625)
        {3000, 4000, 250, 250, 187, 250},
        {100, 50, 250, 250, 250, 125}, // enlarged
        {250, 250, 250, 250, 250, 250},
        {1, 1000, 250, 250, 1, 250}, // would be 0 wide
        {1000, 1, 250, 250, 250, 1},
        {306, 100, 250, 250, 249, 81},   // extended precision: 306 x (250 / 306) is just below 250
        {4000, 3000, -1, 300, 400, 300}, // free width
        {4000, 3000, 500, -1, 500, 375}, // free height
    };
    // Each case is reported with its sizes so a failing one can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(photos::ThumbnailSizeFor(QSize(c.w, c.h), c.maxW, c.maxH), QSize(c.expectW, c.expectH))
            << c.w << "x" << c.h << " into " << c.maxW << "x" << c.maxH;
}

// For an ASCII path, Latin-1 bytes match the code-page bytes, so the name is the upper-case hex
// digest plus ".bmp".
TEST(ThumbnailName, DigestOfThePathInWindows1250ElseUtf8) {
    const QString ascii = "/home/ola/photos/IMG_0001.JPG";
    EXPECT_EQ(ThumbnailFileName(ascii),
              QString::fromLatin1(platform::Md5::HexDigestUpper(ascii.toLatin1())) + ".bmp");

    // Polish letters exist in windows-1250, so the digest input is the code-page bytes, which
    // differ from UTF-8.
    const QString polish = QString::fromUtf8("/home/ola/zdjęcia/łąka.jpg");
    EXPECT_EQ(ThumbnailDigestInput(polish), platform::ToSystemCodePage(polish));
    EXPECT_NE(ThumbnailDigestInput(polish), polish.toUtf8());

    // Characters windows-1250 has no byte for: UTF-8, so these two never share a thumbnail.
    const QString a = QString::fromUtf8("/home/ola/写真/a.jpg");
    const QString b = QString::fromUtf8("/home/ola/照片/a.jpg");
    EXPECT_EQ(ThumbnailDigestInput(a), a.toUtf8());
    // Both paths map to the same code-page bytes, since that code page cannot hold these
    // characters. Falling back to UTF-8 is what keeps their names apart.
    EXPECT_EQ(platform::ToSystemCodePage(a), platform::ToSystemCodePage(b));
    EXPECT_NE(ThumbnailFileName(a), ThumbnailFileName(b));

    const QString name = ThumbnailFileName(polish);
    EXPECT_EQ(name, ThumbnailFileName(polish));
    // 32 hex digits of the MD5 digest plus ".bmp".
    ASSERT_EQ(name.size(), 36);
    for (QChar ch : name.left(32))
        EXPECT_TRUE(ch.isDigit() || (ch >= 'A' && ch <= 'F')) << name.toStdString();
}

class ThumbnailFixture : public PhotoFixture {
protected:
    void SetUp() override {
        PhotoFixture::SetUp();
        // Folder must be set before any thumbnail is made; an unset one gives empty paths.
        cache.Folder = G().SettingsFolder + "miniatury/";
    }
    // The ASSERTs here only leave this helper, not the calling test.
    static void SetModified(const QString &path, const QDateTime &t) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
    MiniaturyUnit cache;
};

TEST_F(ThumbnailFixture, MakesABmpNamedByTheDigest) {
    const QString photo = phototest::MakePhoto(dir + QString::fromUtf8("łąka.jpg"), 400, 300);
    const QString thumb = cache.GetThumbnail(photo);
    EXPECT_EQ(thumb, cache.Folder + ThumbnailFileName(photo));
    QImageReader reader(thumb);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    // 400 x 300 shrinks to 250 x 187 inside the 250 box.
    EXPECT_EQ(reader.size(), QSize(250, 187));
    // Written through a temporary file: nothing else is left in the folder.
    EXPECT_EQ(QDir(cache.Folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(thumb).fileName()});

    const QString small = phototest::MakePhoto(dir + "small.png", 100, 50);
    // Small photos are enlarged: 100 x 50 becomes 250 x 125, and 1 x 1000 becomes 1 x 250.
    EXPECT_EQ(QImageReader(cache.GetThumbnail(small)).size(), QSize(250, 125));
    const QString thin = phototest::MakePhoto(dir + "thin.png", 1, 1000);
    EXPECT_EQ(QImageReader(cache.GetThumbnail(thin)).size(), QSize(1, 250));
}

TEST_F(ThumbnailFixture, MissingOrUnreadablePhotoGivesEmptyPath) {
    // An empty path, a missing file, a folder, unreadable content and a cache with no Folder all
    // give an empty path.
    EXPECT_EQ(cache.GetThumbnail(""), QString());
    EXPECT_EQ(cache.GetThumbnail(dir + "missing.jpg"), QString());
    EXPECT_EQ(cache.GetThumbnail(dir), QString()) << "a folder";
    phototest::WriteAll(dir + "broken.jpg", "not a photo");
    EXPECT_EQ(cache.GetThumbnail(dir + "broken.jpg"), QString());
    MiniaturyUnit unset;
    EXPECT_EQ(unset.GetThumbnail(phototest::MakePhoto(dir + "a.png", 10, 10)), QString()) << "no folder yet";
}

TEST_F(ThumbnailFixture, RemadeOnlyWhenThePhotoIsNewer) {
    const QString photo = phototest::MakePhoto(dir + "p.png", 300, 200, Qt::red);
    // Times an hour in the past keep every stamp before the current clock.
    const QDateTime base = QDateTime::currentDateTime().addSecs(-3600);
    SetModified(photo, base);
    const QString thumb = cache.GetThumbnail(photo);
    ASSERT_FALSE(thumb.isEmpty());
    // The thumbnail is marked 10 s after the photo.
    SetModified(thumb, base.addSecs(10));

    // The photo changes but keeps an older time: the thumbnail is reused.
    phototest::MakePhoto(photo, 300, 200, Qt::blue);
    // Redrawn blue, but its time stays at base, older than the thumbnail, so the red thumbnail is
    // kept.
    SetModified(photo, base);
    EXPECT_EQ(cache.GetThumbnail(photo), thumb);
    EXPECT_PIXEL_NEAR(QImage(thumb), 10, 10, QColor(Qt::red), 2);

    // Touched: newer than the thumbnail, so it is made again.
    SetModified(photo, base.addSecs(20));
    EXPECT_EQ(cache.GetThumbnail(photo), thumb);
    EXPECT_PIXEL_NEAR(QImage(thumb), 10, 10, QColor(Qt::blue), 2);
}

TEST_F(ThumbnailFixture, FailedWriteKeepsTheOldThumbnail) {
    const QString photo = phototest::MakeNoisyJpeg(dir + "noise.jpg", 400, 300);
    const QString thumb = cache.ThumbnailPath(photo);
    QDir().mkpath(cache.Folder);
    phototest::WriteAll(thumb, "OLD");
    // Dating the old thumbnail an hour back makes the photo newer, so a rewrite is attempted.
    SetModified(thumb, QDateTime::currentDateTime().addSecs(-3600));
    {
        // The limit lasts only for this block, so reading the old file afterwards is unaffected.
        phototest::FileSizeLimit limit(1000);
        EXPECT_EQ(cache.GetThumbnail(photo), QString());
    }
    // The failed write left the earlier file untouched.
    EXPECT_EQ(phototest::ReadAll(thumb), QByteArray("OLD"));
}

TEST_F(ThumbnailFixture, BackgroundThumbnailsAreAnnouncedOnTheGuiThread) {
    QStringList photos;
    for (int i = 0; i < 6; ++i)
        photos << phototest::MakePhoto(dir + QString("bg%1.jpg").arg(i), 320, 240, QColor(i * 40, 90, 90));
    // A missing and an unreadable photo are queued with the six good ones.
    photos << dir + "missing.jpg";
    phototest::WriteAll(dir + "broken.jpg", "x");
    photos << dir + "broken.jpg";

    QSignalSpy spy(&cache, &MiniaturyUnit::ThumbnailReady);
    cache.MakeThumbnailsInBackground(photos);
    cache.WaitForBackgroundThumbnails();
    // Seven announcements: six thumbnails plus the broken photo; the missing file gives none.
    QTRY_COMPARE(spy.count(), 7); // not the missing photo
    QMap<QString, QString> made;
    for (const auto &args : spy)
        made.insert(args.at(0).toString(), args.at(1).toString());
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(made.value(photos[i]), cache.ThumbnailPath(photos[i]));
        EXPECT_EQ(QImageReader(cache.ThumbnailPath(photos[i])).size(), QSize(250, 187));
    }
    // The "?" default tells an absent key from an empty value, so the broken photo must be
    // announced with an empty path.
    EXPECT_EQ(made.value(dir + "broken.jpg", "?"), QString());

    // Painting without waiting: up to date now; the broken photo is not queued again.
    bool pending = true;
    // When a thumbnail is up to date, its path is returned at once and nothing is pending.
    EXPECT_EQ(cache.GetThumbnailNoWait(photos[0], &pending), cache.ThumbnailPath(photos[0]));
    EXPECT_FALSE(pending);
    // The broken photo is not queued again: empty path and nothing pending.
    EXPECT_EQ(cache.GetThumbnailNoWait(dir + "broken.jpg", &pending), QString());
    EXPECT_FALSE(pending);
    const QString fresh = phototest::MakePhoto(dir + "fresh.png", 50, 50);
    // A photo with no thumbnail yet gives an empty path and is queued. Its announcement is the
    // eighth signal.
    EXPECT_EQ(cache.GetThumbnailNoWait(fresh, &pending), QString());
    EXPECT_TRUE(pending);
    cache.WaitForBackgroundThumbnails();
    QTRY_COMPARE(spy.count(), 8);
    EXPECT_EQ(cache.GetThumbnail(fresh), cache.ThumbnailPath(fresh));
}

TEST_F(ThumbnailFixture, PricedByWhatTheDecoderHolds) {
    // libjpeg's coefficient image of a 4:2:0 1600 x 1200 photo: 64 two-byte coefficients per 8 x 8
    // block of the luma and of the two half-size chroma planes.
    const qint64 coefficients = 200 * 150 * 128 + 2 * 100 * 75 * 128;
    const qint64 pixels = 1600 * 1200;
    const struct {
        const char *name;
        QString photo;
        // The price must fall within atLeast and below. Pixels count once for the baseline bound,
        // and PNG is bounded at 4 to 6 bytes per pixel.
        qint64 atLeast, below;
    } cases[] = {
        // Decoded at 2/8 scale: a quarter of the full-size bitmap and a few rows.
        {"baseline JPEG", phototest::MakePatternJpeg(dir + "base.jpg", 1600, 1200, false), 1, pixels},
        // The whole coefficient image, whatever the scale.
        {"progressive JPEG", phototest::MakePatternJpeg(dir + "prog.jpg", 1600, 1200, true), coefficients,
         coefficients + pixels},
        // Other formats decode whole.
        {"PNG", phototest::MakePhoto(dir + "photo.png", 1600, 1200), pixels * 4, pixels * 6},
        {"unreadable", dir + "missing.jpg", 0, 1},
    };
    for (const auto &c : cases) {
        const qint64 price = ThumbnailMemory(c.photo, 250, 250);
        EXPECT_GE(price, c.atLeast) << c.name;
        EXPECT_LT(price, c.below) << c.name;
    }
}

TEST_F(ThumbnailFixture, BackgroundThumbnailsKeepWithinTheMemoryBudget) {
    QStringList photos;
    QList<QByteArray> expected;
    qint64 largest = 0;
    for (int i = 0; i < 6; ++i) {
        // Widths run 480, 496 … 560; even indexes are progressive JPEGs.
        photos << phototest::MakePatternJpeg(dir + QString("p%1.jpg").arg(i), 480 + 16 * i, 360, i % 2 == 0);
        const QString alone = dir + QString("alone%1.bmp").arg(i);
        // Each thumbnail made alone gives the reference bytes and the largest single price.
        ASSERT_EQ(MakeThumbnail(photos.last(), alone, dir, 250, 250), alone);
        expected << phototest::ReadAll(alone);
        largest = std::max(largest, ThumbnailMemory(photos.last(), 250, 250));
    }
    // Budget 1 is below any one photo's price, yet every thumbnail must still be made, one at a
    // time. The peak held must stay within each budget, and with 100 x largest within all six.
    const struct {
        const char *name;
        qint64 budget;
        qint64 atMost; // of the peak held
    } cases[] = {
        {"one at a time below one photo's price", 1, largest},
        {"two at once", 2 * largest + largest / 2, 2 * largest + largest / 2},
        {"all at once", 100 * largest, 6 * largest},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MiniaturyUnit budgeted;
        budgeted.Folder = dir + c.name + "/";
        budgeted.SetMemoryBudget(c.budget);
        QList<QThread *> threads;
        QSignalSpy spy(&budgeted, &MiniaturyUnit::ThumbnailReady);
        // Without a context object the lambda runs on the emitting thread, so this records where
        // each signal was sent.
        QObject::connect(&budgeted, &MiniaturyUnit::ThumbnailReady,
                         [&threads] { threads << QThread::currentThread(); });
        budgeted.MakeThumbnailsInBackground(photos);
        budgeted.WaitForBackgroundThumbnails();
        QTRY_COMPARE(spy.count(), int(photos.size()));
        EXPECT_EQ(threads.count(QThread::currentThread()), photos.size()) << "announced on the GUI thread";
        // Every budget must give files byte-identical to the thumbnails made alone.
        for (int i = 0; i < photos.size(); ++i)
            EXPECT_TRUE(phototest::ReadAll(budgeted.ThumbnailPath(photos[i])) == expected[i]) << i;
        // At least half the largest price must be held at some point, showing the memory is
        // counted.
        EXPECT_GE(budgeted.PeakMemoryHeld(), largest / 2);
        EXPECT_LE(budgeted.PeakMemoryHeld(), c.atMost);
    }
}

TEST(ThumbnailCacheObject, ReachedThroughTheProgramObject) {
    MiniaturyUnit installed;
    // The scope installs this object, which ThumbnailCache() then returns while the scope lasts.
    platform::ProgramObject<MiniaturyUnit>::Scope scope(installed);
    EXPECT_EQ(&ThumbnailCache(), &installed);
}
