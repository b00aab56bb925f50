#include "files/plugins/gyc_loadfile_devil.h"

#include "files/gyc_loadfiledevilmutex.h"
#include "files/gyc_loadhelpers.h"
#include "gyc_imagelibraries.h"

#include <IL/il.h>

#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QMutexLocker>
#include <QScopeGuard>

QString GYCLoadFileDevil::checkForError()
{
    QString text;
    for (ILenum code = ilGetError(); code != IL_NO_ERROR; code = ilGetError()) {
        text += text.isEmpty() ? QStringLiteral("Error: ") : QStringLiteral(", ");
        text += QString::number(code);
    }
    return text;
}

QString GYCLoadFileDevil::load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
{
    qDebug() << "args: filename = " << filename;
    qDebug() << "args: maxSize = " << maxSize;

    gycInitImageLibraries();

    QMutexLocker lock(&GYCLoadFileDevilMutex::get().mutex);
    // Whatever an earlier user of DevIL left in the queue is not ours.
    checkForError();

    ILuint imageName = 0;
    QString ppmFile;
    const auto releaseImage = [&imageName] {
        if (imageName != 0) {
            ilBindImage(0);
            ilDeleteImages(1, &imageName);
            imageName = 0;
        }
    };
    // Declared after the lock, so it runs before the lock is released.
    const auto cleanUp = qScopeGuard([&] {
        releaseImage();
        if (!ppmFile.isEmpty())
            QFile::remove(ppmFile);
    });

    ilGenImages(1, &imageName);
    ilBindImage(imageName);
    QString text = checkForError();
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);

    ilLoadImage(QFile::encodeName(filename).constData());
    text = checkForError();
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);

    origSize = QSize(ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_HEIGHT));
    text = checkForError();
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);
    if (!GYCLoadHelpers::withinBudget(origSize))
        return GYCLoadHelpers::fail(GYCLoadHelpers::tooLargeText(origSize));

    // A name of this process alone: another Glimmora process may be
    // using DevIL in the same cache directory at the same time.
    ppmFile = GYCLoadHelpers::uniqueTempFile(QStringLiteral("glimmoradevil"), QStringLiteral("ppm"));
    ilEnable(IL_FILE_OVERWRITE);
    if (ppmFile.isEmpty() || !ilSaveImage(QFile::encodeName(ppmFile).constData())) {
        releaseImage();
        text = checkForError();
        return GYCLoadHelpers::fail(text.isEmpty() ? QStringLiteral("Failed to save image decoded with DevIL!") : text);
    }
    text = checkForError();
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);

    QImageReader reader(ppmFile);
    GYCLoadHelpers::scaleWhileReading(reader, origSize, maxSize);

    releaseImage();
    img = reader.read();

    // DevIL's stand-in for an image it could not read is a single pixel.
    if (!img.isNull() && img.size() != QSize(1, 1))
        return {};
    img = QImage();
    return GYCLoadHelpers::fail(QStringLiteral("Failed to load image with DevIL (unknown error)!"));
}
