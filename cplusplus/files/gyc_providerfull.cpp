#include "files/gyc_providerfull.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_filelook.h"
#include "files/gyc_loadfile.h"
#include "files/gyc_loadhelpers.h"
#include "files/gyc_providerkept.h"
#include "files/gyc_startuppicture.h"
#include "other/gyc_detachedwork.h"
#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_scriptsother.h"

#include "singletons/gyc_textprocessing.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTransform>
#include <QUrl>

namespace {

// What a picture asked for in step on the interface's thread may take.
constexpr int inStepPatienceMs = 3000;

} // namespace

GYCProviderFull::GYCProviderFull()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
    // Here, on the GUI thread: the image thread must never have to ask it.
    GYCLoadHelpers::cacheScreenResolution();
}

QImage GYCProviderFull::requestImage(const QString &url, QSize *size, const QSize &requestedSize)
{
    qDebug() << "args: url =" << url;
    qDebug() << "args: requestedSize =" << requestedSize;

    // The request is made now: when the window shows another file while it
    // waits for the decode ahead, what follows is given up too.
    int rotation = 0;
    const QString name = nameOf(url, rotation);
    const GYCDecoderClient::ForPicture forPicture(name);

    QImage img;
    QSize sourceSize;
    if (GYCStartupPicture::get().take(url, requestedSize, img, sourceSize)) {
        // the file named at start-up, decoded while the window was being
        // built
        if (size)
            *size = sourceSize;
    } else {
        // In step on the interface's thread only the picture decoded ahead
        // is asked for: anything else asked so is waited for a moment at
        // most.
        const int limitMs = GYCFileLook::onInterfaceThread() ? inStepPatienceMs : GYCDecoderClient::get().loadTimeLimit();
        img = decodeBeside(url, size, requestedSize, forPicture, limitMs);
        if (size)
            sourceSize = *size;
    }
    // Qt Quick keeps its pictures in one of these (and converts others to
    // the first): handed over so, the kept picture below shares its pixels
    img = shownFormat(img);
    // for the stand-in while the next picture loads
    if (!forPicture.wasGivenUp())
        GYCProviderKept::keep(forPicture.name, url, requestedSize, img, sourceSize);
    return img;
}

QImage GYCProviderFull::fittedPicture(const QString &path, int width, QSize *fullSize)
{
    const QString name = GYCScriptsFilesPaths::get().cleanPath(path);
    const GYCDecoderClient::ForPicture forPicture(name);
    // At its own size, or fitted across when it is wider (as tall as it
    // then is, within what a side of a picture may have here). A drawing
    // or a page, drawn at whatever size is asked for, is drawn again at its
    // own when it came larger.
    constexpr int tallest = 65500;
    const QString address = QString::fromLatin1(QUrl::toPercentEncoding(name));
    const int limitMs = GYCDecoderClient::get().loadTimeLimit();
    const QSize box(qMax(1, width), tallest);
    QSize sourceSize;
    QImage img = decodeBeside(address, &sourceSize, box, forPicture, limitMs);
    const QSize fitted = GYCLoadHelpers::fitSize(sourceSize, box);
    if (!img.isNull() && sourceSize.isValid() && (img.width() > fitted.width() || img.height() > fitted.height()))
        img = decodeBeside(address, &sourceSize, fitted, forPicture, limitMs);
    if (img.isNull() || !sourceSize.isValid())
        return {};
    GYCTextProcessing::notePictureWidth(name, sourceSize.width());
    if (fullSize)
        *fullSize = sourceSize;
    return shownFormat(img);
}

