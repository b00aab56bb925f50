/*
 * Tests GYCLoadFileRAW in two ways. chooseSource is checked as a pure decision between the
 * embedded preview, a half-size development and a full development, given a request, the photo's
 * sizes and the preview's size. load is checked on small DNG fixtures that initTestCase writes
 * once into a temporary directory. Each load row checks the returned image's size, the reported
 * original size and the kept full image. It also checks the centre colour, which tells a preview
 * from a development, and the dark corner, which shows how the picture was turned.
 */
#include "files/plugins/gyc_loadfile_raw.h"

#include "gytesthelper.h"

#include <QBuffer>

using Source = GYCLoadFileRAW::Source;
// Lets Source be a QTest column type, so its rows can be fetched with QFETCH.
Q_DECLARE_METATYPE(GYCLoadFileRAW::Source)

namespace {

// A colour counts as red only with red above 150 and both other channels below 90; for example,
// (200, 40, 40) passes.
bool reddish(const QColor &c)
{
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}

bool bluish(const QColor &c)
{
    return c.blue() > 150 && c.red() < 90 && c.green() < 90;
}

// Compares the channels only with each other, so black passes too; load() adds a lightness check
// to rule that out.
bool grey(const QColor &c)
{
    return qAbs(c.red() - c.green()) < 3 && qAbs(c.green() - c.blue()) < 3;
}

// Integer halves: a 160x120 image is read at (80, 60).
QColor centre(const QImage &img)
{
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

// The corners that are black, looked at a little inside the picture: the
// fixtures' raw data and bitmap previews have one, where they start.
QString darkCorners(const QImage &img)
{
    // Samples a twentieth in from each edge; for 320x240 the points are (16, 12), (303, 12), (16,
    // 227) and (303, 227).
    const int left = img.width() / 20;
    const int top = img.height() / 20;
    const int right = img.width() - 1 - left;
    const int bottom = img.height() - 1 - top;
    const QList<std::pair<QString, QPoint>> corners{{QStringLiteral("top left"), {left, top}},
                                                    {QStringLiteral("top right"), {right, top}},
                                                    {QStringLiteral("bottom left"), {left, bottom}},
                                                    {QStringLiteral("bottom right"), {right, bottom}}};
    QStringList dark;
    for (const auto &[name, point] : corners) {
        // Names are gathered in the list's fixed order, so an expected string must name corners in
        // that order; with none dark the result is empty.
        if (img.pixelColor(point).lightness() < 40)
            dark << name;
    }
    return dark.join(QStringLiteral(", "));
}

} // namespace

class TestLoadFileRaw : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chooseSource_data();
    void chooseSource();
    void load_data();
    void load();
    void notARawFile();

private:
    // Only joins the name onto the temporary directory; it does not check that the file exists.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Holds every fixture; the directory is removed together with the test object.
    QTemporaryDir m_dir;
};

void TestLoadFileRaw::initTestCase()
{
    // 320x240 photos whose previews are red bitmaps, a blue JPEG, and a
    // JPEG stream that stops after its frame header.
    GYTest::makeDng(path("preview160.dng"), {"--raw", "320x240", "--preview", "160x120"});
    // This preview is smaller than every request made of it below, so loading it always develops
    // the raw data.
    GYTest::makeDng(path("preview100.dng"), {"--raw", "320x240", "--preview", "100x75"});

    // Also serves notARawFile as input that is not raw.
    QVERIFY(GYTest::solidImage(QSize(200, 150), Qt::blue).save(path("blue.jpg")));
    GYTest::makeDng(path("jpegpreview.dng"), {"--raw", "320x240", "--preview-jpeg", path("blue.jpg")});

    const QByteArray headerOnly = QByteArray::fromHex("ffd8"
                                                      "ffc0001108009600c803012200021101031101"
                                                      "ffd9");
    GYTest::writeFile(path("broken.jpg"), headerOnly);
    GYTest::makeDng(path("brokenpreview.dng"), {"--raw", "320x240", "--preview-jpeg", path("broken.jpg")});

    GYTest::makeDng(path("mono.dng"), {"--raw", "64x48", "--mono"});

    // portrait photos stored in landscape: turned clockwise and counter-clockwise
    GYTest::makeDng(path("turned6.dng"), {"--raw", "320x240", "--preview", "160x120", "--orientation", "6"});
    GYTest::makeDng(path("turned8.dng"), {"--raw", "320x240", "--preview", "160x120", "--orientation", "8"});
}

