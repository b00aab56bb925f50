// What a file's content tells, read beside everything else: a look at a
// file whose reads stall holds nothing but its own thread, not the locks
// that Qt's image reader and MIME database share with every other file.
#include "files/gyc_filelook.h"
#include "files/gyc_loadfile.h"
#include "singletons/gyc_scriptsimages.h"

#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>

class TestFileLook : public QObject
{
    Q_OBJECT

private slots:
    void othersGoOnWhileALookStalls_data();
    void othersGoOnWhileALookStalls();
    void replacedKeepingSizeAndTime_data();
    void replacedKeepingSizeAndTime();
};

// Reads held from the first byte of a picture, of a file with an ending
// no list knows and of an animation; meanwhile, another picture is told,
// read and decoded, with Qt's readers and MIME database in this process,
// and the look at the stalled file answers once its read does.
void TestFileLook::othersGoOnWhileALookStalls_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("picture") << QStringLiteral("held.png");
    QTest::newRow("unknown ending") << QStringLiteral("held.dat");
    QTest::newRow("animation") << QStringLiteral("held.gif");
}

void TestFileLook::othersGoOnWhileALookStalls()
{
    QFETCH(QString, name);
    GYTest::StallingFileSystem stalling;
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    QTemporaryDir dir;
    const QString moving = dir.filePath(QStringLiteral("moving.gif"));
    GYTest::makeGif(moving, 3);
    const QString blue = dir.filePath(QStringLiteral("blue.png"));
    QVERIFY(GYTest::solidImage(QSize(30, 20), Qt::blue).save(blue));
    const QString held = stalling.addFile(name, GYTest::readFile(name.endsWith(QLatin1String(".png")) ? blue : moving));
    stalling.holdReadsFrom(0, 60000);

    GYCFileLook &looks = GYCFileLook::get();
    QSignalSpy looked(&looks, &GYCFileLook::looked);
    QVERIFY(!looks.lookAt(held));
    QVERIFY2(GYTest::waitFor([&] { return stalling.heldNow() > 0; }), "the file is being read");
    QVERIFY(!looks.known(held));

    // (all of it within a moment: the held read waits a minute)
    QElapsedTimer others;
    others.start();
    QVERIFY(GYCScriptsImages::get().isItAnimated(moving));
    QCOMPARE(QMimeDatabase().mimeTypeForFile(blue, QMimeDatabase::MatchContent).name(), QStringLiteral("image/png"));
    QCOMPARE(QImageReader(blue).read().pixelColor(0, 0), QColor(Qt::blue));
    QSize size;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(blue, QSize(-1, -1), size, img), QString());
    QCOMPARE(img.size(), QSize(30, 20));
    QVERIFY2(stalling.heldNow() > 0 && others.elapsed() < 30000,
             qPrintable(QStringLiteral("the other file waited %1 ms").arg(others.elapsed())));

    // (the looks at the others are told too)
    const auto answers = [&]() {
        QList<bool> found;
        for (const QList<QVariant> &signal : std::as_const(looked)) {
            if (signal.at(0).toString() == held)
                found << signal.at(1).toBool();
        }
        return found;
    };
    QCoreApplication::processEvents();
    QCOMPARE(answers(), QList<bool>());
    stalling.release();
    QVERIFY(GYTest::waitFor([&] { return !answers().isEmpty(); }));
    QCOMPARE(answers(), QList<bool>{true});
    const std::optional<GYCFileLook::Look> look = looks.known(held);
    QVERIFY(look);
    QCOMPARE(look->animated, !name.endsWith(QLatin1String(".png")));
    QCOMPARE(look->mimeType, name.endsWith(QLatin1String(".png")) ? QStringLiteral("image/png") : QStringLiteral("image/gif"));
}

void TestFileLook::replacedKeepingSizeAndTime_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("written in place (cp -p)") << true;
    QTest::newRow("renamed over it (rsync -t, unpacking)") << false;
}

// A text replaced by a picture of exactly its size, its time kept: the
// look tells the picture, not what was there before, and so does the
// decode of a picture replaced by another of the same size and time.
void TestFileLook::replacedKeepingSizeAndTime()
{
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    GYCFileLook &looks = GYCFileLook::get();
    const auto lookedAt = [&](const QString &path) {
        looks.lookAt(path);
        return GYTest::waitFor([&] { return looks.known(path).has_value(); });
    };

    const QByteArray png = GYTest::pngBytes(QSize(30, 20), Qt::red);
    const QString data = dir.filePath(QStringLiteral("x.dat"));
    GYTest::writeFile(data, QByteArray(png.size(), 'a'));
    QVERIFY(lookedAt(data));
    QCOMPARE(looks.known(data)->mimeType, QStringLiteral("text/plain"));
    GYTest::replaceKeepingSizeAndTime(data, png, inPlace);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!looks.known(data));
    QVERIFY(lookedAt(data));
    QCOMPARE(looks.known(data)->mimeType, QStringLiteral("image/png"));

    // (an icon is kept whole for the next request)
    const auto icon = [](const QColor &colour) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        GYTest::solidImage(QSize(64, 64), colour).save(&buffer, "ICNS");
        return bytes;
    };
    const QString picture = dir.filePath(QStringLiteral("colour.icns"));
    GYTest::writeFile(picture, icon(Qt::red));
    // another colour whose icon takes as many bytes
    QColor other;
    for (const QColor &candidate : {QColor(Qt::blue), QColor(Qt::green), QColor(Qt::cyan), QColor(Qt::magenta)}) {
        if (icon(candidate).size() == icon(Qt::red).size()) {
            other = candidate;
            break;
        }
    }
    QVERIFY(other.isValid());
    QSize size;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(picture, QSize(32, 32), size, img), QString());
    QCOMPARE(img.pixelColor(16, 16), QColor(Qt::red));
    GYTest::replaceKeepingSizeAndTime(picture, icon(other), inPlace);
    if (QTest::currentTestFailed())
        return;
    QImage again;
    QCOMPARE(GYCLoadFile::get().load(picture, QSize(16, 16), size, again), QString());
    QCOMPARE(again.pixelColor(8, 8), other);
}

GY_TEST_MAIN(TestFileLook)
#include "tst_gyc_filelook.moc"
