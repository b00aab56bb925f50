// The panorama item's state, its GPano reading, the sphere mesh, the view
// matrix and the texture picture: everything that needs no OpenGL.
#include "other/gyc_photosphere.h"
#include "other/gyc_photosphereitem.h"
#include "other/gyc_photosphererenderer.h"

#include "gytesthelper.h"

#include <QImageReader>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Converts degrees to radians; mesh() uses it for 5.625 degrees, which is 180 / 32, the height of
// one row of the mesh.
constexpr double degree = M_PI / 180;

const QString gpanoNamespace = QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\"");

// Builds the XMP attributes for an equirectangular panorama: the namespace, the projection type
// and each of the four sizes that is not empty. For example ("", "", "8000", "4000") yields only
// the two FullPano tags, which is how the "only full values" row leaves the crop out.
QString gpanoAttributes(const QString &croppedW, const QString &croppedH, const QString &fullW, const QString &fullH)
{
    QString attributes = gpanoNamespace + QStringLiteral(" GPano:ProjectionType=\"equirectangular\"");
    const std::pair<const char *, QString> values[] = {{"CroppedAreaImageWidthPixels", croppedW},
                                                       {"CroppedAreaImageHeightPixels", croppedH},
                                                       {"FullPanoWidthPixels", fullW},
                                                       {"FullPanoHeightPixels", fullH}};
    for (const auto &[tag, value] : values) {
        if (!value.isEmpty())
            attributes += QStringLiteral(" GPano:%1=\"%2\"").arg(QLatin1String(tag), value);
    }
    return attributes;
}

// Sets the sphere's source and waits until its read (beside the
// interface) has been answered; false when it was not within a minute.
bool setAndRead(GYCPhotoSphere &sphere, const QString &value)
{
    sphere.setSource(value);
    // Returns waitFor's answer so that a read that never ends fails at the caller's QVERIFY
    // instead of hanging the test.
    return GYTest::waitFor([&] { return sphere.getStatus() != 2; }, 60000);
}

// Perspective divide from clip to normalized device coordinates: (2, 4, 6, 2) becomes (1, 2, 3). w
// must not be zero; only the centre vertex has its w checked.
QVector3D fromClip(const QVector4D &clip)
{
    return clip.toVector3D() / clip.w();
}

} // namespace

// QtTest runs the slots in the order they are declared; initTestCase writes the shared files that
// gpano(), source() and the rows of source_data() use.
class TestPhotoSphere : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setters_data();
    void setters();
    void gpano_data();
    void gpano();
    void source_data();
    void source();
    void mesh();
    void viewCentre_data();
    void viewCentre();
    void texturePicture_data();
    void texturePicture();
    void largePicture();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Lives as long as the test object, so every file made in initTestCase stays for all rows and
    // is removed at the end.
    QTemporaryDir m_dir;
};

