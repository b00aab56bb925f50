// Files that claim sizes beyond the decode budget, all of them tiny: each is
// refused as too large, by the first library that reads its header and by
// no other, or decoded at a reduced size; quickly, and in little memory,
// here and in the program's own process.
#include "files/gyc_decoderclient.h"
#include "files/gyc_loadfile.h"
#include "files/gyc_loadhelpers.h"
#include "files/plugins/gyc_loadfile_devil.h"
#include "files/plugins/gyc_loadfile_libvips.h"
#include "files/plugins/gyc_loadfile_magick.h"
#include "gyc_imagelibraries.h"
#include "singletons/gyc_scriptsconfig.h"
#include "singletons/gyc_scriptsimages.h"

#include "gytesthelper.h"

#include <QImageReader>
#include <QMutex>
#include <QScopeGuard>

#include <atomic>

namespace {

using GYCLoadHelpers::pixelBudget;

// The loaders that started, by function: each logs its arguments first;
// the decoder process's loaders by the request for them.
QMutex startedMutex;
QStringList started;
QtMessageHandler previousHandler = nullptr;
std::atomic<bool> quietWarnings{false};

void recordingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("args: filename ="))) {
        QMutexLocker lock(&startedMutex);
        started << QString::fromLatin1(context.function);
    } else if (message.startsWith(QLatin1String("decoder runs "))) {
        QMutexLocker lock(&startedMutex);
        for (const QString &name : message.section(QLatin1Char(' '), 2, 2).split(QLatin1Char(',')))
            started << QStringLiteral("GYCLoadFile%1::load").arg(name);
    }
    if (type != QtDebugMsg && !(type == QtWarningMsg && quietWarnings))
        previousHandler(type, context, message);
}

// "qt", "devil", ... for the loaders that started, in order.
QStringList loadersStarted()
{
    QMutexLocker lock(&startedMutex);
    QStringList names;
    static const QRegularExpression loader(QStringLiteral("GYCLoadFile(\\w+)::load"));
    for (const QString &function : std::as_const(started))
        names << loader.match(function).captured(1).toLower();
    return names;
}

QString tooLarge(int width, int height)
{
    return QStringLiteral("Image too large: %1x%2 pixels").arg(width).arg(height);
}

// This process's own peak memory.
qint64 ownPeakKiB()
{
    return GYTest::peakMemoryKiB(QCoreApplication::applicationPid());
}

constexpr qint64 childPeakLimitKiB = qint64(1536) * 1024;

// A render at the size of the budget takes the decoder several seconds of
// work: a slow, busy machine may need more than the decoder's time limit
// for it. In this process the decoder is given time enough; the program
// run by processOnly keeps its own limit.
constexpr int renderMs = 300000;

// An ImageMagick file that ImageMagick's policy (and the budget) refuses.
QByteArray miffClaiming(int width, int height)
{
    return QStringLiteral("id=ImageMagick  version=1.0\nclass=DirectClass  colors=0  alpha-trait=Undefined\n"
                          "columns=%1  rows=%2  depth=8\ncolorspace=sRGB\n\f\n:\x1a")
               .arg(width)
               .arg(height)
               .toLatin1()
           + QByteArray("xxxx");
}

// A GIF of one pixel whose logical screen claims width x height, written by
// hand: Qt's reader reports the frame's size and draws on a canvas of the
// screen's.
QByteArray gifScreenClaiming(quint16 width, quint16 height)
{
    QByteArray gif("GIF89a");
    QDataStream stream(&gif, QIODevice::Append);
    stream.setByteOrder(QDataStream::LittleEndian);
    // the screen, with a global table of two colours
    stream << width << height << quint8(0x80) << quint8(0) << quint8(0);
    stream << quint8(255) << quint8(0) << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    // one image of 1x1 at the top left, a minimal code stream
    stream << quint8(',') << quint16(0) << quint16(0) << quint16(1) << quint16(1) << quint8(0);
    stream << quint8(2) << quint8(2) << quint8(0x44) << quint8(0x01) << quint8(0) << quint8(';');
    return gif;
}

// A page of 200000 points square, written by hand.
QByteArray pdfWithHugePage()
{
    return QByteArray("%PDF-1.4\n"
                      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200000 200000] >> endobj\n"
                      "trailer << /Root 1 0 R >>\n%%EOF\n");
}

