#include "files/gyc_loadhelpers.h"

#include "singletons/gyc_configfiles.h"

#include <QDebug>
#include <QDir>
#include <QImageReader>
#include <QTemporaryFile>

#include <climits>
#include <cmath>

namespace GYCLoadHelpers {

bool withinBudget(const QSize &size)
{
    return size.isValid() && qint64(size.width()) * qint64(size.height()) <= pixelBudget;
}

void raiseAllocationLimit()
{
    QImageReader::setAllocationLimit(allocationLimitMB);
}

QString tooLargeText(const QSize &size)
{
    return QStringLiteral("Image too large: %1x%2 pixels").arg(size.width()).arg(size.height());
}

QSize clampToBudget(const QSize &size)
{
    if (!size.isValid() || withinBudget(size))
        return size;
    const double factor = std::sqrt(double(pixelBudget) / (double(size.width()) * double(size.height())));
    return QSize(qMax(1, int(size.width() * factor)), qMax(1, int(size.height() * factor)));
}

QSize fitSize(const QSize &source, const QSize &box)
{
    if (box.width() == -1 && box.height() == -1)
        return source;
    const int maxW = box.width() > 0 ? box.width() : INT_MAX;
    const int maxH = box.height() > 0 ? box.height() : INT_MAX;
    if (source.width() <= maxW && source.height() <= maxH)
        return source;
    return source.scaled(QSize(maxW, maxH), Qt::KeepAspectRatio);
}

bool isSpecialFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

QString notRegularText(const QString &path)
{
    return QStringLiteral("Not a regular file: %1").arg(path);
}

QString containerFile(const QString &name)
{
    QString file = name;
    if (file.contains(QLatin1String("::PDF::")))
        file = file.section(QStringLiteral("::PDF::"), 1);
    if (file.contains(QLatin1String("::ARC::")))
        file = file.section(QStringLiteral("::ARC::"), 1);
    return file;
}

void fitImage(QImage &img, const QSize &origSize, const QSize &maxSize)
{
    if (img.isNull() || (maxSize.width() == -1 && maxSize.height() == -1))
        return;
    const QSize target = fitSize(origSize, maxSize);
    if (target != origSize && (target.width() < img.width() || target.height() < img.height()))
        img = img.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString uniqueTempFile(const QString &prefix, const QString &suffix)
{
    const QString dir = GYCConfigFiles::get().getCacheDir();
    QDir().mkpath(dir);
    QTemporaryFile file(QStringLiteral("%1/%2_XXXXXX.%3").arg(dir, prefix, suffix));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

QString fail(const QString &text)
{
    qWarning().noquote() << text;
    return text;
}

QString failQuoted(const QString &text)
{
    qWarning() << text;
    return text;
}

void scaleWhileReading(QImageReader &reader, const QSize &origSize, const QSize &maxSize)
{
    if (maxSize.width() > 5 && maxSize.height() > 5
        && (maxSize.width() < origSize.width() || maxSize.height() < origSize.height()))
        reader.setScaledSize(origSize.scaled(maxSize, Qt::KeepAspectRatio));
}

} // namespace GYCLoadHelpers