void TestPhotoSphere::initTestCase()
{
    // A half-height partial panorama (2000 of 4000 rows), the starting picture of every source()
    // row.
    GYTest::makeImage(path("partial.png"));
    GYTest::setXmpAttributes(path("partial.png"), gpanoAttributes("8000", "2000", "8000", "4000"));
    GYTest::makeImage(path("with blank.png"));
    // 1600 bytes of text with a .png name, which the image readers cannot decode.
    GYTest::writeFile(path("junk.png"), QByteArray("no picture here\n").repeated(100));
    QDir().mkpath(path("folder"));

    QFile big(path("big.png"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // One byte above maxFileSize, so the size check alone refuses it; resizing without writing
    // keeps the file from taking disk space.
    QVERIFY(big.resize(GYCPhotoSphere::maxFileSize + 1)); // sparse
}

void TestPhotoSphere::setters_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<double>("before"); // written first unless NaN
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("emitted");

    // Azimuth is kept in [0, 360): 370 becomes 10 and -30 becomes 330.
    QTest::newRow("azimuth wraps above 360") << QByteArray("azimuth") << notANumber << 370.0 << 10.0 << 1;
    QTest::newRow("negative azimuth wraps") << QByteArray("azimuth") << notANumber << -30.0 << 330.0 << 1;
    QTest::newRow("azimuth 720 is 0") << QByteArray("azimuth") << notANumber << 720.0 << 0.0 << 1;
    // Adding 360 to -1e-20 rounds to exactly 360.0 in a double, yet the stored value must be 0,
    // still within [0, 360).
    QTest::newRow("tiny negative azimuth stays below 360") << QByteArray("azimuth") << notANumber << -1e-20 << 0.0 << 1;
    // With no earlier write the azimuth is 180, as the infinity rows show; 540 wraps to that same
    // 180, so nothing is emitted.
    QTest::newRow("azimuth equal after wrapping") << QByteArray("azimuth") << notANumber << 540.0 << 180.0 << 0;
    QTest::newRow("azimuth infinity") << QByteArray("azimuth") << notANumber << infinity << 180.0 << 0;
    QTest::newRow("azimuth minus infinity") << QByteArray("azimuth") << notANumber << -infinity << 180.0 << 0;
    QTest::newRow("azimuth NaN") << QByteArray("azimuth") << 90.0 << notANumber << 90.0 << 0;

    QTest::newRow("elevation clamped to 90") << QByteArray("elevation") << notANumber << 120.0 << 90.0 << 1;
    // The second write of 120 still emits once even though the stored value stays at the limit of
    // 90.
    QTest::newRow("elevation at the limit emits again") << QByteArray("elevation") << 120.0 << 120.0 << 90.0 << 1;
    QTest::newRow("elevation clamped to -90") << QByteArray("elevation") << notANumber << -120.0 << -90.0 << 1;
    QTest::newRow("elevation within range") << QByteArray("elevation") << notANumber << -45.0 << -45.0 << 1;
    QTest::newRow("elevation equal") << QByteArray("elevation") << 30.0 << 30.0 << 30.0 << 0;
    QTest::newRow("elevation NaN") << QByteArray("elevation") << 30.0 << notANumber << 30.0 << 0;
    // Unlike 120, an infinite elevation is not clamped: the value stays 0 and nothing is emitted.
    QTest::newRow("elevation infinity") << QByteArray("elevation") << notANumber << infinity << 0.0 << 0;

    // Values from 3 to 150 are taken, both ends included; anything outside, NaN or infinite leaves
    // the earlier value (90 by default) and emits nothing.
    QTest::newRow("field of view 3") << QByteArray("fieldOfView") << notANumber << 3.0 << 3.0 << 1;
    QTest::newRow("field of view 150") << QByteArray("fieldOfView") << notANumber << 150.0 << 150.0 << 1;
    QTest::newRow("field of view 2 is ignored") << QByteArray("fieldOfView") << notANumber << 2.0 << 90.0 << 0;
    QTest::newRow("field of view 151 is ignored") << QByteArray("fieldOfView") << 60.0 << 151.0 << 60.0 << 0;
    QTest::newRow("field of view equal") << QByteArray("fieldOfView") << notANumber << 90.0 << 90.0 << 0;
    QTest::newRow("field of view NaN") << QByteArray("fieldOfView") << notANumber << notANumber << 90.0 << 0;
    QTest::newRow("field of view infinity") << QByteArray("fieldOfView") << notANumber << infinity << 90.0 << 0;
}

void TestPhotoSphere::setters()
{
    QFETCH(QByteArray, property);
    QFETCH(double, before);
    QFETCH(double, value);
    QFETCH(double, stored);
    QFETCH(int, emitted);

    GYCPhotoSphere sphere;
    // Looking the property up by name lets one test body check all three setters through the
    // meta-object.
    const QMetaProperty meta = sphere.metaObject()->property(sphere.metaObject()->indexOfProperty(property));
    // NaN in the before column means "write nothing first", so NaN itself is tested only in the
    // value column.
    if (!std::isnan(before))
        QVERIFY(meta.write(&sphere, before));
    // The spy is made after the before write, so only the write under test is counted.
    QSignalSpy spy(&sphere, meta.notifySignal());
    meta.write(&sphere, value);
    QCOMPARE(meta.read(&sphere).toDouble(), stored);
    QCOMPARE(spy.count(), emitted);
}

void TestPhotoSphere::gpano_data()
{
    QTest::addColumn<QString>("attributes"); // none: no XMP at all
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QSize>("cropped");
    QTest::addColumn<QSize>("full");

    // 2000 of 4000 rows is far outside the margin, so the picture counts as partial.
    QTest::newRow("half height") << gpanoAttributes("8000", "2000", "8000", "4000") << true << QSize(8000, 2000)
                                 << QSize(8000, 4000);
    // 5 pixels short in each direction is within the margin and counts as the whole panorama; the
    // "11 pixels narrower" row, at 8000 - 7989 = 11, is past it.
    QTest::newRow("within the 10-pixel margin") << gpanoAttributes("7995", "3995", "8000", "4000") << false
                                                << QSize(7995, 3995) << QSize(8000, 4000);
    QTest::newRow("11 pixels narrower") << gpanoAttributes("7989", "4000", "8000", "4000") << true
                                        << QSize(7989, 4000) << QSize(8000, 4000);
    // Without crop values the cropped size stays QSize(-1, -1) and the picture is not partial.
    QTest::newRow("only full values") << gpanoAttributes("", "", "8000", "4000") << false << QSize(-1, -1)
                                      << QSize(8000, 4000);
    // A width that is no number reads as 0, and the picture is not partial.
    QTest::newRow("not a number") << gpanoAttributes("wide", "2000", "8000", "4000") << false << QSize(0, 2000)
                                  << QSize(8000, 4000);
    // A crop larger than the full panorama is stored as given but not treated as partial.
    QTest::newRow("crop larger than the panorama") << gpanoAttributes("9000", "2000", "8000", "4000") << false
                                                   << QSize(9000, 2000) << QSize(8000, 4000);
    QTest::newRow("no XMP") << QString() << false << QSize(-1, -1) << QSize(-1, -1);
}

void TestPhotoSphere::gpano()
{
    QFETCH(QString, attributes);
    QFETCH(bool, partial);
    QFETCH(QSize, cropped);
    QFETCH(QSize, full);

    // Naming the file after the data tag gives each row its own file in m_dir.
    const QString file = path(QStringLiteral("%1.png").arg(QTest::currentDataTag()));
    GYTest::makeImage(file);
    // An empty attribute string writes no XMP at all, for the "no XMP" row.
    if (!attributes.isEmpty())
        GYTest::setXmpAttributes(file, attributes);

    GYCPhotoSphere sphere;
    QSignalSpy spy(&sphere, &GYCPhotoSphere::sourceChanged);
    QVERIFY(setAndRead(sphere, file));
    QCOMPARE(sphere.getStatus(), 1);
    // sourceChanged fires exactly once for a new file.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(sphere.getPartial(), partial);
    QCOMPARE(sphere.getCroppedSize(), cropped);
    QCOMPARE(sphere.getFullSize(), full);
}

void TestPhotoSphere::source_data()
{
    // Each row starts from the partial panorama, shown.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<bool>("warns");
    QTest::addColumn<bool>("partial");

    // Slashes stay as they are while the blank becomes %20, so the setter must decode the value to
    // find the file.
    const QString encodedBlank = QString::fromLatin1(QUrl::toPercentEncoding(path("with blank.png"), "/"));
    // Makes sure the row really carries an encoded character; otherwise it would test nothing
    // about decoding.
    QVERIFY(encodedBlank.contains(QLatin1String("%20")));

    QTest::newRow("percent-encoded path") << encodedBlank << path("with blank.png") << 1 << false << false;
    QTest::newRow("empty keeps the picture") << QString() << path("partial.png") << 0 << false << true;
    QTest::newRow("same path again") << path("partial.png") << path("partial.png") << 0 << false << true;
    // Each refused value keeps partial.png as source, picture and crop, and logs one warning.
    QTest::newRow("missing file") << path("missing.png") << path("partial.png") << 0 << true << true;
    QTest::newRow("a folder") << path("folder") << path("partial.png") << 0 << true << true;
    QTest::newRow("a device without end") << "/dev/zero" << path("partial.png") << 0 << true << true;
    QTest::newRow("above 1 GiB") << path("big.png") << path("partial.png") << 0 << true << true;
    // stored, but without crop data nothing is announced
    QTest::newRow("bytes Exiv2 does not know") << path("junk.png") << path("junk.png") << 0 << false << true;
}

void TestPhotoSphere::source()
{
    QFETCH(QString, value);
    QFETCH(QString, source);
    QFETCH(int, emitted);
    QFETCH(bool, warns);
    QFETCH(bool, partial);

    GYCPhotoSphere sphere;
    QVERIFY(setAndRead(sphere, path("partial.png")));
    // Every row starts from a partial picture, so a row whose partial column is false shows that
    // the flag was reset.
    QVERIFY(sphere.getPartial());

    QSignalSpy spy(&sphere, &GYCPhotoSphere::sourceChanged);
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, "Unable to open file.");
    else
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QVERIFY(setAndRead(sphere, value));
    // a file not read shows the error icon
    QCOMPARE(sphere.getStatus(), warns ? 3 : 1);
    QCOMPARE(spy.count(), emitted);
    QCOMPARE(sphere.getSource(), source);
    // The picture bytes equal the file's contents; for refused values these are still those of
    // partial.png.
    QCOMPARE(sphere.getImage(), GYTest::readFile(source));
    QCOMPARE(sphere.getPartial(), partial);
}

