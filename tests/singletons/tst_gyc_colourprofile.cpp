/*
 * Tests how GYCScriptsOther converts images that carry a colour space to sRGB with Little CMS, and
 * how it maps Qt pixel formats to Little CMS pixel types. Inputs come from pattern(), are tagged
 * with withColourSpace(), and are checked with difference() against Qt's own
 * convertedToColorSpace(), allowing 2 steps per 8-bit channel. Other tests cover padded rows and
 * kept alpha. They also check that untagged and sRGB-like images are left alone and that failures
 * keep the image unchanged with exact warnings. A further test runs conversions from two threads
 * at once. The allocation test caps the process address space, which relies on Linux /proc.
 */
#include "singletons/gyc_scriptsother.h"

#include "gytesthelper.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>

#include <lcms2.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>

// Lets QTest::addColumn and QFETCH carry a named colour space as a column of test data.
Q_DECLARE_METATYPE(QColorSpace::NamedColorSpace)

namespace {

// Every test calls the same get() instance; twoThreadsAtOnce calls get() directly from its
// threads.
GYCScriptsOther &scripts()
{
    return GYCScriptsOther::get();
}

// Colours that differ from pixel to pixel and, read as Adobe RGB or Display
// P3, lie well inside sRGB: Little CMS converts 16-bit pixels through a
// precalculated table that is coarse where colours are clipped at the edge
// of the gamut. The alpha is opaque unless a fixed one is given.
QImage pattern(const QSize &size, QImage::Format format, int alpha = 255)
{
    // Pixels are drawn in ARGB32 so that qRgba works for every target format. For a 37x23 image,
    // red runs from 110 at x=0 to 110 + 36*100/37 = 207 at x=36, and green from 170 down to 170 -
    // 22*80/23 = 94. Blue stays between 100 and 189.
    QImage img(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y,
                         qRgba(110 + x * 100 / size.width(), 170 - y * 80 / size.height(), 100 + (x * 7 + y * 13) % 90,
                               alpha));
    }
    // Converting last gives every format the same colours, as far as the format can hold them;
    // RGB32 drops the alpha and Indexed8 gets a palette.
    return img.convertToFormat(format);
}

// The image is taken by value, so the caller's image keeps its own colour space.
QImage withColourSpace(QImage img, const QColorSpace &colourSpace)
{
    img.setColorSpace(colourSpace);
    return img;
}

// "" when both images hold the same colours and alpha within the tolerance
// (in 8-bit steps), else where and how they differ first.
QString difference(const QImage &actual, const QImage &expected, int tolerance)
{
    // Sizes are checked first because the pixel loop indexes both images with the coordinates of
    // the first.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    // Both images are brought to ARGB32 so that formats such as RGB888, RGBX64 and premultiplied
    // ones are compared as 8-bit unpremultiplied channels; this is why the tolerance counts 8-bit
    // steps.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = e.pixel(x, y);
            // Each channel is compared separately; with tolerance 2, red 120 against 122 passes
            // and 120 against 123 fails. The first failing pixel in row order is reported as eight
            // hex digits, alpha first.
            if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance
                || qAbs(qBlue(p) - qBlue(q)) > tolerance || qAbs(qAlpha(p) - qAlpha(q)) > tolerance)
                return QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                    .arg(x)
                    .arg(y)
                    .arg(p, 8, 16, QLatin1Char('0'))
                    .arg(q, 8, 16, QLatin1Char('0'));
        }
    }
    // Callers treat an empty result as a match and test it with isEmpty().
    return QString();
}

// An ICC profile for grey pixels with a gamma of 2.2, as Qt sees it.
QColorSpace greyColourSpace()
{
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
    // The profile has one grey channel, which greyImageWithGreyProfile pairs with a Grayscale8
    // image.
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    return QColorSpace::fromIccProfile(GYTest::takeIccProfile(profile));
}

// The address space this process has reserved now.
rlim_t reservedAddressSpace()
{
    // Returns 0 when the file cannot be read or has no VmSize line; the cap then becomes just the
    // added margin.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').constFirst().toULongLong()) * 1024;
    }
    return 0;
}

