#pragma once

#include <QByteArray>
#include <QString>

struct archive;
struct archive_entry;

// One pass over the entries of an archive through libarchive, with every
// compression filter and every archive format enabled. Opening failures and
// an unclean release are logged; the reader is released when the object
// goes.
class GYCArchiveReader
{
public:
    explicit GYCArchiveReader(const QString &path);
    ~GYCArchiveReader();

    GYCArchiveReader(const GYCArchiveReader &) = delete;
    GYCArchiveReader &operator=(const GYCArchiveReader &) = delete;

    bool isOpen() const { return m_open; }
    // libarchive's answer to opening the file.
    int openResult() const { return m_openResult; }

    // Moves to the next entry. A header read that only warns (a name that
    // does not convert to the locale's encoding, for one) still gives a
    // usable entry; anything worse ends the pass.
    bool nextEntry();

    // The current entry's path inside the archive ("" when it cannot be
    // converted to text).
    QString entryName() const;
    // A regular file (not a folder, link or device).
    bool entryIsRegularFile() const;
    qint64 entrySize() const;

    // Up to maxBytes of the current entry's data; fewer when the entry
    // ends early or cannot be read.
    QByteArray readEntryData(qint64 maxBytes);

private:
    archive *m_archive = nullptr;
    archive_entry *m_entry = nullptr;
    bool m_open = false;
    int m_openResult = 0;
};

// What reading archives shares beyond the reader.
namespace GYCArchive {

// An archive member path "member::ARC::archive" split into its parts; for a
// plain path the member is empty and the archive the whole text.
struct MemberPath
{
    QString member;
    QString archive;
};
MemberPath splitMemberPath(const QString &name);

// Member names come from the file: false for those that could reach outside
// a folder once unpacked, that would read as one of the program's own path
// forms, or that hold control characters.
bool isSafeMemberName(const QString &name);

// RARLAB's unrar (not Debian's unrar-free, which takes the same name but
// another language) is installed. Asked once per process.
bool realUnrarInstalled();

} // namespace GYCArchive