void TestPhotoSphere::mesh()
{
    const GYCPhotoSphereItem sphere;
    const QList<QVector3D> &vertices = sphere.vertices();
    const QList<QVector2D> &coordinates = sphere.textureCoordinates();
    // 64 columns of 1/64 and 32 rows of 1/32 give 2048 cells, each of two triangles with three
    // vertices: 2048 * 6 = 12288.
    QCOMPARE(vertices.size(), 12288);
    QCOMPARE(coordinates.size(), 12288);

    for (qsizetype k = 0; k < vertices.size(); ++k) {
        // All vertices lie on the unit sphere and all texture coordinates lie within [0, 1].
        QVERIFY2(qAbs(vertices[k].length() - 1.0f) < 1e-5f, qPrintable(QString::number(k)));
        const QVector2D st = coordinates[k];
        QVERIFY2(st.x() >= 0 && st.x() <= 1 && st.y() >= 0 && st.y() <= 1, qPrintable(QString::number(k)));
    }

    // the first cell's first triangle: (0, 1), then the top pole twice
    QCOMPARE(vertices[0], QVector3D(0, float(std::cos(5.625 * degree)), float(-std::sin(5.625 * degree))));
    // The top pole has t = 0 and sits at (0, 1, 0), so smaller t lies higher; s = 1 has x = 0 and
    // a negative z.
    QCOMPARE(vertices[1], QVector3D(0, 1, 0));
    QCOMPARE(vertices[2], QVector3D(0, 1, 0));
    QCOMPARE(coordinates[0], QVector2D(1, 1.0f / 32));
    QCOMPARE(coordinates[1], QVector2D(1, 0));
    QCOMPARE(coordinates[2], QVector2D(1 - 1.0f / 64, 0));
}