// Caps the address space of this process while it lives.
class AddressSpaceCap
{
public:
    // Only the soft limit is lowered, so the destructor can raise it back to the saved value. If
    // setrlimit refuses the value, applied() is false and the test fails instead of running
    // without a cap.
    explicit AddressSpaceCap(rlim_t bytes)
    {
        getrlimit(RLIMIT_AS, &m_previous);
        rlimit capped = m_previous;
        capped.rlim_cur = bytes;
        m_applied = setrlimit(RLIMIT_AS, &capped) == 0;
    }
    // The limit is restored when the scope ends, even when a QVERIFY inside it returns early.
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &m_previous); }
    bool applied() const { return m_applied; }

private:
    rlimit m_previous{};
    bool m_applied = false;
};

// Exact warning texts passed to QTest::ignoreMessage; a const char* message must match the whole
// warning, so any change of wording in the converter makes these tests fail.
const char *const noTransform = "Error creating transform for external color profile";
const char *const unknownFormat = "Unknown image format. Attempting to convert image to format known to LCMS2.";

} // namespace

class TestColourProfile : public QObject
{
    Q_OBJECT

private slots:
    void toLcmsFormat_data();
    void toLcmsFormat();
    void matchesQtConversion_data();
    void matchesQtConversion();
    void oddWidthRowsDoNotShear();
    void alphaIsKept_data();
    void alphaIsKept();
    void withoutColourSpace_data();
    void withoutColourSpace();
    void taggedPng_data();
    void taggedPng();
    void completelyBlackImageIsKept();
    void nullImage();
    void greyImageWithGreyProfile();
    void resultThatCannotBeAllocated();
    void twoThreadsAtOnce();
};

// An expected value of 0 means the format has no Little CMS type and must be converted before any
// transform.
void TestColourProfile::toLcmsFormat_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("expected");

    const auto row = [](const char *tag, QImage::Format format, cmsUInt32Number type) {
        QTest::newRow(tag) << format << int(type);
    };
    // Both 32-bit formats map to BGRA because Qt stores each pixel as one 32-bit word, whose bytes
    // lie in B, G, R, A order on little-endian machines.
    row("RGB32", QImage::Format_RGB32, TYPE_BGRA_8);
    row("ARGB32", QImage::Format_ARGB32, TYPE_BGRA_8);
    row("RGB888", QImage::Format_RGB888, TYPE_RGB_8);
    row("RGBX8888", QImage::Format_RGBX8888, TYPE_RGBA_8);
    row("RGBA8888", QImage::Format_RGBA8888, TYPE_RGBA_8);
    row("Grayscale8", QImage::Format_Grayscale8, TYPE_GRAY_8);
    // The 64-bit formats hold 16 bits per channel in R, G, B, A order, hence the 16-bit RGBA
    // types.
    row("RGBX64", QImage::Format_RGBX64, TYPE_RGBA_16);
    row("RGBA64", QImage::Format_RGBA64, TYPE_RGBA_16);
    row("Grayscale16", QImage::Format_Grayscale16, TYPE_GRAY_16);
    row("BGR888", QImage::Format_BGR888, TYPE_BGR_8);

    // everything else is converted before Little CMS sees it
    row("ARGB32_Premultiplied", QImage::Format_ARGB32_Premultiplied, 0);
    row("RGBA8888_Premultiplied", QImage::Format_RGBA8888_Premultiplied, 0);
    row("RGBA64_Premultiplied", QImage::Format_RGBA64_Premultiplied, 0);
    row("Indexed8", QImage::Format_Indexed8, 0);
    row("Mono", QImage::Format_Mono, 0);
    row("RGB16", QImage::Format_RGB16, 0);
    row("RGB30", QImage::Format_RGB30, 0);
    row("A2BGR30_Premultiplied", QImage::Format_A2BGR30_Premultiplied, 0);
    row("Alpha8", QImage::Format_Alpha8, 0);
    row("RGBA32FPx4", QImage::Format_RGBA32FPx4, 0);
    row("Invalid", QImage::Format_Invalid, 0);
}

void TestColourProfile::toLcmsFormat()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, expected);

    QCOMPARE(scripts().toLcmsFormat(format), expected);
}

