#include "files/plugins/gyc_loadfile_archive.h"

#include "files/gyc_archivereader.h"
#include "files/gyc_decoderclient.h"
#include "files/gyc_loadfile.h"
#include "files/gyc_loadhelpers.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_programs.h"
#include "singletons/gyc_scriptsimages.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <memory>

namespace {

// An entry is held in memory whole while it is written out.
constexpr qint64 maxMemberBytes = qint64(256) * 1024 * 1024;
// An archive inside an archive inside an archive is followed no further.
constexpr int maxNesting = 3;
thread_local int nesting = 0;

constexpr int unrarTimeoutMs = 15000;

// The extracted member decoded through the dispatch at the size asked
// for, as the same file on its own would be: a loader that can decode or
// render straight at a smaller size (a JPEG, a document page) then never
// holds the member at full size.
QImage decodeExtracted(const QString &file, const QSize &maxSize, QSize &origSize, QString *text = nullptr)
{
    QImage img;
    ++nesting;
    const QString result = GYCLoadFile::get().load(file, maxSize, origSize, img);
    --nesting;
    if (text)
        *text = result;
    return img;
}

// Held while the member folder is made and a member put in, and while
// the folder or leftovers in it are removed.
QMutex memberFolderMutex;
// The members being decoded right now (guarded by the mutex above).
QSet<QString> membersInUse;

// An open file of its own for a member in folder (two threads may load
// members at once), keeping the member's ending for the dispatch; removed
// with the object. Another process may remove the empty folder between
// its making and the file's: then it is made again.
std::unique_ptr<QTemporaryFile> memberFile(const QString &folder, const QString &suffix)
{
    QMutexLocker lock(&memberFolderMutex);
    for (int attempt = 0; attempt < 3; ++attempt) {
        QDir().mkpath(folder);
        auto file = std::make_unique<QTemporaryFile>(QStringLiteral("%1/member_XXXXXX.%2").arg(folder, suffix));
        // Qt may keep the file without a name in the folder until the name
        // is asked for.
        if (file->open() && QFileInfo::exists(file->fileName())) {
            membersInUse.insert(file->fileName());
            return file;
        }
    }
    return {};
}

// The member is done with; the folder goes when no other load has a
// member in it.
void releaseMember(const QString &folder, const QString &member)
{
    QMutexLocker lock(&memberFolderMutex);
    membersInUse.remove(member);
    QDir().rmdir(folder);
}

// Members that crashed the decoder or outlasted its time limit, by the
// archive's time and path and the member's name: each is extracted under a
// new name, which the decoder's own record of such files never sees.
QMutex failedMembersMutex;
QSet<QString> failedMembers;

QString memberKey(const QString &archive, const QString &member)
{
    return GYCLoadHelpers::containerVersion(archive).key() + QLatin1Char(':')
           + QFileInfo(archive).absoluteFilePath() + QStringLiteral("::") + member;
}

bool memberFailedBefore(const QString &archive, const QString &member)
{
    QMutexLocker lock(&failedMembersMutex);
    return failedMembers.contains(memberKey(archive, member));
}

// True (and the member remembered) when text says the decoder did not live
// through the member or did not finish it in time; true alone when the
// decode was given up, since the window shows something else now, or
// refused for now (decoders left behind in reads have not ended yet): the
// member is decoded again next time.
bool memberFailed(const QString &archive, const QString &member, const QString &text)
{
    if (text == GYCDecoderClient::givenUpText() || text == GYCDecoderClient::notNowText())
        return true;
    if (text != GYCDecoderClient::failureText())
        return false;
    QMutexLocker lock(&failedMembersMutex);
    failedMembers.insert(memberKey(archive, member));
    return true;
}

// The member through RARLAB's unrar, into a folder of its own; null when
// nothing usable came out, with the dispatch's text in text.
QImage loadWithUnrar(const QString &archive, const QString &member, const QSize &maxSize, QSize &origSize,
                     QString &text)
{
    qDebug() << "loading archive with unrar";
    QDir().mkpath(GYCConfigFiles::get().getCacheDir());
    QTemporaryDir target(GYCConfigFiles::get().getCacheDir() + QStringLiteral("/unrar_XXXXXX"));
    if (!target.isValid()) {
        qWarning() << "unable to create temporary folder for unrar target:" << target.path();
        return {};
    }
    const QString folder = target.path() + QLatin1Char('/');
    GYCPrograms::run(QStringLiteral("unrar"),
                     {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("--"), archive, member, folder}, unrarTimeoutMs);
    const QString extracted = QDir::cleanPath(folder + member);
    if (!extracted.startsWith(folder) || !QFileInfo(extracted).isFile())
        return {};
    return decodeExtracted(extracted, maxSize, origSize, &text);
}

} // namespace

