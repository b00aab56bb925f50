/*
 * Turns file-name bytes into text Qt can show and open. readable() walks the bytes with
 * utf8Length(), keeping each valid UTF-8 sequence and turning every other byte into its Latin-1
 * character. openable() hands back the path itself when Qt's decode and encode return its bytes
 * unchanged; otherwise it makes or reuses a symbolic link named by readable().
 */
#include "gyc_filenames.h"

#include "singletons/gyc_configfiles.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The length of the UTF-8 sequence that starts at bytes[at], 0 when none
// does there (a stray byte, a cut or overlong sequence, a surrogate).
int utf8Length(const QByteArray &bytes, qsizetype at)
{
    // A byte past the end reads as 0, which is no continuation byte, so a sequence cut by the end
    // fails in the loop below.
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes.at(i)) : uchar(0); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    char32_t code = 0;
    // 0xC0 and 0xC1 can only start overlong two-byte forms, so they fall to the stray-byte branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const uchar next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Indexed by length: E0 80 80 decodes to 0, below least[3] = 0x800, so that overlong form
    // gives 0.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

namespace GYCFileNames {

bool isSpelled(const QByteArray &path)
{
    return QFile::encodeName(QFile::decodeName(path)) == path;
}

QString readable(const QByteArray &bytes)
{
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = utf8Length(bytes, at);
        if (length == 0) {
            // A lone byte 0xE9 becomes U+00E9, so every byte shows as exactly one character.
            text += QChar(uchar(bytes.at(at)));
            ++at;
        } else {
            text += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        }
    }
    return text;
}

QString withoutControls(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        const char16_t code = c.unicode();
        // Only UTF-16 units are tested: C0 controls, DEL and the C1 range 0x80 to 0x9F; everything
        // above stays.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

QString linkFolder(const QString &cacheDir)
{
    return cacheDir + QStringLiteral("/names");
}

QString openable(const QByteArray &path)
{
    if (isSpelled(path))
        return QFile::decodeName(path);

    const QString cacheDir = GYCConfigFiles::get().getCacheDir();
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    // a folder for every path, so that two names shown alike stay apart
    const QString folder = linkFolder(cacheDir) + QLatin1Char('/')
                           + QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex());
    // (a name of a single dot or two has no link of its own)
    QString shown = readable(name);
    // An empty name comes from a path that ends in '/'.
    if (shown.isEmpty() || shown == QLatin1String(".") || shown == QLatin1String(".."))
        shown = QStringLiteral("file");
    const QString link = folder + QLatin1Char('/') + shown;
    const QByteArray linkBytes = QFile::encodeName(link);

    // A relative cache folder would make the link depend on the working directory, so it is
    // refused like an unwritable one.
    if (cacheDir.isEmpty() || QDir::isRelativePath(cacheDir) || !QDir().mkpath(folder)) {
        qWarning().noquote() << "Unable to make a folder for a link to a file whose name is no UTF-8:" << folder;
        return QFile::decodeName(path);
    }
    // one left from before may point elsewhere: made anew
    char target[PATH_MAX + 1] = {};
    // readlink() writes no terminating zero; got gives the length, and an existing link to these
    // same bytes is reused as it is.
    const ssize_t got = ::readlink(linkBytes.constData(), target, PATH_MAX);
    if (got >= 0 && QByteArray(target, got) == path)
        return link;
    ::unlink(linkBytes.constData());
    if (::symlink(path.constData(), linkBytes.constData()) != 0) {
        qWarning().noquote() << "Unable to link to a file whose name is no UTF-8:" << link << std::strerror(errno);
        return QFile::decodeName(path);
    }
    return link;
}

} // namespace GYCFileNames
