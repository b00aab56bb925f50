/*
 * Exercises the media helpers of GYCScriptsImages and its QML wrapper on real files written into
 * temporary directories: motion photo extraction, EXIF orientation, document page counts, text
 * contents and excerpts, size text and cover lookup. Each test writes its input with GYTest
 * helpers, calls one helper and checks the result against values derived from that same input,
 * many of them as data-driven rows. The page count timeout test also drives GYCDecoderClient on a
 * second thread against a stalling file system. Scope guards there release the stall, join the
 * thread and restore the decoder's time limit on every exit. m_dir is shared by every test
 * function of the object.
 */
#include "files/gyc_decoderclient.h"
#include "singletons/gyc_scriptsimages.h"
#include "singletons/gyc_scriptsimagesqml.h"

#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringEncoder>

#include <atomic>
#include <thread>

namespace {

// Video signatures the extractor searches for; as the expected rows show, the extracted video
// begins with the signature itself.
const QByteArray mp42 = QByteArray::fromHex("00000018667479706d703432");
const QByteArray isom = QByteArray::fromHex("0000001c6674797069736f6d");

} // namespace

class TestMediaHelpers : public QObject
{
    Q_OBJECT

private slots:
    void motionPhoto_data();
    void motionPhoto();
    void motionPhotosOfTheSameName();
    void orientation_data();
    void orientation();
    void pageCount();
    void pageCountTooLate();
    void textContents();
    void textExcerpt_data();
    void textExcerpt();
    void sizeText_data();
    void sizeText();
    void cover();

private:
    // Shared by all test functions; rows reuse names in it such as o.jpg and excerpt.txt, so each
    // row overwrites the file of the row before.
    QTemporaryDir m_dir;
};

void TestMediaHelpers::motionPhoto_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("video");

    // The photo bytes hold no signature themselves (the "no video" row proves it), so any
    // signature found lies in the appended data.
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(300, 'j') + QByteArray("\x00\x00\x00\x01", 4)
                            + QByteArray("\xff\xd9", 2);
    const QByteArray movie = QByteArray("moov and the rest of the movie", 30);
    QTest::newRow("mp42 after the photo") << jpeg + mp42 + movie << mp42 + movie;
    QTest::newRow("isom") << jpeg + isom + movie << isom + movie;
    // With two signatures the video starts at the earlier one, isom, and keeps everything after
    // it, the later mp42 and its movie included.
    QTest::newRow("earlier signature wins") << jpeg + isom + movie + mp42 + movie << isom + movie + mp42 + movie;
    QTest::newRow("no video") << jpeg << QByteArray();
    // A signature with nothing after it yields no video, while the next row shows that one
    // following byte is enough.
    QTest::newRow("signature too close to the end") << jpeg + mp42 << QByteArray();
    QTest::newRow("one byte after the signature") << jpeg + mp42 + "x" << mp42 + "x";
    // Content shorter than a signature gives an empty result rather than a failure.
    QTest::newRow("tiny") << QByteArray("\x00\x00\x00", 3) << QByteArray();
}

void TestMediaHelpers::motionPhoto()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, video);
    // A local directory per row, so each row writes its own photo.jpg.
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    GYTest::writeFile(photo, content);
    const QString extracted = GYCScriptsImages::get().extractMotionPhoto(photo);
    // Rows with no video require an empty path, not an empty file.
    if (video.isEmpty()) {
        QCOMPARE(extracted, QString());
        return;
    }
    // The extracted video goes to a motionphotos folder under a name that starts with the photo's
    // base name.
    QVERIFY(extracted.contains(QLatin1String("/motionphotos/photo")));
    QCOMPARE(GYTest::readFile(extracted), video);
    // asked again: the same file
    QCOMPARE(GYCScriptsImages::get().extractMotionPhoto(photo), extracted);
}