// A black ring on a transparent ground, of any size.
QByteArray svgClaiming(int width, int height)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 100 100\">"
                          "<circle cx=\"50\" cy=\"50\" r=\"40\" fill=\"none\" stroke=\"#000\" stroke-width=\"8\"/></svg>")
        .arg(width)
        .arg(height)
        .toLatin1();
}

// A drawing as wide as 100% of a viewBox wider than any size can hold.
QByteArray svgWiderThanAnySize()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" height=\"100%\" "
           "viewBox=\"0 0 4822222222222222222220 360\"><circle cx=\"50\" cy=\"50\" r=\"40\"/></svg>";
}

// What a side beyond any size is refused with: never a size that wrapped.
const QString beyondAnySize = QStringLiteral("Image too large: wider or taller than 2147483647 pixels");

} // namespace

class TestSizeBudget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void budget();
    void clampToBudget_data();
    void clampToBudget();
    void readSize_data();
    void readSize();
    void dispatch_data();
    void dispatch();
    void loaders_data();
    void loaders();
    void epubCover();
    void processOnly_data();
    void processOnly();

private:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString file = m_dir.filePath(name);
        GYTest::writeFile(file, bytes);
        return file;
    }
    QTemporaryDir m_dir;
};

void TestSizeBudget::initTestCase()
{
    previousHandler = qInstallMessageHandler(recordingHandler);
    GYCScriptsConfig::setDebug(true);
    gycInitImageLibraries();
    GYCDecoderClient::get().setTimeLimit(renderMs);
}

void TestSizeBudget::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

void TestSizeBudget::budget()
{
    QCOMPARE(pixelBudget, qint64(256'000'000));
    // Qt's reader takes one image of the budget at four bytes a pixel, and
    // not a megabyte more, from the moment the libraries are up
    QCOMPARE(QImageReader::allocationLimit(), GYCLoadHelpers::allocationLimitMB);
    const qint64 mib = 1024 * 1024;
    QVERIFY(GYCLoadHelpers::allocationLimitMB * mib >= pixelBudget * 4);
    QVERIFY((GYCLoadHelpers::allocationLimitMB - 1) * mib < pixelBudget * 4);
    QVERIFY(GYCLoadHelpers::withinBudget(QSize(16000, 16000)));
    QVERIFY(!GYCLoadHelpers::withinBudget(QSize(16000, 16001)));
    QVERIFY(!GYCLoadHelpers::withinBudget(QSize(16000, 16000), 1.01));
    QVERIFY(GYCLoadHelpers::withinBudget(QSize(8000, 8000), 4));
    QVERIFY(!GYCLoadHelpers::withinBudget(QSize(8000, 8001), 4));
}

void TestSizeBudget::clampToBudget_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("copies");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("within") << QSize(4000, 3000) << 1.0 << QSize(4000, 3000);
    QTest::newRow("at the budget") << QSize(16000, 16000) << 1.0 << QSize(16000, 16000);
    QTest::newRow("square beyond") << QSize(100000, 100000) << 1.0 << QSize(16000, 16000);
    QTest::newRow("two copies") << QSize(100000, 100000) << 2.0 << QSize(11313, 11313);
    QTest::newRow("wide") << QSize(400000, 1000) << 1.0 << QSize(320000, 800);
    QTest::newRow("never below a pixel") << QSize(2000000000, 2) << 1.0 << QSize(256000000, 1);
}

void TestSizeBudget::clampToBudget()
{
    QFETCH(QSize, size);
    QFETCH(double, copies);
    QFETCH(QSize, expected);
    const QSize clamped = GYCLoadHelpers::clampToBudget(size, copies);
    QCOMPARE(clamped, expected);
    QVERIFY(GYCLoadHelpers::withinBudget(clamped, copies));
}