void TestColourProfile::matchesQtConversion_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QColorSpace::NamedColorSpace>("profile");
    QTest::addColumn<QImage::Format>("resultFormat");

    // Odd width throughout, so that 24-bit rows are padded.
    QTest::newRow("RGB32, Adobe RGB") << QImage::Format_RGB32 << QColorSpace::AdobeRgb << QImage::Format_RGB32;
    QTest::newRow("ARGB32, Display P3") << QImage::Format_ARGB32 << QColorSpace::DisplayP3 << QImage::Format_ARGB32;
    QTest::newRow("RGB888, Adobe RGB") << QImage::Format_RGB888 << QColorSpace::AdobeRgb << QImage::Format_RGB888;
    QTest::newRow("BGR888, ProPhoto RGB") << QImage::Format_BGR888 << QColorSpace::ProPhotoRgb << QImage::Format_BGR888;
    QTest::newRow("RGBX8888, Display P3") << QImage::Format_RGBX8888 << QColorSpace::DisplayP3 << QImage::Format_RGBX8888;
    QTest::newRow("RGBA8888, Adobe RGB") << QImage::Format_RGBA8888 << QColorSpace::AdobeRgb << QImage::Format_RGBA8888;
    QTest::newRow("RGBX64, Adobe RGB") << QImage::Format_RGBX64 << QColorSpace::AdobeRgb << QImage::Format_RGBX64;
    // Only formats without a Little CMS type, and RGBA64 here, come back as ARGB32; every other
    // row keeps its format.
    QTest::newRow("RGBA64, Display P3") << QImage::Format_RGBA64 << QColorSpace::DisplayP3 << QImage::Format_ARGB32;
    QTest::newRow("ARGB32_Premultiplied, Adobe RGB")
        << QImage::Format_ARGB32_Premultiplied << QColorSpace::AdobeRgb << QImage::Format_ARGB32;
    QTest::newRow("Indexed8, Display P3") << QImage::Format_Indexed8 << QColorSpace::DisplayP3 << QImage::Format_ARGB32;
}

void TestColourProfile::matchesQtConversion()
{
    QFETCH(QImage::Format, format);
    QFETCH(QColorSpace::NamedColorSpace, profile);
    QFETCH(QImage::Format, resultFormat);

    // With a width of 37, an RGB888 row holds 111 bytes but is stored in 112, because Qt pads each
    // row to a multiple of 4 bytes.
    const QImage source = withColourSpace(pattern(QSize(37, 23), format), profile);
    QImage img = source;
    // Formats without a Little CMS type must log the conversion warning; QTest fails the test if
    // an ignored message never arrives.
    if (!scripts().toLcmsFormat(format))
        QTest::ignoreMessage(QtWarningMsg, unknownFormat);
    QVERIFY(scripts().applyEmbeddedColorProfile(img));

    QCOMPARE(img.format(), resultFormat);
    const QImage expected = source.convertedToColorSpace(QColorSpace::SRgb);
    // The result is compared with Qt's own conversion. This guard makes sure the profile moves the
    // colours by more than the tolerance, so a conversion that does nothing cannot pass.
    QVERIFY2(!difference(source, expected, 2).isEmpty(), "the profile must change the colours");
    const QString diff = difference(img, expected, 2);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestColourProfile::oddWidthRowsDoNotShear()
{
    // One bright column at x = 17 on grey. If rows were read as 111 packed bytes, each row would
    // start one byte later than the one before, and the stripe would drift and change colour from
    // row to row.
    const int stripe = 17;
    QImage source(QSize(37, 29), QImage::Format_RGB888);
    source.fill(QColor(90, 90, 90));
    for (int y = 0; y < source.height(); ++y)
        source.setPixelColor(stripe, y, QColor(250, 20, 20));
    source.setColorSpace(QColorSpace::AdobeRgb);
    // Confirms the rows really are padded, so that a shear would show.
    QVERIFY(source.bytesPerLine() > source.width() * 3);

    QImage img = source;
    QVERIFY(scripts().applyEmbeddedColorProfile(img));

    // The stripe must differ from its left neighbour, while both of its neighbours must come out
    // alike.
    QCOMPARE_NE(img.pixel(stripe, 0), img.pixel(stripe - 1, 0));
    QCOMPARE(img.pixel(stripe + 1, 0), img.pixel(stripe - 1, 0));
    for (int y = 1; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            QVERIFY2(img.pixel(x, y) == img.pixel(x, 0), qPrintable(QStringLiteral("row %1 differs at %2").arg(y).arg(x)));
    }
}

void TestColourProfile::alphaIsKept_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QImage::Format>("resultFormat");

    QTest::newRow("ARGB32") << QImage::Format_ARGB32 << QImage::Format_ARGB32;
    QTest::newRow("RGBA8888") << QImage::Format_RGBA8888 << QImage::Format_RGBA8888;
    QTest::newRow("RGBA64") << QImage::Format_RGBA64 << QImage::Format_ARGB32;
    QTest::newRow("ARGB32_Premultiplied") << QImage::Format_ARGB32_Premultiplied << QImage::Format_ARGB32;
}