void TestPhotoSphere::viewCentre_data()
{
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("elevation");
    QTest::addColumn<double>("fieldOfView");
    QTest::addColumn<QSizeF>("viewSize");

    QTest::newRow("initial view") << 180.0 << 0.0 << 90.0 << QSizeF(100, 100);
    QTest::newRow("azimuth 90, wide view") << 90.0 << 0.0 << 60.0 << QSizeF(300, 100);
    QTest::newRow("azimuth 270, up 45") << 270.0 << 45.0 << 90.0 << QSizeF(100, 200);
    QTest::newRow("azimuth 0, down 45") << 0.0 << -45.0 << 120.0 << QSizeF(100, 100);
}

void TestPhotoSphere::viewCentre()
{
    QFETCH(double, azimuth);
    QFETCH(double, elevation);
    QFETCH(double, fieldOfView);
    QFETCH(QSizeF, viewSize);

    // The mesh vertex with texture coordinate (azimuth / 360, (90 -
    // elevation) / 180) lands in the middle of the screen, in front of
    // the camera; the picture's next column to the right and its row
    // above land to the right and above.
    const GYCPhotoSphereItem sphere;
    const QMatrix4x4 matrix = GYCPhotoSphereRenderer::viewMatrix(azimuth, elevation, fieldOfView, viewSize);
    // The lookup needs an exact float match; a missing coordinate gives a NaN vertex, which fails
    // every check after it.
    const auto vertexAt = [&sphere](const QVector2D &st) {
        const qsizetype k = sphere.textureCoordinates().indexOf(st);
        return k < 0 ? QVector3D(notANumber, notANumber, notANumber) : sphere.vertices().at(k);
    };

    // For the rows here this lands exactly on the grid: azimuth 270 and elevation 45 give (0.75,
    // 0.25), that is column 48 of 64 and row 8 of 32.
    const QVector2D centre(float(azimuth / 360), float((90 - elevation) / 180));
    const QVector4D clip = matrix * QVector4D(vertexAt(centre), 1);
    // A positive w puts the vertex in front of the camera; behind it, the divide would mirror x
    // and y.
    QVERIFY(clip.w() > 0);
    QVERIFY2(qAbs(clip.x() / clip.w()) < 1e-5f && qAbs(clip.y() / clip.w()) < 1e-5f,
             qPrintable(QStringLiteral("%1, %2").arg(clip.x() / clip.w()).arg(clip.y() / clip.w())));

    const QVector3D right = fromClip(matrix * QVector4D(vertexAt(centre + QVector2D(1.0f / 64, 0)), 1));
    // One row up is t - 1/32, since t grows downwards from the top pole.
    const QVector3D above = fromClip(matrix * QVector4D(vertexAt(centre - QVector2D(0, 1.0f / 32)), 1));
    QVERIFY(right.x() > 0.01f);
    QVERIFY(above.y() > 0.01f);
    // Moving up along the same column stays on the vertical middle line of the screen.
    QVERIFY(qAbs(above.x()) < 1e-5f);
}