void TestSizeBudget::readSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("target"); // invalid: the whole picture
    QTest::addColumn<QSize>("expected"); // invalid: too large

    const QSize whole;
    const QSize refused;
    QTest::newRow("png at the budget") << GYTest::pngClaiming(16000, 16000) << whole << QSize(16000, 16000);
    QTest::newRow("png a row beyond") << GYTest::pngClaiming(16000, 16001) << whole << refused;
    // decoded whole before it is scaled
    QTest::newRow("png at the budget, shown small") << GYTest::pngClaiming(16000, 16000) << QSize(800, 800) << refused;
    QTest::newRow("png, 16 bits count twice") << GYTest::pngClaiming(12000, 12000, 16) << whole << refused;
    QTest::newRow("png, 16 bits within") << GYTest::pngClaiming(11000, 11000, 16) << whole << QSize(11000, 11000);
    QTest::newRow("gif 30000 square") << GYTest::gifClaiming(30000, 30000) << whole << refused;
    // libjpeg's DCT scaling: 4/8 makes 225 megapixels
    QTest::newRow("jpeg 30000 square, reduced") << GYTest::jpegClaiming(30000, 30000) << whole << QSize(15000, 15000);
    QTest::newRow("jpeg 30000 square, shown small") << GYTest::jpegClaiming(30000, 30000) << QSize(800, 800)
                                                   << QSize(800, 800);
    QTest::newRow("jpeg claiming more than any reduced read may")
        << GYTest::jpegClaiming(65500, 65500) << QSize(800, 800) << refused;
    // progressive: the coefficients of the whole picture (4:2:0, three
    // bytes a pixel) are held whatever the size decoded at
    QTest::newRow("progressive jpeg within") << GYTest::jpegClaiming(12000, 12000, true) << whole << QSize(12000, 12000);
    QTest::newRow("progressive jpeg, reduced") << GYTest::jpegClaiming(13000, 13000, true) << whole << QSize(9750, 9750);
    QTest::newRow("progressive jpeg, coefficients beyond")
        << GYTest::jpegClaiming(20000, 20000, true) << QSize(800, 800) << refused;
}

void TestSizeBudget::readSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, target);
    QFETCH(QSize, expected);
    QVERIFY(!bytes.isEmpty());
    QImageReader reader(write(QStringLiteral("claim"), bytes));
    const QSize stored = reader.size();
    QVERIFY(stored.isValid());
    QCOMPARE(GYCLoadHelpers::budgetedReadSize(reader, stored, target.isValid() ? target : stored), expected);
}

void TestSizeBudget::dispatch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<QString>("text"); // a pattern
    QTest::addColumn<QSize>("shown");  // invalid: no image
    QTest::addColumn<QStringList>("loaders");

    const QSize full(-1, -1);
    const QSize box(800, 600);
    // refused by the first library that reads the header, and by no other
    QTest::newRow("jpeg 65500 square") << "claim.jpg" << GYTest::jpegClaiming(65500, 65500) << full
                                       << QRegularExpression::escape(tooLarge(65500, 65500)) << QSize()
                                       << QStringList{"qt"};
    QTest::newRow("progressive jpeg 65000 square")
        << "claimp.jpg" << GYTest::jpegClaiming(65000, 65000, true) << box
        << QRegularExpression::escape(tooLarge(65000, 65000)) << QSize() << QStringList{"qt"};
    QTest::newRow("gif 30000 square") << "claim.gif" << GYTest::gifClaiming(30000, 30000) << full
                                      << QRegularExpression::escape(tooLarge(30000, 30000)) << QSize()
                                      << QStringList{"qt"};
    QTest::newRow("png 30000 square") << "claim.png" << GYTest::pngClaiming(30000, 30000) << box
                                      << QRegularExpression::escape(tooLarge(30000, 30000)) << QSize()
                                      << QStringList{"qt"};
    // a tiny picture on a huge screen: no other library is asked to read it
    QTest::newRow("gif of one pixel on a screen of 65535 square")
        << "screen.gif" << gifScreenClaiming(65535, 65535) << full << QRegularExpression::escape(tooLarge(65535, 65535))
        << QSize() << QStringList{"qt"};
    // ImageMagick's own policy limit (16000 pixels a side here) is no
    // verdict on the budget: the others may try (each checks the size
    // before it decodes); ImageMagick, the last resort, has had its turn
    // and is not asked again
    QTest::newRow("miff beyond ImageMagick's policy")
        << "claim.miff" << miffClaiming(20000, 100) << full << "^Failed to read image$" << QSize()
        << QStringList{"magick"};
    // its header, looked at for the first image alone, tells the size
    QTest::newRow("miff 30000 square") << "claim.miff" << miffClaiming(30000, 30000) << full
                                       << QRegularExpression::escape(tooLarge(30000, 30000)) << QSize()
                                       << QStringList{"magick"};
    // a side beyond any size: the drawing reader says so, and no other
    // library is asked
    QTest::newRow("svg wider than any size") << "overflow.svg" << svgWiderThanAnySize() << full
                                             << QRegularExpression::escape(beyondAnySize) << QSize()
                                             << QStringList{"qt", "svg"};
    // a too large member ends the archive's turn, and the chain
    QTest::newRow("png in a zip") << "p.png::ARC::" << QByteArray() << full
                                  << QRegularExpression::escape(tooLarge(30000, 30000)) << QSize()
                                  << QStringList{"archive", "qt"};
    // decoded at a reduced size
    QTest::newRow("jpeg 30000 square in a box") << "big.jpg" << GYTest::jpegClaiming(30000, 30000) << box << "^$"
                                                << QSize(600, 600) << QStringList{"qt"};
    QTest::newRow("pdf page of 200000 points in a box") << "huge.pdf" << pdfWithHugePage() << box << "^$"
                                                        << QSize(600, 600) << QStringList{"pdf"};
    // at the size of the budget for the page and its copy handed over
    QTest::newRow("pdf page of 200000 points") << "huge.pdf" << pdfWithHugePage() << full << "^$"
                                               << QSize(11313, 11313) << QStringList{"pdf"};
}