void TestColourProfile::alphaIsKept()
{
    QFETCH(QImage::Format, format);
    QFETCH(QImage::Format, resultFormat);

    // The base alpha is 128, with single pixels at 0, 1 and 254, edge values where
    // premultiplication rounds most or alpha could be lost.
    QImage source = pattern(QSize(21, 11), format, 128);
    source.setPixelColor(3, 4, QColor(10, 200, 30, 0));
    source.setPixelColor(5, 6, QColor(10, 200, 30, 1));
    source.setPixelColor(7, 8, QColor(10, 200, 30, 254));
    source.setColorSpace(QColorSpace::DisplayP3);

    QImage img = source;
    if (!scripts().toLcmsFormat(format))
        QTest::ignoreMessage(QtWarningMsg, unknownFormat);
    QVERIFY(scripts().applyEmbeddedColorProfile(img));

    // Only alpha is compared pixel by pixel; the colours may change under the profile.
    QCOMPARE(img.format(), resultFormat);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            QCOMPARE(qAlpha(img.pixel(x, y)), qAlpha(source.pixel(x, y)));
    }
}

void TestColourProfile::withoutColourSpace_data()
{
    QTest::addColumn<QImage::Format>("format");

    QTest::newRow("RGB32") << QImage::Format_RGB32;
    QTest::newRow("ARGB32_Premultiplied") << QImage::Format_ARGB32_Premultiplied;
}

// Most pictures carry no profile: they are left as they are, in their own
// format, and nothing is logged.
void TestColourProfile::withoutColourSpace()
{
    QFETCH(QImage::Format, format);

    // RGB32 gets 255 because it cannot store alpha; the premultiplied image gets 200, so its
    // stored values differ from unpremultiplied ones.
    const QImage source = pattern(QSize(9, 7), format, format == QImage::Format_RGB32 ? 255 : 200);
    QVERIFY(!source.colorSpace().isValid());

    QImage img = source;
    // Any warning at all makes this test fail.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!scripts().applyEmbeddedColorProfile(img));

    QCOMPARE(img.format(), format);
    QCOMPARE(img, source);
}

void TestColourProfile::taggedPng_data()
{
    QTest::addColumn<QColorSpace>("colourSpace");
    QTest::addColumn<bool>("converted");

    QTest::newRow("sRGB") << QColorSpace(QColorSpace::SRgb) << false;
    QTest::newRow("sRGB primaries, gamma 2.2") << QColorSpace(QColorSpace::Primaries::SRgb, 2.2f) << false;
    // Linear sRGB and gamma 1.8 share the sRGB primaries yet must be converted, so the transfer
    // curve counts as well as the primaries.
    QTest::newRow("linear sRGB") << QColorSpace(QColorSpace::SRgbLinear) << true;
    QTest::newRow("sRGB primaries, gamma 1.8") << QColorSpace(QColorSpace::Primaries::SRgb, 1.8f) << true;
    QTest::newRow("ProPhoto RGB") << QColorSpace::fromIccProfile(GYTest::proPhotoProfile()) << true;
    QTest::newRow("Display P3") << QColorSpace(QColorSpace::DisplayP3) << true;
}

// A PNG that carries sRGB, or a colour space that shows as sRGB does,
// is not transformed (and nothing is logged); any other is.
void TestColourProfile::taggedPng()
{
    QFETCH(QColorSpace, colourSpace);
    QFETCH(bool, converted);
    QVERIFY(colourSpace.isValid());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tagged.png"));
    // Saving and loading again makes the colour space come from an ICC profile embedded in the
    // PNG, as with a picture from disk.
    QVERIFY(withColourSpace(pattern(QSize(31, 17), QImage::Format_RGB32), colourSpace).save(file));
    const QImage source(file);
    QVERIFY(source.colorSpace().isValid());
    QVERIFY(!source.colorSpace().iccProfile().isEmpty());

    QImage img = source;
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QCOMPARE(scripts().applyEmbeddedColorProfile(img), converted);
    if (converted) {
        const QString diff = difference(img, source.convertedToColorSpace(QColorSpace::SRgb), 2);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The colours must also differ from the source by more than the tolerance, so a conversion
        // that does nothing would fail here.
        QVERIFY2(!difference(img, source, 2).isEmpty(), "the colours must change");
    } else {
        QCOMPARE(img, source);
    }
}

