// What a file's content tells, read beside everything else: a look at a
// file whose reads stall holds nothing but its own thread, not the locks
// that Qt's image reader and MIME database share with every other file.
#include "files/gyc_filelook.h"
#include "files/gyc_headfirstfile.h"
#include "files/gyc_loadfile.h"
#include "singletons/gyc_scriptsimages.h"

#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>

class TestFileLook : public QObject
{
    Q_OBJECT

private slots:
    void othersGoOnWhileALookStalls_data();
    void othersGoOnWhileALookStalls();
    void replacedKeepingSizeAndTime_data();
    void replacedKeepingSizeAndTime();
    void textContent_data();
    void textContent();
};

namespace {

QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

} // namespace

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

void TestFileLook::textContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("text");

    const QString slovak = QStringLiteral("Pozn\u00e1mky k stretnutiu: \u017dlt\u00fd k\u00f4\u0148 \u00fapel \u010f\u00e1belsk\u00e9 "
                                          "\u00f3dy.\n\u013dudov\u00edt \u0160t\u00far p\u00edsal o sloven\u010dine.\n");
    const QString russian = QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! "
                                           "\u042d\u0442\u043e \u043e\u0431\u044b\u0447\u043d\u044b\u0439 "
                                           "\u0442\u0435\u043a\u0441\u0442.\n");
    QTest::newRow("ASCII") << QByteArray("Hello, world.\n") << true;
    QTest::newRow("UTF-8") << slovak.toUtf8() << true;
    QTest::newRow("ISO-8859-2") << encoded("ISO-8859-2", slovak) << true;
    QTest::newRow("one line of Latin-1") << encoded("ISO-8859-1", QStringLiteral("Le caf\u00e9 est pr\u00eat.\n")) << true;
    QTest::newRow("KOI8-R") << encoded("KOI8-R", russian) << true;
    QTest::newRow("UTF-16LE with its mark") << encoded("UTF-16LE", QChar(QChar::ByteOrderMark) + slovak) << true;
    QTest::newRow("UTF-16BE with its mark") << encoded("UTF-16BE", QChar(QChar::ByteOrderMark) + russian) << true;
    QTest::newRow("UTF-32LE with its mark") << encoded("UTF-32LE", QChar(QChar::ByteOrderMark) + slovak) << true;
    QTest::newRow("tabs, line and page breaks") << QByteArray("name\tvalue\r\nnext\tpage\f\nend\n") << true;
    // 7-bit, its character sets switched by escape sequences
    QTest::newRow("ISO-2022-JP") << encoded("ISO-2022-JP", QStringLiteral("日本語のテキストです。\n")) << true;
    QTest::newRow("ISO-2022-KR") << encoded("ISO-2022-KR", QStringLiteral("한국어 텍스트입니다.\n")) << true;
    // an X pixmap is C source
    QTest::newRow("XPM") << QByteArray("/* XPM */\nstatic char *dot[] = {\n\"2 1 1 1\",\n\"a c #ff0000\",\n\"aa\"\n};\n")
                         << true;
    // the head read ends inside a character: the text before it tells
    QTest::newRow("UTF-8, a character cut by the end of the head")
        << QByteArray(GYCHeadFirstFile::defaultHeadBytes - 1, 'a') + QStringLiteral("\u00e9t\u00e9\n").toUtf8().repeated(10)
        << true;
    QTest::newRow("UTF-16LE, a pair cut by the end of the head")
        << encoded("UTF-16LE", QChar(QChar::ByteOrderMark) + QString(GYCHeadFirstFile::defaultHeadBytes / 2 - 2, u'a')
                                   + QStringLiteral("\U0001F600 smile\n").repeated(10))
        << true;

    // zero bytes without a mark: no text, whatever they may be
    QTest::newRow("UTF-16LE without a mark") << encoded("UTF-16LE", slovak) << false;
    QTest::newRow("a NUL-separated list") << QByteArray("a.txt\0b.txt\0c/d.txt\0", 20) << false;
    QTest::newRow("UTF-8 after NUL-separated words") << QByteArray("a\0b\0c\0d\0e\0", 10) + russian.toUtf8() << false;
    QTest::newRow("UTF-8 with a mark, then zero bytes") << QByteArray("\xef\xbb\xbfname\0value\0", 17) << false;
    // control characters
    QTest::newRow("escape sequences") << QByteArray("\x1b[31mred\x1b[0m\n") << false;
    QTest::newRow("a control character among text") << QByteArray("plain text \x01 then more\n") << false;
    QTest::newRow("PNG") << GYTest::pngBytes(QSize(8, 8), Qt::red) << false;
    // nothing to tell
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("only a mark") << QByteArray("\xef\xbb\xbf") << false;
}

// Whether the head of a file is text, as the look at it tells: the file
// named with an ending a drawing format claims, whose name says nothing of
// text.
void TestFileLook::textContent()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.sk"));
    GYTest::writeFile(path, content);
    GYCFileLook &looks = GYCFileLook::get();
    looks.lookAt(path);
    QVERIFY(GYTest::waitFor([&] { return looks.known(path).has_value(); }));
    QCOMPARE(looks.known(path)->holdsText, text);
}

GY_TEST_MAIN(TestFileLook)
#include "tst_gyc_filelook.moc"