void TestMediaHelpers::motionPhotosOfTheSameName()
{
    // Two photos with the same file name in different folders must not share one extracted file,
    // or the second extraction would return the first video.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("a"))));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("b"))));
    const QString first = m_dir.filePath(QStringLiteral("a/IMG_1.jpg"));
    const QString second = m_dir.filePath(QStringLiteral("b/IMG_1.jpg"));
    GYTest::writeFile(first, QByteArray(100, 'a') + mp42 + "first video");
    GYTest::writeFile(second, QByteArray(100, 'b') + mp42 + "second video");
    const QString one = GYCScriptsImages::get().extractMotionPhoto(first);
    const QString two = GYCScriptsImages::get().extractMotionPhoto(second);
    QVERIFY(one != two);
    QCOMPARE(GYTest::readFile(one), mp42 + "first video");
    QCOMPARE(GYTest::readFile(two), mp42 + "second video");
    // A photo that does not exist yields an empty path.
    QCOMPARE(GYCScriptsImages::get().extractMotionPhoto(m_dir.filePath(QStringLiteral("missing.jpg"))), QString());
}

void TestMediaHelpers::orientation_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    // Without a tag the result is 1; the values 3, 6 and 8 come back as written, and the
    // out-of-range 0 and 9 also fall back to 1.
    QTest::newRow("none") << QString() << 1;
    QTest::newRow("6") << "6" << 6;
    QTest::newRow("3") << "3" << 3;
    QTest::newRow("8") << "8" << 8;
    QTest::newRow("9") << "9" << 1;
    QTest::newRow("0") << "0" << 1;
}

void TestMediaHelpers::orientation()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    const QString photo = m_dir.filePath(QStringLiteral("o.jpg"));
    // The image is rewritten for each row, so a tag set by an earlier row cannot remain.
    GYTest::makeImage(photo, QSize(8, 8), "jpeg");
    if (!value.isEmpty())
        GYTest::setExifOrientation(photo, value);
    QCOMPARE(GYCScriptsImages::get().getExifOrientation(photo), expected);
}

void TestMediaHelpers::pageCount()
{
    const QString pdf = m_dir.filePath(QStringLiteral("three.pdf"));
    GYTest::makePdf(pdf, 3);
    QCOMPARE(GYCScriptsImages::get().getDocumentPageCount(pdf), 3);
    // A path carrying the "5::PDF::" prefix still gives the page count of the file after the
    // prefix.
    QCOMPARE(GYCScriptsImages::get().getDocumentPageCount(QStringLiteral("5::PDF::") + pdf), 3);

    const QString junk = m_dir.filePath(QStringLiteral("junk.pdf"));
    // Starts like a PDF but holds nothing usable: the count is 0, and the expected warning must be
    // logged or the test fails.
    GYTest::writeFile(junk, QByteArray("%PDF-1.4 but nothing else follows that a reader could use").repeated(3));
    QTest::ignoreMessage(QtWarningMsg, "Error occured loading PDF");
    QCOMPARE(GYCScriptsImages::get().getDocumentPageCount(junk), 0);
}

