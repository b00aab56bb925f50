// Archive listing: which members of an archive the viewer can show, in the
// order a reader expects.

#include "singletons/gyc_scriptsimages.h"

#include "files/gyc_archivereader.h"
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

const int processWaitMs = 30000;

// Member names come from the file. Drop those that could reach outside the
// archive once unpacked, that would be read as one of the program's own
// path forms, or that hold control characters.
bool isSafeMemberName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return false;
    for (const char *marker : {"::ARC::", "::PDF::", ":/:/:"}) {
        if (name.contains(QLatin1String(marker)))
            return false;
    }
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QStringList selectShownMembers(const QStringList &names)
{
    const QStringList formats = GYCFileFormats::get().getAllFormats();
    QStringList shown;
    for (const QString &name : names) {
        if (isSafeMemberName(name) && formats.contains(QFileInfo(name).suffix().toLower()))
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
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}

// Debian's unrar-free also installs itself as "unrar", but it speaks
// another language and lists every archive wrongly. Only RARLAB's tool,
// which greets with "UNRAR <version>", is used. Asked once per process.
bool realUnrarInstalled()
{
    static const bool installed = [] {
        QProcess which;
        which.setStandardOutputFile(QProcess::nullDevice());
        which.setStandardErrorFile(QProcess::nullDevice());
        which.start(QStringLiteral("which"), {QStringLiteral("unrar")});
        if (!which.waitForFinished(processWaitMs)) {
            which.kill();
            which.waitForFinished();
            return false;
        }
        if (which.exitStatus() != QProcess::NormalExit || which.exitCode() != 0)
            return false;

        QProcess unrar;
        unrar.setStandardInputFile(QProcess::nullDevice());
        unrar.setStandardErrorFile(QProcess::nullDevice());
        unrar.start(QStringLiteral("unrar"), QStringList());
        if (!unrar.waitForFinished(processWaitMs)) {
            unrar.kill();
            unrar.waitForFinished();
        }
        const QList<QByteArray> lines = unrar.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const bool real = line.trimmed().startsWith("UNRAR");
            if (!real)
                qDebug() << "Not using unrar, it is not RARLAB's tool:" << line.trimmed();
            return real;
        }
        return false;
    }();
    return installed;
}

// unrar's bare listing, one member a line, in plain order.
QStringList unrarListing(const QString &archivePath)
{
    QProcess unrar;
    unrar.setStandardInputFile(QProcess::nullDevice());
    unrar.setStandardErrorFile(QProcess::nullDevice());
    unrar.start(QStringLiteral("unrar"), {QStringLiteral("lb"), QFileInfo(archivePath).absoluteFilePath()});
    if (!unrar.waitForStarted(processWaitMs))
        return {};
    QByteArray output;
    while (unrar.waitForReadyRead(processWaitMs))
        output += unrar.readAllStandardOutput();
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

    const QString separator = QStringLiteral("::ARC::");
    if (path.contains(separator))
        path = path.section(separator, 1, 1);

    const auto asRequested = [&](const QStringList &names) {
        if (insideFilenameOnly)
            return names;
        QStringList memberPaths;
        memberPaths.reserve(names.size());
        for (const QString &name : names)
            memberPaths << QStringLiteral("%1::ARC::%2").arg(name, path);
        return memberPaths;
    };

    const QString id = generateArchiveId(path);
    {
        QMutexLocker lock(&archiveContentCacheMutex);
        const auto cached = archiveContentCache.constFind(id);
        if (cached != archiveContentCache.constEnd()) {
            const QStringList names = *cached;
            lock.unlock();
            return asRequested(names);
        }
    }

    QStringList names;
    if (realUnrarInstalled())
        names = selectShownMembers(unrarListing(path));
    if (names.isEmpty()) {
        const std::optional<QStringList> listed = libarchiveListing(path);
        if (!listed)
            return {};
        names = selectShownMembers(*listed);
    }
    sortNaturally(names);

    {
        QMutexLocker lock(&archiveContentCacheMutex);
        archiveContentCache.insert(id, names);
    }
    return asRequested(names);
}

QString GYCScriptsImages::generateArchiveId(QString path)
{
    const QFileInfo info(path);
    const qint64 modified = info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    return QStringLiteral("%1_%2").arg(QString::number(modified), info.absoluteFilePath());
}