void TestLoadFileRaw::chooseSource_data()
{
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QSize>("preview");
    QTest::addColumn<Source>("expected");

    // All rows but the last measure against a 6000x4000 photo; its half size is 3000x2000.
    const QSize photo(6000, 4000);
    QTest::newRow("preview big enough") << QSize(800, 600) << photo << QSize(1616, 1080) << Source::Preview;
    QTest::newRow("preview exactly the request") << QSize(1616, 1080) << photo << QSize(1616, 1080) << Source::Preview;
    // Fitted into 2000x1500, the photo is 2000x1333: wider than the 1616 preview, but within the
    // half size.
    QTest::newRow("half size") << QSize(2000, 1500) << photo << QSize(1616, 1080) << Source::HalfSize;
    // Fitted into 3000x4000, the photo is 3000x2000, exactly what the half size gives.
    QTest::newRow("half size, exactly twice as wide") << QSize(3000, 4000) << photo << QSize(1616, 1080)
                                                      << Source::HalfSize;
    // Fitted into 3500x2500, the photo is 3500x2333, beyond the half size, so only a full
    // development serves.
    QTest::newRow("full") << QSize(3500, 2500) << photo << QSize(1616, 1080) << Source::Full;
    QTest::newRow("full size asked") << QSize(-1, -1) << photo << QSize(1616, 1080) << Source::Full;
    QTest::newRow("no preview: half size") << QSize(800, 600) << photo << QSize(0, 0) << Source::HalfSize;
    QTest::newRow("no preview: full") << QSize(-1, -1) << photo << QSize(0, 0) << Source::Full;
    // A preview covering 98.3 % of the width and 98.75 % of the height stands in even for a
    // full-size request.
    QTest::newRow("near-full preview, full size asked") << QSize(-1, -1) << photo << QSize(5900, 3950) << Source::Preview;
    QTest::newRow("near-full preview, large request") << QSize(5999, 3999) << photo << QSize(5900, 3950)
                                                     << Source::Preview;
    // At 97 % of the width, the preview no longer stands in.
    QTest::newRow("preview 3 % short") << QSize(-1, -1) << photo << QSize(5820, 4000) << Source::Full;
    QTest::newRow("small photo never takes the shortcut") << QSize(-1, -1) << QSize(1000, 800) << QSize(1000, 800)
                                                          << Source::Full;
}

void TestLoadFileRaw::chooseSource()
{
    QFETCH(QSize, request);
    QFETCH(QSize, photo);
    QFETCH(QSize, preview);
    QFETCH(Source, expected);
    // The second call transposes every size and sets the trailing flag, and expects the same
    // choice as the upright call.
    QCOMPARE(GYCLoadFileRAW::chooseSource(request, {photo, photo, preview}), expected);
    // stored on its side and turned by its orientation: measured upright
    QCOMPARE(GYCLoadFileRAW::chooseSource(request, {photo.transposed(), photo.transposed(), preview.transposed(), true}),
             expected);
}

