/*
 * Holds the pictures the full provider last gave, in a list guarded by one mutex and ordered
 * oldest first. keep() replaces a name's entry and trims the list, showing() drops other names,
 * and requestImage() and fullSize() only read it. A picture is found only by an exact match of url
 * and requested size.
 */
#include "files/gyc_providerkept.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct Kept
{
    QString name;
    QString url;
    QSize request;
    QImage img;
    QSize size;
};

// The "full" provider keeps on its loading thread, the stand-ins read on
// the GUI thread.
QMutex keptMutex;
// the newest last
QList<Kept> kept;
// With a cap of 2, keeping a third name drops the oldest entry, so only the two newest names
// survive.
constexpr qsizetype keptNames = 2;

} // namespace

GYCProviderKept::GYCProviderKept()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
}

QImage GYCProviderKept::requestImage(const QString &url, QSize *size, const QSize &requestedSize)
{
    QMutexLocker lock(&keptMutex);
    for (const Kept &entry : std::as_const(kept)) {
        if (entry.url == url && entry.request == requestedSize) {
            if (size)
                *size = entry.size;
            return entry.img;
        }
    }
    return {};
}

void GYCProviderKept::keep(const QString &name, const QString &url, const QSize &requestedSize, const QImage &img,
                           const QSize &size)
{
    if (img.isNull())
        return;
    QMutexLocker lock(&keptMutex);
    // Dropping the name's older entry first leaves one entry per name, so fullSize() finds at most
    // one.
    kept.removeIf([&name](const Kept &entry) { return entry.name == name; });
    kept.append({name, url, requestedSize, img, size});
    while (kept.size() > keptNames)
        kept.removeFirst();
}

void GYCProviderKept::showing(const QString &name)
{
    QMutexLocker lock(&keptMutex);
    // An empty name matches no entry, so showing nothing lets every picture go.
    kept.removeIf([&name](const Kept &entry) { return entry.name != name; });
}

QSize GYCProviderKept::fullSize(const QString &name)
{
    QMutexLocker lock(&keptMutex);
    for (const Kept &entry : std::as_const(kept)) {
        if (entry.name == name)
            return entry.size;
    }
    return {};
}
