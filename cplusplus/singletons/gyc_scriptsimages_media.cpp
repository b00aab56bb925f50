#include "singletons/gyc_scriptsimages.h"

#include "other/gyc_textfile.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_exiv2.h"
#include "files/gyc_headfirstfile.h"
#include "files/gyc_loadhelpers.h"
#include "singletons/gyc_configfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

namespace {

// Files read whole into memory are bounded.
constexpr qint64 maxPhotoBytes = qint64(512) * 1024 * 1024;

// The start of an MP4 file type box of 24 bytes (brand mp42) or of 28
// bytes (brand isom).
const QByteArray signatureMp42 = QByteArray::fromHex("00000018667479706d703432");
const QByteArray signatureIsom = QByteArray::fromHex("0000001c6674797069736f6d");

// How long the beginning of a text (UTF-8 bytes or UTF-16 characters) may
// be: no more than maxTextLines lines and maxLongLineUnits units in long
// lines, and, when the text is itself a cut beginning of a file, ending
// after its last line break unless that lies in its first half. The end
// may still fall inside a character.
template <typename Text, typename Unit>
qsizetype boundedLength(const Text &text, Unit lineBreak, bool whole)
{
    const qsizetype size = text.size();
    qsizetype lines = 0;
    qsizetype lineStart = 0;
    qsizetype longUnits = 0;
    while (lineStart < size) {
        const qsizetype lineBreakAt = text.indexOf(lineBreak, lineStart);
        const qsizetype lineEnd = lineBreakAt < 0 ? size : lineBreakAt + 1;
        const qsizetype length = lineEnd - lineStart;
        if (length > GYCScriptsImages::longTextLine) {
            if (longUnits + length > GYCScriptsImages::maxLongLineUnits)
                return lineStart + (GYCScriptsImages::maxLongLineUnits - longUnits);
            longUnits += length;
        }
        if (lineBreakAt < 0)
            break;
        if (++lines == GYCScriptsImages::maxTextLines)
            return lineEnd;
        lineStart = lineEnd;
    }
    if (!whole && lineStart < size && lineStart >= size / 2)
        return lineStart;
    return size;
}

// The end of whole UTF-8 characters at or before end.
qsizetype utf8CharacterEnd(const QByteArray &data, qsizetype end)
{
    if (end < data.size()) {
        while (end > 0 && (uchar(data.at(end)) & 0xc0) == 0x80)
            --end;
        return end;
    }
    qsizetype start = end - 1;
    while (start > 0 && (uchar(data.at(start)) & 0xc0) == 0x80)
        --start;
    if (start < 0)
        return 0;
    const uchar lead = uchar(data.at(start));
    const qsizetype length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 1;
    return start + length <= end ? end : start;
}

} // namespace

QString GYCScriptsImages::extractMotionPhoto(QString path)
{
    qDebug() << "args: path =" << path;

    // (a FIFO would hold the opening)
    const QFileInfo info(path);
    if (!info.isFile())
        return {};

    // One video per photo: two photos of the same name in different folders,
    // or a photo that changed, never share one.
    const QByteArray identity =
        info.absoluteFilePath().toUtf8() + '|' + GYCLoadHelpers::fileVersion(path).key().toLatin1();
    const QString id = QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Md5).toHex().left(12));
    const QString target = QStringLiteral("%1/motionphotos/%2_%3.mp4")
                               .arg(GYCConfigFiles::get().getCacheDir(), info.baseName(), id);
    if (QFileInfo::exists(target))
        return target;

    if (info.size() > maxPhotoBytes) {
        qWarning() << "Photo too large to look for a video in:" << path;
        return {};
    }
    QFile photo(path);
    if (!photo.open(QIODevice::ReadOnly)) {
        qWarning() << "Unable to open file for reading";
        return {};
    }
    const QByteArray data = photo.readAll();

    qsizetype start = -1;
    for (qsizetype offset = 0; offset < data.size() - 12; ++offset) {
        if (data.at(offset) != 0 || data.at(offset + 1) != 0 || data.at(offset + 2) != 0)
            continue;
        const QByteArray candidate = data.mid(offset, 12);
        if (candidate == signatureMp42 || candidate == signatureIsom) {
            start = offset;
            break;
        }
    }
    if (start < 0)
        return {};

    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile video(target);
    if (!video.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || video.write(data.constData() + start, data.size() - start) != data.size() - start) {
        qWarning() << "ERROR: Unable to write video to file";
        video.remove();
        return {};
    }
    video.close();
    return target;
}