void TestLoadFileRaw::load_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QSize>("orig");
    QTest::addColumn<QSize>("full");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("dark");

    // The orig column is the size of the decoded source (preview, half or full development), not
    // the photo's size; full stays 0x0 unless a full development was made.
    QTest::newRow("bitmap preview") << path("preview160.dng") << QSize(100, 100) << QSize(160, 120) << QSize(160, 120)
                                    << QSize(0, 0) << "red" << "top left";
    // The blue JPEG is solid, so it has no dark corner.
    QTest::newRow("jpeg preview") << path("jpegpreview.dng") << QSize(150, 150) << QSize(200, 150) << QSize(200, 150)
                                  << QSize(0, 0) << "blue" << "";
    // The half size is returned unscaled at 160x120, although that is larger than the 150x100
    // request.
    QTest::newRow("half size") << path("preview100.dng") << QSize(150, 100) << QSize(160, 120) << QSize(160, 120)
                               << QSize(0, 0) << "" << "top left";
    // The 320x240 development is fitted into 200x200 as 200x150, while the unscaled image is kept
    // in fullImg.
    QTest::newRow("full, fitted") << path("preview100.dng") << QSize(200, 200) << QSize(200, 150) << QSize(320, 240)
                                  << QSize(320, 240) << "" << "top left";
    QTest::newRow("full size") << path("preview160.dng") << QSize(-1, -1) << QSize(320, 240) << QSize(320, 240)
                               << QSize(320, 240) << "" << "top left";
    // The preview cannot be decoded, so the raw data is developed at half size instead.
    QTest::newRow("broken preview is developed") << path("brokenpreview.dng") << QSize(100, 100) << QSize(160, 120)
                                                 << QSize(160, 120) << QSize(0, 0) << "" << "top left";
    QTest::newRow("monochrome") << path("mono.dng") << QSize(-1, -1) << QSize(64, 48) << QSize(64, 48) << QSize(64, 48)
                                << "grey" << "top left";

    // the preview is 120x160 upright: big enough for a portrait window
    QTest::newRow("turned clockwise, preview") << path("turned6.dng") << QSize(110, 150) << QSize(120, 160)
                                               << QSize(120, 160) << QSize(0, 0) << "red" << "top right";
    // Turned clockwise, the fixture's dark top-left corner ends up at the top right.
    QTest::newRow("turned clockwise, full size") << path("turned6.dng") << QSize(-1, -1) << QSize(240, 320)
                                                 << QSize(240, 320) << QSize(240, 320) << "" << "top right";
    QTest::newRow("turned counter-clockwise, preview") << path("turned8.dng") << QSize(110, 150) << QSize(120, 160)
                                                       << QSize(120, 160) << QSize(0, 0) << "red" << "bottom left";
    // The upright 120x160 preview falls short of the 170 height, so a half size is developed; it
    // also measures 120x160.
    QTest::newRow("turned counter-clockwise, half size") << path("turned8.dng") << QSize(120, 170) << QSize(120, 160)
                                                         << QSize(120, 160) << QSize(0, 0) << "" << "bottom left";
    QTest::newRow("turned counter-clockwise, full size") << path("turned8.dng") << QSize(-1, -1) << QSize(240, 320)
                                                         << QSize(240, 320) << QSize(240, 320) << "" << "bottom left";
}

void TestLoadFileRaw::load()
{
    QFETCH(QString, file);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    QFETCH(QSize, orig);
    QFETCH(QSize, full);
    QFETCH(QString, colour);
    QFETCH(QString, dark);

    QSize origSize;
    QImage img;
    QImage fullImg;
    // An empty string means success; otherwise the string holds the error text.
    QCOMPARE(GYCLoadFileRAW::load(file, request, origSize, img, fullImg), QString());
    QCOMPARE(img.size(), expected);
    QCOMPARE(origSize, orig);
    QCOMPARE(fullImg.size(), full);
    if (colour == QLatin1String("red"))
        QVERIFY(reddish(centre(img)));
    if (colour == QLatin1String("blue"))
        QVERIFY(bluish(centre(img)));
    if (colour == QLatin1String("grey")) {
        QVERIFY(grey(centre(img)));
        QVERIFY(centre(img).lightness() > 20);
    }
    // a development is never the red or blue preview
    if (colour.isEmpty())
        QVERIFY(!reddish(centre(img)) && !bluish(centre(img)));
    // Also checks the orientation, since a turned picture moves its dark corner.
    QCOMPARE(darkCorners(img), dark);
}

void TestLoadFileRaw::notARawFile()
{
    // Preset to 7x7 to show that a failed load leaves it untouched.
    QSize origSize(7, 7);
    QImage img;
    QImage fullImg;
    // Must be registered before load(), which emits the warning during the call.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to run open_file: .")));
    const QString text = GYCLoadFileRAW::load(path("blue.jpg"), QSize(100, 100), origSize, img, fullImg);
    // The prefix is 25 characters long, so the text must carry a reason after it.
    QVERIFY2(text.startsWith(QLatin1String("Failed to run open_file: ")) && text.size() > 25, qPrintable(text));
    QVERIFY(img.isNull());
    QVERIFY(fullImg.isNull());
    QCOMPARE(origSize, QSize(7, 7));
}

GY_TEST_MAIN(TestLoadFileRaw)

#include "tst_gyc_loadfile_raw.moc"