QImage GYCProviderFull::shownFormat(const QImage &img)
{
    if (img.isNull() || img.format() == QImage::Format_ARGB32_Premultiplied || img.format() == QImage::Format_RGB32)
        return img;
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage GYCProviderFull::decodeBeside(const QString &url, QSize *size, const QSize &requestedSize,
                                     const GYCDecoderClient::ForPicture &forPicture, int limitMs)
{
    struct Result
    {
        QImage img;
        QSize size;
        bool givenUp = false;
    };
    const QString name = forPicture.name;
    const quint64 asked = forPicture.since;
    // (decode() leaves the size as it was when it has none to tell)
    const QSize given = size ? *size : QSize();
    const std::optional<Result> result = GYCDetachedWork::await<Result>(
        [url, requestedSize, name, asked, given]() {
            const GYCDecoderClient::ForPicture carriedOn(name, asked);
            Result result;
            result.size = given;
            result.img = decode(url, &result.size, requestedSize);
            result.givenUp = carriedOn.wasGivenUp();
            return result;
        },
        [] { return !GYCDecoderClient::get().givenUpHere(); }, std::chrono::milliseconds(limitMs));
    if (!result) {
        if (forPicture.wasGivenUp()) {
            qDebug().noquote() << "Reading" << name << "is no longer wanted, it is left behind";
        } else {
            qWarning().noquote() << GYCLoadHelpers::leftBehindText(name);
        }
        return {};
    }
    if (result->givenUp)
        forPicture.markGivenUp();
    if (size)
        *size = result->size;
    return result->img;
}

QString GYCProviderFull::nameOf(const QString &url, int &rotation)
{
    QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(url.toUtf8()));

    // An optional rotation in degrees before ":::"; only a number counts,
    // so a file name holding ":::" stays whole.
    rotation = 0;
    const qsizetype separator = name.indexOf(QLatin1String(":::"));
    if (separator > 0) {
        bool isNumber = false;
        const int value = name.left(separator).toInt(&isNumber);
        if (isNumber) {
            rotation = value;
            name = name.mid(separator + 3);
        }
    }

    return GYCScriptsFilesPaths::get().cleanPath(name);
}

void GYCProviderFull::showing(const QString &source)
{
    static const QLatin1String scheme("image://full/");
    QString name;
    if (source.startsWith(scheme)) {
        int rotation = 0;
        name = nameOf(source.mid(scheme.size()), rotation);
    } else if (source.startsWith(QLatin1String("image:")) || source.startsWith(QLatin1String("qrc:"))) {
        return;
    } else if (!source.isEmpty()) {
        name = GYCScriptsFilesPaths::get().cleanPath(source);
    }
    GYCProviderKept::showing(name);
    GYCDecoderClient::get().showing(name);
}

QSize GYCProviderFull::fullSize(const QString &source)
{
    static const QLatin1String scheme("image://full/");
    if (!source.startsWith(scheme))
        return {};
    int rotation = 0;
    return GYCProviderKept::fullSize(nameOf(source.mid(scheme.size()), rotation));
}

QImage GYCProviderFull::decode(const QString &url, QSize *size, const QSize &requestedSize)
{
    int rotation = 0;
    const QString name = nameOf(url, rotation);

    const QString realFile = GYCLoadHelpers::containerFile(name);

    if (!QFileInfo::exists(realFile)) {
        qWarning() << "ERROR:" << QCoreApplication::translate("imageprovider", "File failed to load, it does not exist!");
        qWarning() << "Filename:" << realFile;
        return {};
    }

    QSize request = requestedSize;
    if (qAbs(rotation % 180) == 90)
        request.transpose();

    QSize sourceSize;
    QImage img;
    GYCLoadFile::get().load(name, request, sourceSize, img);
    if (size)
        *size = sourceSize;
    if (img.isNull())
        return {};

    GYCScriptsOther::get().applyEmbeddedColorProfile(img);

    if (rotation != 0)
        img = img.transformed(QTransform().rotate(rotation), Qt::FastTransformation);

    // Some loaders give back more than was asked for (embedded previews).
    // The turned image goes into the box the Image asked for, a line of a
    // picture with one pixel across at least.
    if (requestedSize.width() > 2 && requestedSize.height() > 2 && request.width() < sourceSize.width()
        && request.height() < sourceSize.height()) {
        const QSize box = img.size().scaled(requestedSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        img = img.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    return img;
}
