// Archive listing: which members of an archive the viewer can show, in the
// order a reader expects.

#include "singletons/gyc_scriptsimages.h"

#include "files/gyc_archivereader.h"
#include "files/gyc_loadhelpers.h"
#include "singletons/gyc_fileformats.h"

#include <QCollator>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QProcess>

#include <algorithm>
#include <optional>

namespace {

// Bounds unrar's start and each wait for more output, in milliseconds. Once a wait passes with no
// new output, reading stops and a unrar that is still running is killed.
const int processWaitMs = 30000;

// Keeps the input order. A name stays only when GYCArchive::isSafeMemberName accepts it and its
// lower-cased suffix is one of the program's formats. For example, "Scans/Page2.JPG" stays when
// "jpg" is listed.
QStringList selectShownMembers(const QStringList &names)
{
    const QStringList formats = GYCFileFormats::get().getAllFormats();
    QStringList shown;
    for (const QString &name : names) {
        if (GYCArchive::isSafeMemberName(name) && formats.contains(QFileInfo(name).suffix().toLower()))
            shown << name;
    }
    return shown;
}

void sortNaturally(QStringList &names)
{
    QLocale locale;
    // Qt's collator compares plain code points under the C locale, without
    // numeric mode, which would put page10 before page2.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(true);
    collator.setNumericMode(true);
    // The sort is stable, so names the collator calls equal keep the case-sensitive plain order
    // they arrived in. Such names differ only in case or punctuation, such as "a-1.jpg" and
    // "a1.jpg". This makes the result repeatable.
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

// unrar's bare listing, one member a line, in plain order.
QStringList unrarListing(const QString &archivePath)
{
    // With stdin on the null device, unrar cannot wait for input. With stderr on the null device,
    // it cannot stall on an unread pipe.
    QProcess unrar;
    unrar.setStandardInputFile(QProcess::nullDevice());
    unrar.setStandardErrorFile(QProcess::nullDevice());
    unrar.start(QStringLiteral("unrar"), {QStringLiteral("lb"), QFileInfo(archivePath).absoluteFilePath()});
    if (!unrar.waitForStarted(processWaitMs))
        return {};
    QByteArray output;
    while (unrar.waitForReadyRead(processWaitMs))
        output += unrar.readAllStandardOutput();
    // Collects output that arrived between the last ready-read and the end of the loop.
    output += unrar.readAllStandardOutput();
    if (unrar.state() != QProcess::NotRunning) {
        unrar.kill();
        unrar.waitForFinished();
    }
    QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort(Qt::CaseSensitive);
    return lines;
}

// The regular files of the archive in plain order; nothing when it cannot
// be opened.
std::optional<QStringList> libarchiveListing(const QString &archivePath)
{
    GYCArchiveReader reader(archivePath);
    if (!reader.isOpen())
        return std::nullopt;
    QStringList names;
    while (reader.nextEntry()) {
        if (reader.entryIsRegularFile())
            names << reader.entryName();
    }
    names.sort(Qt::CaseSensitive);
    return names;
}

} // namespace

QStringList GYCScriptsImages::getArchiveContent(QString path, bool insideFilenameOnly)
{
    qDebug() << "args: path =" << path;

    // A member path resolves to its archive. Asking with "p.jpg::ARC::book.cbz" lists book.cbz.
    path = GYCArchive::splitMemberPath(path).archive;

    const auto asRequested = [&](const QStringList &names) {
        if (insideFilenameOnly)
            return names;
        QStringList memberPaths;
        memberPaths.reserve(names.size());
        for (const QString &name : names)
            memberPaths << QStringLiteral("%1::ARC::%2").arg(name, path);
        return memberPaths;
    };

    // The id pairs fileVersion's key with the absolute path. A changed archive gets a new id and
    // is listed anew, while older entries stay in the cache.
    const QString id = generateArchiveId(path);
    {
        QMutexLocker lock(&archiveContentCacheMutex);
        const auto cached = archiveContentCache.constFind(id);
        if (cached != archiveContentCache.constEnd()) {
            // The list is copied under the lock and the lock released, so member paths are built
            // without holding it.
            const QStringList names = *cached;
            lock.unlock();
            return asRequested(names);
        }
    }

    QStringList names;
    if (GYCArchive::realUnrarInstalled())
        names = selectShownMembers(unrarListing(path));
    // An empty result falls back to libarchive. That covers unrar failing to start, timing out, or
    // listing nothing showable.
    if (names.isEmpty()) {
        const std::optional<QStringList> listed = libarchiveListing(path);
        // An archive that cannot be opened returns nothing and is not cached, so the next call
        // tries again. An opened archive with nothing showable is cached as empty.
        if (!listed)
            return {};
        names = selectShownMembers(*listed);
    }
    sortNaturally(names);

    {
        // Two threads may list the same archive at once. The second insert only overwrites the
        // same names.
        QMutexLocker lock(&archiveContentCacheMutex);
        archiveContentCache.insert(id, names);
    }
    return asRequested(names);
}

QString GYCScriptsImages::generateArchiveId(QString path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1_%2").arg(GYCLoadHelpers::fileVersion(path).key(), info.absoluteFilePath());
}