// The page count waits for the decoder, which may be busy with a file
// whose reads stall for as long as its own time limit: the answer comes
// within the load time limit all the same, as -1, and the count is left
// behind (said in the log).
void TestMediaHelpers::pageCountTooLate()
{
    // Skips the test when the stalling file system cannot be set up here.
    GYTest::StallingFileSystem stalling;
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    constexpr int holdMs = 60000;
    GYCDecoderClient &client = GYCDecoderClient::get();
    // The limit is raised to the hold time so the busy request keeps waiting on the stalled reads;
    // the guard restores 20000 however the test ends.
    client.setTimeLimit(holdMs);
    const auto reset = qScopeGuard([&client] { client.setTimeLimit(20000); });
    // The drawing's bytes are repeated 2000 times, making a file large enough that decoding must
    // read from the stalled file system.
    const QString drawing =
        stalling.addFile(QStringLiteral("stalled.svg"), GYTest::svgDrawing(QSize(30, 20), Qt::red).repeated(2000));
    stalling.holdReadsFrom(0, holdMs);
    std::atomic<bool> done{false};
    // The busy decode runs on its own thread because it blocks until the reads are released; done
    // tells the main thread whether it has returned.
    std::thread busy([&] {
        QSize orig;
        QImage img;
        bool held = false;
        client.decode(drawing, QSize(30, 20), {QStringLiteral("svg")}, {}, orig, img, held);
        done = true;
    });
    // Declared after reset, so it runs first: the stall is released so decode can return, the
    // thread is joined, and only then is the limit restored.
    const auto join = qScopeGuard([&] {
        stalling.release();
        busy.join();
    });
    // Waits until a read is actually held, so the page count below really meets a busy decoder.
    QVERIFY2(GYTest::waitFor([&] { return stalling.heldNow() > 0; }, holdMs / 2), "the decoder does not read the drawing");

    // (the limit the busy request began with stays its own)
    client.setTimeLimit(500);
    const QString pdf = m_dir.filePath(QStringLiteral("waiting.pdf"));
    GYTest::makePdf(pdf, 2);
    GYCScriptsImagesQML images;
    QSignalSpy ready(&images, &GYCScriptsImagesQML::documentPageCountReady);
    // The warning naming this PDF must appear, or the test fails.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Reading %1 takes too long, it is left behind").arg(pdf)));
    // The request is asynchronous; the answer arrives through documentPageCountReady carrying the
    // path and the count.
    images.requestDocumentPageCount(pdf);
    QVERIFY2(GYTest::waitFor([&] { return !ready.isEmpty(); }, holdMs / 2), "no answer within the load time limit");
    QCOMPARE(ready.constFirst().value(0).toString(), pdf);
    // -1 is the answer given when the count takes too long.
    QCOMPARE(ready.constFirst().value(1).toInt(), -1);
    // Proves the answer came while the decoder was still held and the busy decode had not
    // returned.
    QVERIFY2(stalling.heldNow() > 0 && !done, "the answer came only once the decoder was free");

    // the count left behind answers nothing once it is done
    stalling.release();
    // After release, both the busy decode and the detached count finish; processEvents delivers
    // any queued late signal, which must not add a second answer.
    QVERIFY(GYTest::waitFor([&] { return done.load(); }, holdMs));
    QVERIFY(GYTest::waitFor([&] { return GYCDetachedWork::stillRunning() == 0; }, holdMs));
    QCoreApplication::processEvents();
    QCOMPARE(ready.size(), 1);
}