void TestPhotoSphere::texturePicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QSize>("cropped");
    QTest::addColumn<QSize>("full");
    QTest::addColumn<int>("maxSide");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("picture"); // red inside, black around it

    const QByteArray band = GYTest::pngBytes(QSize(80, 20), Qt::red);
    // A band 20 high in a panorama 40 high leaves (40 - 20) / 2 = 10 black rows above it and 10
    // below.
    QTest::newRow("band centred") << band << true << QSize(80, 20) << QSize(80, 40) << 0 << QSize(80, 40)
                                  << QRect(0, 10, 80, 20);
    // maxSide 40 halves the 80-wide canvas to 40 x 20, and with it the band to 10 rows starting at
    // y 5.
    QTest::newRow("band scaled to the limit") << band << true << QSize(80, 20) << QSize(80, 40) << 40
                                              << QSize(40, 20) << QRect(0, 5, 40, 10);
    // The margin (40 - 19) / 2 = 10.5 is truncated to 10, leaving 11 black rows below.
    QTest::newRow("odd margin truncated") << GYTest::pngBytes(QSize(80, 19), Qt::red) << true << QSize(80, 19)
                                          << QSize(80, 40) << 0 << QSize(80, 40) << QRect(0, 10, 80, 19);
    // A crop 40 wide in a panorama 80 wide starts at (80 - 40) / 2 = 20; maxSide 100 is above 80,
    // so nothing is scaled.
    QTest::newRow("columns centred") << GYTest::pngBytes(QSize(40, 40), Qt::red) << true << QSize(40, 40)
                                     << QSize(80, 40) << 100 << QSize(80, 40) << QRect(20, 0, 40, 40);
    QTest::newRow("whole picture") << GYTest::pngBytes(QSize(100, 50), Qt::red) << false << QSize(-1, -1)
                                   << QSize(-1, -1) << 0 << QSize(100, 50) << QRect(0, 0, 100, 50);
    // Fitting 100 x 50 into a longest side of 32 keeps the 2:1 ratio: 32 x 16.
    QTest::newRow("whole picture fitted") << GYTest::pngBytes(QSize(100, 50), Qt::red) << false << QSize(-1, -1)
                                          << QSize(-1, -1) << 32 << QSize(32, 16) << QRect(0, 0, 32, 16);
    // With crop data the canvas is still made at full size, just all black.
    QTest::newRow("undecodable band is black") << QByteArray("no picture") << true << QSize(80, 20)
                                               << QSize(80, 40) << 0 << QSize(80, 40) << QRect();
    // Without crop data nothing is made: the image is null, of size 0 x 0.
    QTest::newRow("undecodable picture") << QByteArray("no picture") << false << QSize(-1, -1) << QSize(-1, -1)
                                         << 0 << QSize(0, 0) << QRect();
}

void TestPhotoSphere::texturePicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, partial);
    QFETCH(QSize, cropped);
    QFETCH(QSize, full);
    QFETCH(int, maxSide);
    QFETCH(QSize, size);
    QFETCH(QRect, picture);

    const QImage image = GYCPhotoSphereRenderer::texturePicture(bytes, partial, cropped, full, maxSide);
    QCOMPARE(image.size(), size);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Each pixel is compared, so a one-pixel shift of the band fails with its coordinates.
            const QColor expected = picture.contains(x, y) ? QColor(Qt::red) : QColor(Qt::black);
            QVERIFY2(image.pixelColor(x, y) == expected, qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
        }
    }
}

void TestPhotoSphere::largePicture()
{
    // Qt's reader refuses pictures above its allocation limit, 128 MiB by
    // default, which real panoramas pass; here a picture of 2 MB stands
    // for them under a limit of 1 MiB.
    QImageReader::setAllocationLimit(1);
    // 1000 * 500 pixels at 4 bytes each is 2,000,000 bytes, above the limit of 1 MiB set just
    // before.
    const QByteArray bytes = GYTest::imageBytes(QSize(1000, 500), Qt::red, "BMP");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("exceeds the current allocation limit")));
    // Shows that Qt's own decoder does refuse these bytes, so the next line tests the renderer's
    // own way past the limit.
    QVERIFY(QImage::fromData(bytes).isNull());
    // The allocation limit stays set for the rest of the process; this slot is declared last, so
    // no later test runs under it.
    const QImage image = GYCPhotoSphereRenderer::texturePicture(bytes, false, QSize(), QSize(), 0);
    QCOMPARE(image.size(), QSize(1000, 500));
}

GY_TEST_MAIN(TestPhotoSphere)

#include "tst_gyc_photosphere.moc"
