/*
 * GYCArchiveReader makes one pass over an archive's entries with libarchive. The constructor opens
 * the file, refusing special files. nextEntry reads the next header, and the entry accessors and
 * readEntryData act on that current entry until the next call. The GYCArchive functions split
 * paths of the "member::ARC::archive" form, vet member names read from an archive, and check once
 * per process whether the installed unrar is RARLAB's.
 */
#include "files/gyc_archivereader.h"

#include "files/gyc_loadhelpers.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "singletons/gyc_programs.h"

#include <algorithm>

#include <archive.h>
#include <archive_entry.h>

GYCArchiveReader::GYCArchiveReader(const QString &path)
    : m_archive(archive_read_new())
{
    archive_read_support_filter_all(m_archive);
    archive_read_support_format_all(m_archive);

    // A special file is never opened. m_open stays false, so nextEntry returns false at once.
    if (GYCLoadHelpers::isSpecialFile(path)) {
        qWarning().noquote() << GYCLoadHelpers::notRegularText(path);
        m_openResult = ARCHIVE_FATAL;
        return;
    }
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // Reads the file in blocks of 10240 bytes.
    m_openResult = archive_read_open_filename(m_archive, file.constData(), 10240);
    if (m_openResult != ARCHIVE_OK) {
        qWarning() << "ERROR: archive_read_open_filename() returned code of" << m_openResult;
        return;
    }
    m_open = true;
}

GYCArchiveReader::~GYCArchiveReader()
{
    const int r = archive_read_free(m_archive);
    if (r != ARCHIVE_OK)
        qWarning() << "ERROR: archive_read_free() returned code of" << r;
}

bool GYCArchiveReader::nextEntry()
{
    if (!m_open)
        return false;
    const int r = archive_read_next_header(m_archive, &m_entry);
    // Any other result (the end, or an error) clears m_entry, so the accessors then give an empty
    // name, false and 0.
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN)
        return true;
    m_entry = nullptr;
    return false;
}

QString GYCArchiveReader::entryName() const
{
    if (m_entry == nullptr)
        return {};
    // The name as the locale converts it is tried first.
    if (const wchar_t *wide = archive_entry_pathname_w(m_entry))
        return QString::fromWCharArray(wide);
    // The locale cannot spell the name; the archive may still know it as UTF-8.
    if (const char *utf8 = archive_entry_pathname_utf8(m_entry))
        return QString::fromUtf8(utf8);
    return {};
}

bool GYCArchiveReader::entryIsRegularFile() const
{
    // An entry that is a hard link is not taken as a file of its own, even when its type is
    // regular.
    return m_entry != nullptr && archive_entry_filetype(m_entry) == AE_IFREG
           && archive_entry_hardlink(m_entry) == nullptr;
}

qint64 GYCArchiveReader::entrySize() const
{
    return m_entry == nullptr ? 0 : archive_entry_size(m_entry);
}

QByteArray GYCArchiveReader::readEntryData(qint64 maxBytes)
{
    // The buffer is made at the full maxBytes and cut back to what was read. For example, maxBytes
    // 100 and an entry of 60 bytes give 60 bytes. A read that returns 0 (the end) or less (an
    // error) stops the loop.
    QByteArray data(maxBytes, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < maxBytes) {
        const la_ssize_t got = archive_read_data(m_archive, data.data() + filled, size_t(maxBytes - filled));
        if (got <= 0)
            break;
        filled += got;
    }
    data.truncate(filled);
    return data;
}

namespace GYCArchive {

MemberPath splitMemberPath(const QString &name)
{
    const QString separator = QStringLiteral("::ARC::");
    if (!name.contains(separator))
        return {QString(), name};
    // Only the first two parts count: "a::ARC::b::ARC::c" gives member "a" and archive "b".
    return {name.section(separator, 0, 0), name.section(separator, 1, 1)};
}

bool isSafeMemberName(const QString &name)
{
    // Whole path parts are compared, so "a/../b" is refused but "..b" is not.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return false;
    for (const char *marker : {"::ARC::", "::PDF::", ":/:/:", ":/#/:"}) {
        if (name.contains(QLatin1String(marker)))
            return false;
    }
    // Any control character makes the name unsafe.
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// RARLAB's tool greets with "UNRAR <version>" when called without
// arguments.
bool realUnrarInstalled()
{
    // The static lambda runs once per process, on the first call; later calls return its result.
    static const bool installed = [] {
        if (!GYCPrograms::isInstalled(QStringLiteral("unrar")))
            return false;

        QProcess unrar;
        unrar.setStandardInputFile(QProcess::nullDevice());
        unrar.setStandardErrorFile(QProcess::nullDevice());
        unrar.start(QStringLiteral("unrar"), QStringList());
        // Waits up to 30 seconds; a tool still running is killed, and whatever it printed is used.
        if (!unrar.waitForFinished(30000)) {
            unrar.kill();
            unrar.waitForFinished();
        }
        const QList<QByteArray> lines = unrar.readAllStandardOutput().split('\n');
        // Only the first line that is not empty decides.
        for (const QByteArray &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const bool real = line.trimmed().startsWith("UNRAR");
            if (!real)
                qDebug() << "Not using unrar, it is not RARLAB's tool:" << line.trimmed();
            return real;
        }
        // A tool that printed nothing is not taken as RARLAB's.
        return false;
    }();
    return installed;
}

} // namespace GYCArchive