void TestMediaHelpers::textContents()
{
    const QString text = QString::fromUtf8("Grüße, 世界\nzweite Zeile\n");
    GYTest::writeFile(m_dir.filePath(QStringLiteral("utf8.txt")), text.toUtf8());
    // Written as UTF-16LE with a byte order mark; both files must read back as the same text.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    GYTest::writeFile(m_dir.filePath(QStringLiteral("utf16.txt")), utf16.encode(text));

    QCOMPARE(GYCScriptsImages::get().getTextFileContents(m_dir.filePath(QStringLiteral("utf8.txt"))), text);
    QCOMPARE(GYCScriptsImages::get().getTextFileContents(m_dir.filePath(QStringLiteral("utf16.txt"))), text);

    // a large UTF-16 file is cut after a line break too: whole characters,
    // two bytes each after the mark
    QString lines;
    // Every line is 49 ASCII characters plus a newline, so 50 characters, 100 bytes in UTF-16.
    for (int i = 0; i < 6000; ++i)
        lines += QString::number(i).leftJustified(49, QLatin1Char('.')) + QLatin1Char('\n');
    QStringEncoder utf16big(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    GYTest::writeFile(m_dir.filePath(QStringLiteral("utf16big.txt")), utf16big.encode(lines));
    const QVariantMap cut = GYCScriptsImages::get().getTextFileExcerpt(m_dir.filePath(QStringLiteral("utf16big.txt")));
    // Bytes after the 2-byte mark, halved, give the characters that fit, rounded down to whole
    // 50-character lines; for a bound of 1102 that is 1100 / 2 = 550, cut to 550, and shownBytes 2
    // + 1100.
    const qsizetype chars = (GYCScriptsImages::maxTextBytes - 2) / 2 / 50 * 50;
    QVERIFY(cut.value(QStringLiteral("text")).toString() == lines.left(chars));
    QCOMPARE(cut.value(QStringLiteral("shownBytes")).toLongLong(), 2 + 2 * chars);
    QCOMPARE(cut.value(QStringLiteral("cut")).toBool(), true);

    // A missing file gives an empty string and a "File does not exist: " warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^File does not exist: ")));
    QCOMPARE(GYCScriptsImages::get().getTextFileContents(m_dir.filePath(QStringLiteral("nothing.txt"))), QString());
}

void TestMediaHelpers::textExcerpt_data()
{
    QTest::addColumn<QByteArray>("content");
    // the bytes of the file that are shown; the text is their decoding
    QTest::addColumn<qint64>("shown");
    // -1 sets no character limit; those rows also check that getTextFileContents returns the same
    // text as the excerpt.
    QTest::addColumn<int>("maxChars");

    using S = GYCScriptsImages;
    // count lines of width bytes, numbered so that no two are alike
    const auto lines = [](int count, int width) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += QByteArray::number(i).leftJustified(width - 1, '.') + '\n';
        return text;
    };
    QTest::newRow("small file") << QByteArray("one\ntwo\n") << qint64(8) << -1;
    QTest::newRow("empty file") << QByteArray() << qint64(0) << -1;
    // The lines fill exactly maxTextBytes, so the file is shown whole and not cut.
    QTest::newRow("exactly the byte bound") << lines(int(S::maxTextBytes / 64), 64) << S::maxTextBytes << -1;
    // Over the byte bound the excerpt ends at the last whole line that fits: a bound of 1050 would
    // show 1000 bytes, ten lines.
    QTest::newRow("log over the byte bound: whole lines") << lines(6000, 100) << S::maxTextBytes / 100 * 100 << -1;
    // The line bound ends the excerpt first here: maxTextLines lines of 2 bytes each.
    QTest::newRow("short lines over the line bound") << QByteArray("x\n").repeated(S::maxTextLines + 5)
                                                     << qint64(S::maxTextLines) * 2 << -1;
    // 26 lines of 5000 bytes fill all but 1072 bytes of what long lines may hold
    QTest::newRow("long lines") << lines(40, 5000) << qint64(S::maxLongLineUnits) << -1;
    // "aé€" is 6 bytes; the bound ends one byte into an "é"
    QTest::newRow("one line of characters of one to three bytes")
        << QString::fromUtf8("aé€").repeated(60000).toUtf8() << qint64(S::maxLongLineUnits / 6 * 6 + 1) << -1;
    // The 3 bytes of the UTF-8 mark count towards the bound and towards the shown bytes; the lines
    // after it are still cut whole.
    QTest::newRow("UTF-8 mark") << QByteArray("\xef\xbb\xbf", 3) + lines(6000, 100)
                                << 3 + (S::maxTextBytes - 3) / 100 * 100 << -1;
    // Five characters "aé€\na" are 1 + 2 + 3 + 1 + 1 = 8 bytes: the limit counts characters, not
    // bytes.
    QTest::newRow("characters asked for") << QString::fromUtf8("aé€\n").repeated(10).toUtf8() << qint64(1 + 2 + 3 + 1 + 1) << 5;
    // Asking for exactly as many characters as the file holds is not a cut.
    QTest::newRow("characters asked for, all of them") << QByteArray("abc\n") << qint64(4) << 4;
}

void TestMediaHelpers::textExcerpt()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, shown);
    QFETCH(int, maxChars);
    const QString path = m_dir.filePath(QStringLiteral("excerpt.txt"));
    GYTest::writeFile(path, content);

    const QVariantMap excerpt = GYCScriptsImages::get().getTextFileExcerpt(path, maxChars);
    // The expected text is the decoding of the shown bytes, so every row is checked against its
    // own byte count.
    const QString expected = QString::fromUtf8(content.left(shown));
    QCOMPARE(excerpt.value(QStringLiteral("shownBytes")).toLongLong(), shown);
    QCOMPARE(excerpt.value(QStringLiteral("fileBytes")).toLongLong(), qint64(content.size()));
    // cut is true exactly when fewer bytes are shown than the file holds.
    QCOMPARE(excerpt.value(QStringLiteral("cut")).toBool(), shown < content.size());
    // Comparing lengths first gives a readable failure; QVERIFY on the texts prints neither of the
    // large strings.
    QCOMPARE(excerpt.value(QStringLiteral("text")).toString().size(), expected.size());
    QVERIFY(excerpt.value(QStringLiteral("text")).toString() == expected);
    QCOMPARE(excerpt.value(QStringLiteral("shownSize")).toString(), GYCScriptsImages::sizeText(shown));
    QCOMPARE(excerpt.value(QStringLiteral("fileSize")).toString(), GYCScriptsImages::sizeText(content.size()));
    if (maxChars < 0)
        QVERIFY(GYCScriptsImages::get().getTextFileContents(path) == expected);
}

