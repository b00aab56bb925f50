#include "singletons/gyc_cache.h"

#include "singletons/gyc_configfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>

namespace {

// The key of the file named `path`, which `info` describes.
QString keyOf(const QFileInfo &info, const QString &path)
{
    const QString text = QStringLiteral("%1::%2").arg(info.lastModified().toMSecsSinceEpoch()).arg(path);
    // The raw digest bytes read as UTF-8 text (not the hex form): that is
    // how existing cache files were keyed.
    return QString::fromUtf8(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5));
}

} // namespace

GYCCache::GYCCache(QObject *parent)
    : QObject(parent)
    , m_store(std::make_unique<QSettings>(GYCConfigFiles::get().getCacheDir() + QStringLiteral("/poscache"),
                                          QSettings::IniFormat))
{
}

QString GYCCache::positionKey(const QString &path)
{
    return keyOf(QFileInfo(path), path);
}

void GYCCache::setEntry(const QString &path, const QString &value)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    m_store->setValue(keyOf(info, path), value);
}

QString GYCCache::getEntry(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // A missing key gives an empty text.
    return m_store->value(keyOf(info, path)).toString();
}