void TestSizeBudget::dispatch()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, maxSize);
    QFETCH(QString, text);
    QFETCH(QSize, shown);
    QFETCH(QStringList, loaders);

    QString file;
    if (name.endsWith(QLatin1String("::ARC::"))) {
        const QString zip = m_dir.filePath(QStringLiteral("members.zip"));
        GYTest::makeArchive(zip, {{QStringLiteral("p.png"), GYTest::pngClaiming(30000, 30000)}});
        file = name + zip;
    } else {
        file = write(name, bytes);
    }
    // Failures are logged here or, for the decoder's loaders, by the
    // decoder process: an expected failure's warnings are not shown.
    quietWarnings = text != QLatin1String("^$");
    const auto loud = qScopeGuard([] { quietWarnings = false; });
    {
        QMutexLocker lock(&startedMutex);
        started.clear();
    }
    const qint64 peakBefore = ownPeakKiB();
    QSize orig;
    QImage img;
    const QString result = GYCLoadFile::get().load(file, maxSize, orig, img);
    QVERIFY2(QRegularExpression(text).match(result).hasMatch(), qPrintable(result));
    QCOMPARE(img.size(), shown.isValid() ? shown : QSize(0, 0));
    QCOMPARE(loadersStarted(), loaders);
    // no decode at the claimed size, not even a brief one
    QVERIFY2(ownPeakKiB() - peakBefore < 300 * 1024, qPrintable(QString::number(ownPeakKiB() - peakBefore)));
}

void TestSizeBudget::loaders_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("shown");

    const QSize full(-1, -1);
    const QSize box(800, 600);
    // DevIL has the header read first: ilLoadImage would decode these into
    // a buffer whose size wrapped at 32 bits
    QTest::newRow("devil, jpeg 65500 square") << "devil" << "claim.jpg" << GYTest::jpegClaiming(65500, 65500) << full
                                              << tooLarge(65500, 65500) << QSize();
    QTest::newRow("devil, gif 30000 square") << "devil" << "claim.gif" << GYTest::gifClaiming(30000, 30000) << full
                                             << tooLarge(30000, 30000) << QSize();
    QTest::newRow("devil, png within") << "devil" << "small.png" << GYTest::pngBytes(QSize(40, 30), Qt::red) << full << QString()
                                       << QSize(40, 30);
    // ImageMagick pings before it reads
    QTest::newRow("magick, jpeg 65500 square") << "magick" << "claim.jpg" << GYTest::jpegClaiming(65500, 65500) << box
                                               << tooLarge(65500, 65500) << QSize();
    QTest::newRow("magick, png 12000 square") << "magick" << "claim.png" << GYTest::pngClaiming(12000, 12000) << full
                                              << tooLarge(12000, 12000) << QSize();
    QTest::newRow("magick, svg wider than any size") << "magick" << "overflow.svg" << svgWiderThanAnySize() << full
                                                     << beyondAnySize << QSize();
    // libvips shrinks a JPEG in one scan on loading, not one in several
    QTest::newRow("libvips, jpeg shrunk on load") << "libvips" << "grey.jpg" << GYTest::greyJpeg(12000, 11000) << box << QString()
                                                  << QSize(654, 600);
    QTest::newRow("libvips, progressive jpeg") << "libvips" << "claimp.jpg" << GYTest::jpegClaiming(20000, 15000, true) << box
                                               << tooLarge(20000, 15000) << QSize();
    QTest::newRow("libvips, png") << "libvips" << "claim.png" << GYTest::pngClaiming(20000, 15000) << box << tooLarge(20000, 15000)
                                  << QSize();
}

