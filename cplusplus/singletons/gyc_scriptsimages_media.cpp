#include "singletons/gyc_scriptsimages.h"

#include "files/gyc_exiv2.h"
#include "files/gyc_decoderclient.h"
#include "files/gyc_loadhelpers.h"
#include "singletons/gyc_configfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextStream>

namespace {

// Files read whole into memory are bounded.
constexpr qint64 maxPhotoBytes = qint64(512) * 1024 * 1024;
constexpr qint64 maxTextChars = qint64(64) * 1024 * 1024;

// The start of an MP4 file type box of 24 bytes (brand mp42) or of 28
// bytes (brand isom).
const QByteArray signatureMp42 = QByteArray::fromHex("00000018667479706d703432");
const QByteArray signatureIsom = QByteArray::fromHex("0000001c6674797069736f6d");

} // namespace

QString GYCScriptsImages::extractMotionPhoto(QString path)
{
    qDebug() << "args: path =" << path;

    const QFileInfo info(path);
    if (!info.exists())
        return {};

    // One video per photo: two photos of the same name in different folders,
    // or a photo that changed, never share one.
    const QByteArray identity = info.absoluteFilePath().toUtf8() + '|'
                                + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '|'
                                + QByteArray::number(info.size());
    const QString id = QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Md5).toHex().left(12));
    const QString target = QStringLiteral("%1/motionphotos/%2_%3.mp4")
                               .arg(GYCConfigFiles::get().getCacheDir(), info.baseName(), id);
    if (QFileInfo::exists(target))
        return target;

    if (info.size() > maxPhotoBytes) {
        qWarning() << "Photo too large to look for a video in:" << path;
        return {};
    }
    QFile photo(path);
    if (!photo.open(QIODevice::ReadOnly)) {
        qWarning() << "Unable to open file for reading";
        return {};
    }
    const QByteArray data = photo.readAll();

    qsizetype start = -1;
    for (qsizetype offset = 0; offset < data.size() - 12; ++offset) {
        if (data.at(offset) != 0 || data.at(offset + 1) != 0 || data.at(offset + 2) != 0)
            continue;
        const QByteArray candidate = data.mid(offset, 12);
        if (candidate == signatureMp42 || candidate == signatureIsom) {
            start = offset;
            break;
        }
    }
    if (start < 0)
        return {};

    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile video(target);
    if (!video.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || video.write(data.constData() + start, data.size() - start) != data.size() - start) {
        qWarning() << "ERROR: Unable to write video to file";
        video.remove();
        return {};
    }
    video.close();
    return target;
}

int GYCScriptsImages::getExifOrientation(QString path)
{
    qDebug() << "args: path =" << path;
    return GYCExiv2::readExifOrientation(path);
}

int GYCScriptsImages::getDocumentPageCount(QString path)
{
    qDebug() << "args: path =" << path;
    if (path.contains(QLatin1String("::PDF::")))
        path = path.section(QStringLiteral("::PDF::"), 1, 1);

    if (GYCLoadHelpers::isSpecialFile(path)) {
        qWarning().noquote() << GYCLoadHelpers::notRegularText(path);
        return 0;
    }
    return GYCDecoderClient::get().pageCount(path);
}

QString GYCScriptsImages::getTextFileContents(QString path)
{
    qDebug() << "args: path =" << path;

    QFile file(path);
    if (!file.exists()) {
        qWarning() << "File does not exist:" << path;
        return {};
    }
    if (GYCLoadHelpers::isSpecialFile(path)) {
        qWarning().noquote() << GYCLoadHelpers::notRegularText(path);
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Unable to open file for reading:" << path;
        return {};
    }
    QTextStream stream(&file);
    if (file.size() > maxTextChars) {
        qWarning() << "File too large to show whole, showing its start:" << path;
        return stream.read(maxTextChars);
    }
    return stream.readAll();
}

QString GYCScriptsImages::findCoverImageNextToFile(QString path)
{
    const QDir folder(QFileInfo(path).absolutePath());
    static const QStringList endings = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (entry.baseName().toLower() != QLatin1String("cover") || !endings.contains(entry.suffix().toLower()))
            continue;
        // The viewer's image reads it in this process: never through Qt
        // SVG (gzip data under a picture's name) or Qt PDF.
        QImageReader reader(entry.absoluteFilePath());
        if (!GYCLoadHelpers::readsDrawing(reader) && !GYCLoadHelpers::readsDocument(reader))
            return entry.absoluteFilePath();
    }
    return {};
}