void TestColourProfile::completelyBlackImageIsKept()
{
    QImage source(QSize(13, 5), QImage::Format_RGB32);
    source.fill(Qt::black);
    source.setColorSpace(QColorSpace::AdobeRgb);

    QImage img = source;
    // An all-black result counts as a failure: the call must return false and keep both the pixels
    // and the colour space.
    QTest::ignoreMessage(QtWarningMsg, "Failed to apply external color profile, image completely black");
    QVERIFY(!scripts().applyEmbeddedColorProfile(img));

    QCOMPARE(img, source);
    QCOMPARE(img.colorSpace(), source.colorSpace());
}

void TestColourProfile::nullImage()
{
    // A null image gives false, stays null and logs nothing.
    QImage img;
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(!scripts().applyEmbeddedColorProfile(img));
    QVERIFY(img.isNull());
}

void TestColourProfile::greyImageWithGreyProfile()
{
    const QColorSpace grey = greyColourSpace();
    QVERIFY(grey.isValid());
    QVERIFY(!grey.iccProfile().isEmpty());

    const QImage source = withColourSpace(pattern(QSize(8, 8), QImage::Format_Grayscale8), grey);
    QImage img = source;
    // The converter is expected to fail to build a transform here, return false and keep the
    // image.
    QTest::ignoreMessage(QtWarningMsg, noTransform);
    QVERIFY(!scripts().applyEmbeddedColorProfile(img));
    QCOMPARE(img, source);
}

void TestColourProfile::resultThatCannotBeAllocated()
{
    // A large image that exists, and no room for a second one of its size.
    QImage img(QSize(12000, 8000), QImage::Format_RGB888);
    QVERIFY(!img.isNull());
    img.fill(QColor(100, 150, 200));
    img.setColorSpace(QColorSpace::AdobeRgb);
    const QImage before = img;

    {
        const AddressSpaceCap cap(reservedAddressSpace() + 128 * 1024 * 1024);
        QVERIFY(cap.applied());
        QTest::ignoreMessage(QtWarningMsg, "Failed to apply external color profile, null image returned");
        QVERIFY(!scripts().applyEmbeddedColorProfile(img));
    }
    // img and before still share one buffer, so the image was neither written nor replaced, since
    // writing to it would detach a copy.
    QVERIFY(img.constBits() == before.constBits());
}

void TestColourProfile::twoThreadsAtOnce()
{
    // The two threads use different sizes, formats and profiles. The expected images are built
    // before the threads start, so only the conversions run at the same time.
    const QImage first = withColourSpace(pattern(QSize(301, 203), QImage::Format_RGB888), QColorSpace::AdobeRgb);
    const QImage second = withColourSpace(pattern(QSize(257, 199), QImage::Format_RGBA64, 160), QColorSpace::DisplayP3);
    const QImage firstExpected = first.convertedToColorSpace(QColorSpace::SRgb);
    const QImage secondExpected = second.convertedToColorSpace(QColorSpace::SRgb);

    std::atomic<int> failures{0};
    // Both threads increment failures, so it is atomic. Each thread runs 15 conversions on its own
    // copy of the source.
    const auto convertRepeatedly = [&failures](const QImage &source, const QImage &expected) {
        for (int i = 0; i < 15; ++i) {
            QImage img = source;
            if (!GYCScriptsOther::get().applyEmbeddedColorProfile(img) || !difference(img, expected, 2).isEmpty())
                ++failures;
        }
    };
    // std::cref passes references into the threads. The images outlive them because both threads
    // are joined before the function returns.
    std::thread a(convertRepeatedly, std::cref(first), std::cref(firstExpected));
    std::thread b(convertRepeatedly, std::cref(second), std::cref(secondExpected));
    a.join();
    b.join();
    QCOMPARE(failures.load(), 0);
}

GY_TEST_MAIN(TestColourProfile)

#include "tst_gyc_colourprofile.moc"