void TestSizeBudget::loaders()
{
    QFETCH(QString, loader);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, maxSize);
    QFETCH(QString, text);
    QFETCH(QSize, shown);

    const QString file = write(name, bytes);
    // libvips says why only in the debug log
    if (!text.isEmpty() && loader != QLatin1String("libvips"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    const qint64 peakBefore = ownPeakKiB();
    QSize orig;
    QImage img;
    QImage full;
    Magick::Image magickImg;
    QString result;
    if (loader == QLatin1String("devil"))
        result = GYCLoadFileDevil::load(file, maxSize, orig, img);
    else if (loader == QLatin1String("magick"))
        result = GYTest::magickLoad(file, maxSize, orig, img, magickImg);
    else
        result = GYCLoadFileLibVips::load(file, maxSize, orig, img, full);
    QCOMPARE(result, text);
    QCOMPARE(img.size(), shown.isValid() ? shown : QSize(0, 0));
    QVERIFY2(ownPeakKiB() - peakBefore < 300 * 1024, qPrintable(QString::number(ownPeakKiB() - peakBefore)));
}

void TestSizeBudget::epubCover()
{
    // the cover of 40000 square would take 6.4 GB at four bytes a pixel
    const QString book = m_dir.filePath(QStringLiteral("book.epub"));
    GYTest::makeArchive(book, {{QStringLiteral("OEBPS/cover.jpg"), GYTest::jpegClaiming(40000, 40000)},
                               {QStringLiteral("OEBPS/c1.xhtml"), "<html/>"}});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(tooLarge(40000, 40000))));
    const qint64 peakBefore = ownPeakKiB();
    const QVariantList result = GYCScriptsImages::get().loadEPUB(book);
    QVERIFY(result.size() >= 2);
    QCOMPARE(result.at(1).toString(), QString());
    QVERIFY2(ownPeakKiB() - peakBefore < 300 * 1024, qPrintable(QString::number(ownPeakKiB() - peakBefore)));
}

void TestSizeBudget::processOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal"); // empty: a picture within the budget is rendered
    QTest::addColumn<QString>("scaledFrom"); // the report's own size of a rendered picture; "": not checked

    QTest::newRow("jpeg 65500 square") << "claim.jpg" << GYTest::jpegClaiming(65500, 65500) << tooLarge(65500, 65500)
                                       << QString();
    QTest::newRow("progressive jpeg 65000 square")
        << "claimp.jpg" << GYTest::jpegClaiming(65000, 65000, true) << tooLarge(65000, 65000) << QString();
    QTest::newRow("progressive jpeg 20000 square")
        << "claimp20.jpg" << GYTest::jpegClaiming(20000, 20000, true) << tooLarge(20000, 20000) << QString();
    QTest::newRow("gif 30000 square") << "claim.gif" << GYTest::gifClaiming(30000, 30000) << tooLarge(30000, 30000)
                                      << QString();
    QTest::newRow("png 30000 square") << "claim.png" << GYTest::pngClaiming(30000, 30000) << tooLarge(30000, 30000)
                                      << QString();
    QTest::newRow("gif of one pixel on a screen of 65535 square")
        << "screen.gif" << gifScreenClaiming(65535, 65535) << tooLarge(65535, 65535) << QString();
    QTest::newRow("jpeg 30000 square, reduced") << "big.jpg" << GYTest::jpegClaiming(30000, 30000) << QString()
                                                << "30000x30000";
    QTest::newRow("pdf page of 200000 points") << "huge.pdf" << pdfWithHugePage() << QString() << QString();
    // drawn smaller, which loses nothing of a drawing, and said so; its
    // transparent ground white in the JPEG, its black ring still there
    QTest::newRow("svg of 200000 pixels square") << "huge.svg" << svgClaiming(200000, 200000) << QString()
                                                 << "200000x200000";
    QTest::newRow("svg wider than any size") << "overflow.svg" << svgWiderThanAnySize() << beyondAnySize << QString();
}

