#include "singletons/gyc_cache.h"

#include "singletons/gyc_configfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>

GYCCache::GYCCache(QObject *parent)
    : QObject(parent)
    , m_store(std::make_unique<QSettings>(GYCConfigFiles::get().getCacheDir() + QStringLiteral("/poscache"),
                                          QSettings::IniFormat))
{
}

QString GYCCache::positionKey(const QString &path)
{
    const QString text = QStringLiteral("%1::%2").arg(QFileInfo(path).lastModified().toMSecsSinceEpoch()).arg(path);
    // The raw digest bytes read as UTF-8 text (not the hex form): that is
    // how existing cache files were keyed.
    return QString::fromUtf8(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5));
}

void GYCCache::setEntry(const QString &path, const QString &value)
{
    if (!QFileInfo::exists(path))
        return;
    m_store->setValue(positionKey(path), value);
}

QString GYCCache::getEntry(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QString key = positionKey(path);
    if (!m_store->contains(key))
        return {};
    return m_store->value(key).toString();
}