int GYCScriptsImages::getExifOrientation(QString path)
{
    qDebug() << "args: path =" << path;
    return GYCExiv2::readExifOrientation(path);
}

int GYCScriptsImages::getDocumentPageCount(QString path)
{
    qDebug() << "args: path =" << path;
    if (path.contains(QLatin1String("::PDF::")))
        path = path.section(QStringLiteral("::PDF::"), 1, 1);

    if (GYCLoadHelpers::isSpecialFile(path)) {
        qWarning().noquote() << GYCLoadHelpers::notRegularText(path);
        return 0;
    }
    return GYCDecoderClient::get().pageCount(path);
}

GYCScriptsImages::TextExcerpt GYCScriptsImages::readTextExcerpt(const QString &path, qint64 maxBytes, qsizetype maxChars)
{
    TextExcerpt excerpt;
    QFile file(path);
    if (!file.exists()) {
        qWarning() << "File does not exist:" << path;
        return excerpt;
    }
    // (looked at before it is opened: a FIFO without a writer would hold
    // the opening)
    if (GYCLoadHelpers::isSpecialFile(path)) {
        qWarning().noquote() << GYCLoadHelpers::notRegularText(path);
        excerpt.failed = true;
        return excerpt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Unable to open file for reading:" << path << file.errorString();
        excerpt.failed = true;
        return excerpt;
    }

    // Only the bytes that can be shown are read (and those the encoding is
    // told by), so a file of any size costs no more than its beginning.
    excerpt.fileBytes = file.size();
    QByteArray data = file.read(qMax<qint64>(0, qMin(excerpt.fileBytes, qMax(maxBytes, GYCTextFile::encodingSampleBytes))));
    if (file.error() != QFileDevice::NoError) {
        qWarning() << "Unable to read file:" << path << file.errorString();
        excerpt.failed = true;
        return excerpt;
    }
    // as the stretches of a large file are read
    const GYCTextFile::Layout layout =
        GYCTextFile::layoutOf(QByteArrayView(data).first(qMin<qsizetype>(data.size(), GYCTextFile::encodingSampleBytes)),
                              data.size() >= excerpt.fileBytes);
    data.truncate(qMax<qint64>(0, qMin(excerpt.fileBytes, maxBytes)));
    const bool whole = data.size() >= excerpt.fileBytes;
    const QStringConverter::Encoding encoding = layout.encoding;
    const qsizetype bom = layout.textStart;

    if (!layout.legacy.isEmpty() && !layout.multiByte) {
        // a character for each byte
        const qsizetype length = boundedLength(QByteArrayView(data), '\n', whole);
        data.truncate(maxChars >= 0 ? qMin<qsizetype>(length, maxChars) : length);
        excerpt.text = GYCTextFile::decode(data, layout);
        excerpt.shownBytes = data.size();
    } else if (layout.multiByte) {
        // A line break is one byte, and never part of another character;
        // elsewhere, a cut goes back to where a character starts.
        const qsizetype length = boundedLength(QByteArrayView(data), '\n', whole);
        if (length < data.size() || !whole)
            data.truncate(GYCTextFile::characterStart(data, length, layout));
        excerpt.text = GYCTextFile::decode(data, layout);
        excerpt.shownBytes = data.size();
        if (maxChars >= 0 && maxChars < excerpt.text.size()) {
            excerpt.text.truncate(maxChars);
            if (maxChars > 0 && excerpt.text.back().isHighSurrogate())
                excerpt.text.chop(1);
            excerpt.shownBytes = GYCTextFile::bytesOfCharacters(data, excerpt.text, layout);
        }
    } else if (encoding == QStringConverter::Utf8) {
        // bytes can be counted before decoding: a line break is one byte,
        // and never part of another character
        const qsizetype length = bom + boundedLength(QByteArrayView(data).sliced(bom), '\n', whole);
        if (length < data.size() || !whole)
            data.truncate(utf8CharacterEnd(data, length));
        QStringDecoder decoder(encoding);
        excerpt.text = decoder.decode(data);
        excerpt.shownBytes = data.size();
        if (maxChars >= 0 && maxChars < excerpt.text.size()) {
            excerpt.text.truncate(maxChars);
            if (maxChars > 0 && excerpt.text.back().isHighSurrogate())
                excerpt.text.chop(1);
            excerpt.shownBytes = bom + excerpt.text.toUtf8().size();
        }
    } else {
        // whole code units only (the mark's length is that of one unit)
        if (!whole)
            data.truncate(data.size() - (data.size() - bom) % layout.unit);
        QStringDecoder decoder(encoding);
        excerpt.text = decoder.decode(data);
        qsizetype keep = boundedLength(excerpt.text, QLatin1Char('\n'), whole);
        if (maxChars >= 0)
            keep = qMin<qsizetype>(keep, maxChars);
        if (keep > 0 && (keep < excerpt.text.size() || !whole) && excerpt.text.at(keep - 1).isHighSurrogate())
            --keep;
        if (keep == excerpt.text.size() && whole) {
            excerpt.shownBytes = excerpt.fileBytes;
        } else {
            excerpt.text.truncate(keep);
            QStringEncoder encoder(encoding);
            excerpt.shownBytes = bom + QByteArray(encoder.encode(excerpt.text)).size();
        }
    }
    excerpt.text.squeeze();
    if (excerpt.shownBytes < excerpt.fileBytes)
        qDebug() << "showing the first" << excerpt.shownBytes << "of" << excerpt.fileBytes << "bytes of" << path;
    return excerpt;
}