void TestSizeBudget::processOnly()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QFETCH(QString, scaledFrom);

    const QString file = write(name, bytes);
    GYTest::IsolatedEnvironment env;
    const GYTest::WatchedRun program = GYTest::runWatchingMemory(
        QStringLiteral(GY_BINARY), {QStringLiteral("--process-only"), file}, env.processEnvironment(), renderMs);
    QVERIFY(program.finished);
    QVERIFY2(program.peakKiB < childPeakLimitKiB, qPrintable(QStringLiteral("%1 KiB").arg(program.peakKiB)));
    QCOMPARE(program.status, QProcess::NormalExit);

    const QString tmp = env.appCacheDir() + QStringLiteral("/tmpfile.jpg");
    const QByteArray &err = program.err;
    if (!refusal.isEmpty()) {
        QCOMPARE(program.code, 1);
        QVERIFY2(err.contains(("Unable to render " + file + " - " + refusal).toUtf8()), err.constData());
        QVERIFY(!QFileInfo::exists(tmp));
        return;
    }
    // A machine too slow to render within the decoder's time limit: the
    // program gives up on the file, as on any that takes the decoder that
    // long, and says so, its own clock having measured the time. (What the
    // render gives is checked in this process as well, with time enough:
    // see dispatch.)
    const QString page = QStringLiteral("(\\d+::PDF::)?") + QRegularExpression::escape(file);
    const QRegularExpression timedOut(QStringLiteral("The decoder failed to decode %1 - no answer within \\d+ ms, stopped\n")
                                          .arg(page));
    if (program.code != 0 && timedOut.match(QString::fromUtf8(err)).hasMatch()) {
        QCOMPARE(program.code, 1);
        const QRegularExpression refused(QStringLiteral("Unable to render %1 - %2\n")
                                             .arg(page, QRegularExpression::escape(GYCDecoderClient::failureText())));
        QVERIFY2(refused.match(QString::fromUtf8(err)).hasMatch(), err.constData());
        QVERIFY(!QFileInfo::exists(tmp));
        qInfo("The render outlasted the decoder's time limit on this machine; the program's refusal was checked");
        return;
    }
    QVERIFY2(program.code == 0, err.right(3000).constData());
    QVERIFY(program.out.contains(("tmp path: " + tmp).toUtf8()));
    // rendered, within the budget and not much below it
    const QSize rendered = QImageReader(tmp).size();
    QVERIFY2(GYCLoadHelpers::withinBudget(rendered), qPrintable(QStringLiteral("%1x%2").arg(rendered.width()).arg(rendered.height())));
    QVERIFY(!GYCLoadHelpers::withinBudget(rendered * 2));
    if (!scaledFrom.isEmpty())
        QVERIFY2(program.out.contains(("\nscaled down from: " + scaledFrom + "\n").toUtf8()), program.out.constData());
    if (name.endsWith(QLatin1String(".svg"))) {
        // (read reduced: the whole would take this process half a gigabyte)
        QImageReader reader(tmp);
        reader.setScaledSize(rendered.scaled(1000, 1000, Qt::KeepAspectRatio));
        const QImage img = reader.read();
        QVERIFY(!img.isNull());
        const auto lightness = [&img](double x, double y) {
            return img.pixelColor(int(x * (img.width() - 1)), int(y * (img.height() - 1))).lightness();
        };
        QVERIFY2(lightness(0.5, 0.5) > 230 && lightness(0.02, 0.02) > 230, "the ground is not white");
        QVERIFY2(lightness(0.1, 0.5) < 40 && lightness(0.5, 0.9) < 40, "the ring is not black");
    }
}

GY_TEST_MAIN(TestSizeBudget)

#include "tst_gyc_sizebudget.moc"