void GYCLoadFileArchive::removeLeftovers(const QString &folder)
{
    QMutexLocker lock(&memberFolderMutex);
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (membersInUse.contains(entry.absoluteFilePath()))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    QDir().rmdir(folder);
}

QString GYCLoadFileArchive::load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg)
{
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize =" << maxSize;

    if (nesting >= maxNesting)
        return GYCLoadHelpers::failQuoted(QStringLiteral("Archive nested too deeply: %1").arg(filename));

    GYCArchive::MemberPath parts = GYCArchive::splitMemberPath(filename);
    if (!filename.contains(QLatin1String("::ARC::"))) {
        const QStringList members = GYCScriptsImages::get().getArchiveContent(filename, true);
        if (members.isEmpty())
            return GYCLoadHelpers::failQuoted(QStringLiteral("Unable to list contents of archive file..."));
        parts.member = members.first();
    }
    if (!QFileInfo::exists(parts.archive))
        return GYCLoadHelpers::failQuoted(QStringLiteral("File doesn't seem to exist..."));

    if (memberFailedBefore(parts.archive, parts.member)) {
        qWarning().noquote() << "Not decoding again the member" << parts.member << "of" << parts.archive
                             << "- the decoder did not get through it before";
        return GYCDecoderClient::failureText();
    }

    const QString suffix = QFileInfo(parts.archive).suffix().toLower();
    if ((suffix == QLatin1String("cbr") || suffix == QLatin1String("rar")) && !parts.member.isEmpty()) {
        if (!GYCArchive::realUnrarInstalled()) {
            qWarning() << "unrar was not found in system path";
        } else {
            // When unrar fails, times out or leaves nothing, libarchive has
            // its turn; a member the decoder did not get through is done.
            QString text;
            img = loadWithUnrar(parts.archive, parts.member, maxSize, origSize, text);
            if (!img.isNull()) {
                // only a decode at full size is kept as the full picture
                if (maxSize == QSize(-1, -1))
                    fullImg = img;
                GYCLoadHelpers::fitImage(img, origSize, maxSize);
                return {};
            }
            if (memberFailed(parts.archive, parts.member, text))
                return text;
        }
    }

    GYCArchiveReader reader(parts.archive);
    if (!reader.isOpen())
        return QStringLiteral("archive_read_open_filename() returned code of %1").arg(reader.openResult());

    while (reader.nextEntry()) {
        const QString name = reader.entryName();
        const bool match = parts.member.isEmpty() ? !QFileInfo(name).suffix().isEmpty() : name == parts.member;
        if (!match)
            continue;
        // A name from the file that could reach outside, or no plain file:
        // never written, never decoded.
        if (!reader.entryIsRegularFile() || !GYCArchive::isSafeMemberName(name))
            break;

        const qint64 size = reader.entrySize();
        if (size > maxMemberBytes)
            return GYCLoadHelpers::failQuoted(QStringLiteral("Archive member too large: %1 (%2 bytes)").arg(name).arg(size));
        const QByteArray data = reader.readEntryData(size);
        if (size <= 0 || data.size() != size)
            return GYCLoadHelpers::failQuoted(QStringLiteral("Failed to read image data, read size (%1) doesn't match expected size (%2)...")
                            .arg(data.size())
                            .arg(size));

        const QString folder = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/archive");
        QString text;
        QString member;
        {
            const std::unique_ptr<QTemporaryFile> temp = memberFile(folder, QFileInfo(name).suffix());
            if (temp)
                member = temp->fileName();
            if (!temp || temp->write(data) != data.size() || !temp->flush()) {
                qWarning() << "ERROR: Unable to write buffer to file in:" << folder;
            } else {
                temp->close();
                img = decodeExtracted(temp->fileName(), maxSize, origSize, &text);
                if (!text.isEmpty())
                    qWarning() << "Failed to load image inside archive:" << name;
            }
        }
        releaseMember(folder, member);
        // A member too large to decode is the archive's answer as well, and
        // so is one the decoder did not get through.
        if (GYCLoadHelpers::isTooLargeText(text) || memberFailed(parts.archive, name, text))
            return text;
        break;
    }

    GYCLoadHelpers::fitImage(img, origSize, maxSize);
    return {};
}
