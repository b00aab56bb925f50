#include "files/gyc_archivereader.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

GYCArchiveReader::GYCArchiveReader(const QString &path)
    : m_archive(archive_read_new())
{
    archive_read_support_filter_all(m_archive);
    archive_read_support_format_all(m_archive);

    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const int r = archive_read_open_filename(m_archive, file.constData(), 10240);
    if (r != ARCHIVE_OK) {
        qWarning() << "ERROR: archive_read_open_filename() returned code of" << r;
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
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN)
        return true;
    m_entry = nullptr;
    return false;
}

QString GYCArchiveReader::entryName() const
{
    if (m_entry == nullptr)
        return {};
    if (const wchar_t *wide = archive_entry_pathname_w(m_entry))
        return QString::fromWCharArray(wide);
    // The locale cannot spell the name; the archive may still know it as UTF-8.
    if (const char *utf8 = archive_entry_pathname_utf8(m_entry))
        return QString::fromUtf8(utf8);
    return {};
}

bool GYCArchiveReader::entryIsRegularFile() const
{
    return m_entry != nullptr && archive_entry_filetype(m_entry) == AE_IFREG
           && archive_entry_hardlink(m_entry) == nullptr;
}

qint64 GYCArchiveReader::entrySize() const
{
    return m_entry == nullptr ? 0 : archive_entry_size(m_entry);
}

QByteArray GYCArchiveReader::readEntryData(qint64 maxBytes)
{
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