void TestMediaHelpers::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << "0 bytes";
    QTest::newRow("below a thousand") << qint64(999) << "999 bytes";
    // A thousand bytes already show as KB with one decimal, while the unit is 1024: 1536 bytes is
    // 1.5 KB.
    QTest::newRow("a thousand") << qint64(1000) << "1.0 KB";
    QTest::newRow("one and a half KB") << qint64(1536) << "1.5 KB";
    // 524200 / 1024 is about 511.9, shown rounded with no decimal as 512 KB.
    QTest::newRow("just below the bound") << qint64(524200) << "512 KB";
    // 1048500 / 1024 is about 1023.9 KB, which rounds up to 1024 and is shown as 1.0 MB.
    QTest::newRow("just below 1 MB") << qint64(1048500) << "1.0 MB";
    QTest::newRow("ten MB") << qint64(10) * 1024 * 1024 << "10 MB";
    // About 9.97 MB rounds to 10 and is shown like exactly ten MB, with no decimal.
    QTest::newRow("rounds up to ten") << qint64(9.97 * 1024 * 1024) << "10 MB";
    // 209715284 bytes is just under 200 MB and shows as 200 MB.
    QTest::newRow("200 MB log") << qint64(209715284) << "200 MB";
    QTest::newRow("1.5 GB") << qint64(1536) * 1024 * 1024 << "1.5 GB";
}

void TestMediaHelpers::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(GYCScriptsImages::sizeText(bytes), text);
}

void TestMediaHelpers::cover()
{
    QTemporaryDir album;
    // The song is empty; only the folder it sits in matters.
    GYTest::writeFile(album.filePath(QStringLiteral("song.mp3")), "");
    GYTest::writeFile(album.filePath(QStringLiteral("COVER.PNG")), "x");
    GYTest::writeFile(album.filePath(QStringLiteral("cover.jpg")), "x");
    GYTest::writeFile(album.filePath(QStringLiteral("a.jpg")), "x");
    // Of COVER.PNG, cover.jpg and a.jpg, the result is cover.jpg.
    QCOMPARE(GYCScriptsImages::get().findCoverImageNextToFile(album.filePath(QStringLiteral("song.mp3"))),
             album.filePath(QStringLiteral("cover.jpg")));

    QTemporaryDir other;
    GYTest::writeFile(other.filePath(QStringLiteral("song.mp3")), "");
    GYTest::writeFile(other.filePath(QStringLiteral("cover.gif")), "x");
    GYTest::writeFile(other.filePath(QStringLiteral("folder.jpg")), "x");
    // cover.gif and folder.jpg are not accepted, and a directory named cover.jpg is no cover, so
    // nothing is found.
    QVERIFY(QDir().mkpath(other.filePath(QStringLiteral("cover.jpg"))));
    QCOMPARE(GYCScriptsImages::get().findCoverImageNextToFile(other.filePath(QStringLiteral("song.mp3"))), QString());

    // the viewer reads the cover in the program itself: gzip data, which
    // Qt's readers take for a compressed drawing, is no cover
    QTemporaryDir disguised;
    GYTest::writeFile(disguised.filePath(QStringLiteral("song.mp3")), "");
    GYTest::writeFile(disguised.filePath(QStringLiteral("cover.jpg")),
                      GYTest::gzipped(GYTest::svgDrawing(QSize(8, 8), Qt::red)));
    GYTest::writeFile(disguised.filePath(QStringLiteral("cover.png")), GYTest::pngBytes(QSize(8, 8), Qt::red));
    // The valid PNG wins over the gzipped drawing named cover.jpg, so the file's content is
    // checked, not only its name.
    QCOMPARE(GYCScriptsImages::get().findCoverImageNextToFile(disguised.filePath(QStringLiteral("song.mp3"))),
             disguised.filePath(QStringLiteral("cover.png")));
}

GY_TEST_MAIN(TestMediaHelpers)

#include "tst_gyc_mediahelpers.moc"