QString GYCScriptsImages::getTextFileContents(QString path)
{
    qDebug() << "args: path =" << path;
    return readTextExcerpt(path, maxTextBytes).text;
}

QVariantMap GYCScriptsImages::getTextFileExcerpt(QString path, int maxChars)
{
    qDebug() << "args: path =" << path;
    const TextExcerpt excerpt = readTextExcerpt(path, maxTextBytes, maxChars);
    return {{QStringLiteral("text"), excerpt.text},
            {QStringLiteral("shownBytes"), excerpt.shownBytes},
            {QStringLiteral("fileBytes"), excerpt.fileBytes},
            {QStringLiteral("cut"), excerpt.shownBytes < excerpt.fileBytes},
            {QStringLiteral("shownSize"), sizeText(excerpt.shownBytes)},
            {QStringLiteral("fileSize"), sizeText(excerpt.fileBytes)},
            {QStringLiteral("maxChars"), maxTextBytes},
            {QStringLiteral("maxLines"), maxTextLines},
            {QStringLiteral("failed"), excerpt.failed}};
}

QString GYCScriptsImages::sizeText(qint64 bytes)
{
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB"};
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    double value = double(bytes) / 1024;
    int unit = 0;
    // 999.7 KB reads as 1.0 MB, not as 1000 KB
    while (value >= 999.5 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    const int decimals = value < 9.95 ? 1 : 0;
    return QLocale().toString(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString GYCScriptsImages::findCoverImageNextToFile(QString path)
{
    const QDir folder(QFileInfo(path).absolutePath());
    static const QStringList endings = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        // (a link to a FIFO is listed too, whose opening would wait)
        if (entry.baseName().toLower() != QLatin1String("cover") || !endings.contains(entry.suffix().toLower())
            || !entry.isFile())
            continue;
        // The viewer's image reads it in this process: never through Qt
        // SVG (gzip data under a picture's name) or Qt PDF. (Qt's reader
        // looks at its head from memory, see GYCHeadFirstFile.)
        GYCHeadFirstFile file(entry.absoluteFilePath());
        if (!file.openHead())
            continue;
        QImageReader reader(&file);
        if (!GYCLoadHelpers::readsDrawing(reader) && !GYCLoadHelpers::readsDocument(reader))
            return entry.absoluteFilePath();
    }
    return {};
}
