#include "other/gyc_textfile.h"

#include "files/gyc_loadhelpers.h"
#include "other/gyc_textencoding.h"
#include "singletons/gyc_scriptsother.h"
#include "singletons/gyc_textprocessing.h"

#include <QByteArrayMatcher>
#include <QDebug>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace {

// The bytes text takes in the layout's encoding.
qint64 encodedLength(QStringView text, const GYCTextFile::Layout &layout)
{
    if (!layout.legacy.isEmpty()) {
        if (!layout.multiByte)
            return text.size();
        QStringEncoder encoder(layout.legacy.constData(), QStringConverter::Flag::Stateless);
        return QByteArray(encoder.encode(text)).size();
    }
    switch (layout.encoding) {
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
        return 2 * text.size();
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE: {
        qint64 bytes = 0;
        for (const QChar c : text)
            bytes += c.isSurrogate() ? 2 : 4;
        return bytes;
    }
    default: {
        qint64 bytes = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
        }
        return bytes;
    }
    }
}

// Whether the code unit at pos of data (a multiple of unit from its start)
// is a line break.
bool isLineBreak(const QByteArray &data, qsizetype pos, const GYCTextFile::Layout &layout)
{
    const auto *b = reinterpret_cast<const uchar *>(data.constData() + pos);
    switch (layout.encoding) {
    case QStringConverter::Utf16LE:
        return b[0] == '\n' && b[1] == 0;
    case QStringConverter::Utf16BE:
        return b[0] == 0 && b[1] == '\n';
    case QStringConverter::Utf32LE:
        return b[0] == '\n' && b[1] == 0 && b[2] == 0 && b[3] == 0;
    case QStringConverter::Utf32BE:
        return b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == '\n';
    default:
        return b[0] == '\n';
    }
}

// The positions of data just after its line breaks.
QList<qsizetype> lineStartsIn(const QByteArray &data, const GYCTextFile::Layout &layout)
{
    QList<qsizetype> starts;
    const qsizetype n = data.size();
    if (layout.unit == 1) {
        const char *base = data.constData();
        for (const char *p = base; p < base + n;) {
            const auto *hit = static_cast<const char *>(std::memchr(p, '\n', size_t(base + n - p)));
            if (!hit)
                break;
            starts.append(hit - base + 1);
            p = hit + 1;
        }
        return starts;
    }
    for (qsizetype p = 0; p + layout.unit <= n; p += layout.unit) {
        if (isLineBreak(data, p, layout))
            starts.append(p + layout.unit);
    }
    return starts;
}

// Whether the UTF-16 code unit at pos of data is the second of a pair.
bool isLowSurrogate(QByteArrayView data, qsizetype pos, const GYCTextFile::Layout &layout)
{
    if (layout.unit != 2 || pos + 2 > data.size())
        return false;
    const uchar high = uchar(data.at(layout.encoding == QStringConverter::Utf16LE ? pos + 1 : pos));
    return (high & 0xfc) == 0xdc;
}

// The first (or, backwards, the last) match of the term in data, -1 for
// none. Folded matching compares ASCII letters without case.
qsizetype matchIn(QByteArray &data, const QByteArray &term, bool backwards, bool fold, qsizetype from = 0)
{
    if (fold) {
        char *p = data.data();
        for (qsizetype k = 0; k < data.size(); ++k) {
            if (p[k] >= 'A' && p[k] <= 'Z')
                p[k] = char(p[k] + ('a' - 'A'));
        }
    }
    if (backwards)
        return data.lastIndexOf(term);
    return QByteArrayMatcher(term).indexIn(data, from);
}

// Opens path for reading when it names a regular file; -1 (and a warning)
// otherwise (see GYCLoadHelpers::openRegular).
int openRegular(const QString &path)
{
    QString why;
    const int fd = GYCLoadHelpers::openRegular(path, &why);
    if (fd < 0)
        qWarning().noquote() << why;
    return fd;
}

// Up to length bytes of the file from offset on (fewer at its end); ok
// false when reading failed.
QByteArray readAt(int fd, qint64 offset, qint64 length, bool *ok)
{
    QByteArray data(qMax<qint64>(0, length), Qt::Uninitialized);
    bool failed = false;
    data.truncate(qMax<qint64>(0, GYCLoadHelpers::readAt(fd, data.data(), data.size(), offset, &failed)));
    *ok = !failed;
    return data;
}

} // namespace

struct GYCTextFile::OpenFile
{
    explicit OpenFile(int descriptor)
        : fd(descriptor)
    {
    }
    ~OpenFile() { ::close(fd); }
    const int fd;
};

GYCTextFile::GYCTextFile(QObject *parent)
    : QObject(parent)
{
}

GYCTextFile::~GYCTextFile()
{
    stopSearch();
}

namespace {

// The characters of a text in a multi-byte legacy encoding, one at a time,
// as ICU reads them: the same for the text shown and for the places of
// its characters in the file, also where bytes are no character.
class LegacyCharacters
{
public:
    explicit LegacyCharacters(const QByteArray &name)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_converter = ucnv_open(name.constData(), &status);
        if (U_FAILURE(status)) {
            m_converter = nullptr;
            return;
        }
        // bytes that are no character stop the reading (and are a stand-in
        // here), so that a character cut by the end is told from them
        ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    ~LegacyCharacters()
    {
        if (m_converter != nullptr)
            ucnv_close(m_converter);
    }
    LegacyCharacters(const LegacyCharacters &) = delete;
    LegacyCharacters &operator=(const LegacyCharacters &) = delete;

    // The character at *at, which moves past it; false at end. A character
    // cut by end is none (*at stays); bytes that are none give a stand-in.
    bool next(const char *&at, const char *end, char32_t &c)
    {
        if (at >= end)
            return false;
        const char *before = at;
        UErrorCode status = U_ZERO_ERROR;
        const UChar32 u = m_converter != nullptr ? ucnv_getNextUChar(m_converter, &at, end, &status) : 0xfffd;
        if (status == U_TRUNCATED_CHAR_FOUND) {
            at = before;
            ucnv_reset(m_converter);
            return false;
        }
        // (the end after a switch of character set, in ISO-2022: no
        // character is left)
        if (status == U_INDEX_OUTOFBOUNDS_ERROR && at >= end) {
            ucnv_reset(m_converter);
            return false;
        }
        if (U_FAILURE(status) || at <= before || u < 0) {
            if (m_converter != nullptr)
                ucnv_reset(m_converter);
            at = qMax(at, before + 1);
            c = 0xfffd;
            return true;
        }
        c = char32_t(u);
        return true;
    }

private:
    UConverter *m_converter = nullptr;
};

// Whether a byte is a character of its own wherever it stands: no byte of
// a character of two or more bytes is below 0x80 in EUC, below 0x40 in
// Shift-JIS and Big5, below 0x30 in GB18030. In ISO-2022 (7-bit, its
// character sets switched by escape sequences) each line starts over in
// ASCII: only the line break.
bool standsAlone(uchar byte, const GYCTextFile::Layout &layout)
{
    if (layout.legacy.startsWith("ISO-2022"))
        return byte == '\n';
    if (layout.legacy.startsWith("EUC"))
        return byte < 0x80;
    return byte < (layout.legacy == "GB18030" ? 0x30 : 0x40);
}

// The last place at or before pos of data where a character starts for
// certain: just after a byte that stands alone, else data's start.
qsizetype certainStart(QByteArrayView data, qsizetype pos, const GYCTextFile::Layout &layout)
{
    while (pos > 0 && !standsAlone(uchar(data.at(pos - 1)), layout))
        --pos;
    return pos;
}

} // namespace

QString GYCTextFile::decode(QByteArrayView data, const Layout &layout)
{
    if (!layout.multiByte) {
        QStringDecoder decoder = decoderOf(layout);
        return decoder.decode(data);
    }
    QString text;
    text.reserve(data.size());
    LegacyCharacters characters(layout.legacy);
    const char *at = data.data();
    const char *end = at + data.size();
    char32_t c = 0;
    while (at < end) {
        if (!characters.next(at, end, c)) {
            // a character cut by the end
            if (at < end)
                text += QChar::ReplacementCharacter;
            break;
        }
        for (const QChar unit : QChar::fromUcs4(c))
            text += unit;
    }
    return text;
}

qint64 GYCTextFile::bytesOfCharacters(QByteArrayView data, QStringView text, const Layout &layout)
{
    if (layout.multiByte) {
        // as far as the characters read give text's units
        LegacyCharacters characters(layout.legacy);
        const char *at = data.data();
        const char *end = at + data.size();
        qsizetype units = 0;
        char32_t c = 0;
        while (units < text.size() && characters.next(at, end, c))
            units += QChar::requiresSurrogates(c) ? 2 : 1;
        return units < text.size() ? data.size() : at - data.data();
    }
    // Re-encoding counts them, unless data held bytes that are no
    // character, each shown as a stand-in: then they are found by decoding.
    if (!layout.legacy.isEmpty() || !text.contains(QChar::ReplacementCharacter))
        return encodedLength(text, layout);
    qint64 low = 0;
    qint64 high = data.size();
    while (low < high) {
        const qint64 middle = (low + high) / 2;
        QStringDecoder decoder = decoderOf(layout);
        if (QString(decoder.decode(data.first(middle))).size() >= text.size())
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

qsizetype GYCTextFile::characterStart(QByteArrayView data, qsizetype pos, const Layout &layout)
{
    if (layout.multiByte) {
        // The characters from a place where one starts for certain, up to
        // the one that holds pos (or is cut by data's end there).
        pos = qBound<qsizetype>(0, pos, data.size());
        LegacyCharacters characters(layout.legacy);
        const char *start = data.data() + certainStart(data, pos, layout);
        const char *end = data.data() + data.size();
        const char *at = start;
        char32_t c = 0;
        while (at - data.data() < pos && characters.next(at, end, c)) {
            if (at - data.data() <= pos)
                start = at;
        }
        return start - data.data();
    }
    if (pos >= data.size() || pos <= 0 || !layout.legacy.isEmpty())
        return qBound<qsizetype>(0, pos, data.size());
    if (layout.unit == 1) {
        for (int back = 0; back < 3 && pos > 0 && (uchar(data.at(pos)) & 0xc0) == 0x80; ++back)
            --pos;
        return pos;
    }
    // a low surrogate's pair begins before it
    if (pos >= 2 && isLowSurrogate(data, pos, layout))
        return pos - 2;
    return pos;
}

qsizetype GYCTextFile::markLength(QStringConverter::Encoding encoding)
{
    return GYCTextEncoding::markLength(encoding);
}

GYCTextFile::Layout GYCTextFile::layoutOf(QByteArrayView head, bool whole)
{
    const GYCTextEncoding::Result encoding = GYCTextEncoding::detect(head, whole);
    Layout layout;
    if (encoding.unicode) {
        layout.encoding = encoding.encoding;
        layout.textStart = encoding.markLength;
        layout.unit = encoding.unit();
    } else {
        layout.legacy = encoding.name;
        layout.multiByte = encoding.multiByte;
    }
    return layout;
}

QString GYCTextFile::decodeHead(QByteArrayView head, bool whole)
{
    const Layout layout = layoutOf(head, whole);
    QByteArrayView data = head.sliced(qMin<qsizetype>(layout.textStart, head.size()));
    if (!whole && !data.isEmpty()) {
        // whole code units, and no character cut by the end
        data.truncate(data.size() - data.size() % layout.unit);
        qsizetype end = data.size();
        if (layout.multiByte) {
            end = characterStart(data, end, layout);
        } else if (layout.legacy.isEmpty() && layout.unit == 1) {
            const qsizetype last = characterStart(data, end - 1, layout);
            const uchar lead = uchar(data.at(last));
            const qsizetype length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
            if (last + length > end)
                end = last;
        } else if (layout.legacy.isEmpty() && layout.unit == 2 && end >= 2) {
            // a high surrogate whose pair the end cut off
            const uchar high = uchar(data.at(layout.encoding == QStringConverter::Utf16LE ? end - 1 : end - 2));
            if ((high & 0xfc) == 0xd8)
                end -= 2;
        }
        data.truncate(end);
    }
    return decode(data, layout);
}

QStringDecoder GYCTextFile::decoderOf(const Layout &layout)
{
    if (!layout.legacy.isEmpty())
        return QStringDecoder(layout.legacy.constData(), QStringConverter::Flag::Stateless);
    // a mark inside the file is a character like any other
    return QStringDecoder(layout.encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
}

void GYCTextFile::setSource(const QString &path)
{
    if (path == m_source)
        return;
    stopSearch();
    setSearching(false);
    m_reads.drop();
    m_copies.drop();
    m_file.reset();
    m_source = path;
    m_layout = Layout();
    m_shown = Stretch();
    m_read = Stretch();
    emit sourceChanged();
    emit stretchChanged();
    if (path.isEmpty())
        return;

    struct Opened
    {
        std::shared_ptr<const OpenFile> file;
        Layout layout;
    };
    m_reads.run<Opened>(
        [path]() {
            Opened opened;
            const int fd = openRegular(path);
            if (fd < 0)
                return opened;
            auto file = std::make_shared<const OpenFile>(fd);
            struct stat info;
            bool ok = ::fstat(fd, &info) == 0;
            const QByteArray head = ok ? readAt(fd, 0, encodingSampleBytes, &ok) : QByteArray();
            if (!ok) {
                qWarning() << "Unable to read file:" << path << std::strerror(errno);
                return opened;
            }
            Layout &layout = opened.layout;
            layout = layoutOf(head, head.size() < encodingSampleBytes);
            layout.size = info.st_size;
            opened.file = file;
            return opened;
        },
        [this](const Opened &result) {
            if (!result.file) {
                emit failed();
                return;
            }
            m_file = result.file;
            m_layout = result.layout;
            m_shown.start = m_shown.end = m_layout.textStart;
            m_shown.limit = m_layout.size;
            emit sourceChanged();
            emit stretchChanged();
            emit opened();
        });
}

void GYCTextFile::readStretch(double offset)
{
    if (!m_file)
        return;
    const std::shared_ptr<const OpenFile> file = m_file;
    const Layout layout = m_layout;
    const qint64 limit = m_shown.limit;
    const bool wrapped = m_wrapped;
    const QString path = m_source;
    m_reads.run<Stretch>(
        [file, layout, limit, offset, wrapped, path]() {
            Stretch stretch = stretchAround(file->fd, layout, limit, offset, wrapped);
            if (stretch.failed)
                qWarning() << "Unable to read file:" << path << std::strerror(errno);
            return stretch;
        },
        [this](const Stretch &stretch) {
            if (stretch.failed) {
                emit failed();
                return;
            }
            m_read = stretch;
            emit stretchRead();
        });
}

QString GYCTextFile::takeStretch()
{
    m_shown = m_read;
    emit stretchChanged();
    return m_shown.text;
}

GYCTextFile::Stretch GYCTextFile::stretchAround(int fd, const Layout &layout, qint64 limit, double where, bool wrapped)
{
    Stretch stretch;
    const qint64 unit = layout.unit;
    const auto align = [&](qint64 p) { return layout.textStart + (p - layout.textStart) / unit * unit; };
    // a file cut since it was opened ends where its bytes end now
    struct stat now;
    if (::fstat(fd, &now) == 0)
        limit = qBound(layout.textStart, qint64(now.st_size), layout.size);
    const qint64 wanted = std::isfinite(where) ? qint64(qBound(0.0, where, double(limit))) : 0;
    qint64 offset = align(qBound(layout.textStart, wanted, limit));

    // a little more than the stretch on both sides, to find its line breaks
    const qint64 slack = 16 * 1024;
    const qint64 lo = align(qMax(layout.textStart, offset - longStretchBytes - slack));
    const qint64 hiWanted = qMin(limit, offset + longStretchBytes + slack);
    bool ok = true;
    QByteArray data = readAt(fd, lo, hiWanted - lo, &ok);
    if (!ok) {
        stretch.failed = true;
        return stretch;
    }
    data.truncate(data.size() / unit * unit);
    const qsizetype n = data.size();
    const bool fileEnds = lo + n >= limit || n < hiWanted - lo;
    if (n < hiWanted - lo)
        limit = lo + n;
    offset = qMin(offset, lo + n);
    const qsizetype rel = offset - lo;

    // where lines start in data: after each line break, at the text's
    // start and at the file's end
    QList<qsizetype> starts = lineStartsIn(data, layout);
    if (lo == layout.textStart)
        starts.prepend(0);
    if (fileEnds && (starts.isEmpty() || starts.back() != n))
        starts.append(n);

    // the first line of the stretch: up to stretchLines lines back, within
    // stretchBytes. Unwrapped, long lines fill no screen that way: then at
    // least minimumLines lines, each no longer than stretchBytes, within
    // longStretchBytes. Wrapped, long lines count against pieceBytes on
    // their own (the part of the place's line before it too), and the first
    // line that would take more is left out. A long line left out next to
    // the lines held (by any of these bounds) is held in part all the same,
    // as far as what is left of pieceBytes on that side allows: else a view
    // at that edge of the stretch would be given the same stretch again and
    // never reach the line. A place deep in a long line (wrapped, more than
    // pieceBytes in; unwrapped, more than stretchBytes) cuts it pieceBytes
    // before the place.
    const auto isLong = [&](qsizetype from, qsizetype to) { return to - from > longLineBytes; };
    const auto atOrBefore = std::upper_bound(starts.cbegin(), starts.cend(), rel);
    const qsizetype last = (atOrBefore - starts.cbegin()) - 1;
    const qsizetype after = atOrBefore - starts.cbegin();
    // the place's line, as far as data tells (it began before data when
    // no line starts there)
    const qsizetype ownStart = last >= 0 ? starts.at(last) : 0;
    const qsizetype ownEnd = after < starts.size() ? starts.at(after) : n;
    const bool ownLong = isLong(ownStart, ownEnd);
    const qint64 deep = wrapped ? pieceBytes : stretchBytes;
    qsizetype start = -1;
    if (last >= 0 && !(ownLong && rel - ownStart > deep)) {
        const qsizetype byBytes = std::lower_bound(starts.cbegin(), starts.cend(), rel - stretchBytes) - starts.cbegin();
        qsizetype first = qMax<qsizetype>(last - stretchLines, byBytes);
        while (!wrapped && first > 0 && first <= last && last - first < minimumLines
               && rel - starts.at(first - 1) <= longStretchBytes && starts.at(first) - starts.at(first - 1) <= stretchBytes)
            --first;
        qint64 longBytes = ownLong ? rel - ownStart : 0;
        for (qsizetype k = last - 1; k >= first; --k) {
            const qint64 bytes = isLong(starts.at(k), starts.at(k + 1)) ? starts.at(k + 1) - starts.at(k) : 0;
            if (wrapped && longBytes + bytes > pieceBytes) {
                first = k + 1;
                break;
            }
            longBytes += bytes;
        }
        if (first <= last) {
            start = starts.at(first);
            // the long line left out before it (it began before data when
            // no line starts there), its end as far as the room allows
            const qsizetype before = first > 0 ? starts.at(first - 1) : 0;
            if (isLong(before, start) && longBytes < pieceBytes)
                start = characterStart(data, qMax<qsizetype>(before, start - (pieceBytes - longBytes)), layout);
        }
    }
    if (start < 0)
        start = characterStart(data, qMax<qsizetype>(0, rel - pieceBytes), layout);

    // and its end, the same way forwards
    qsizetype end = -1;
    if (!(ownLong && ownEnd - rel > deep) && after < starts.size()) {
        const qsizetype byBytes = (std::upper_bound(starts.cbegin(), starts.cend(), rel + stretchBytes) - starts.cbegin()) - 1;
        qsizetype lastEnd = qMin<qsizetype>(after + stretchLines - 1, byBytes);
        while (!wrapped && lastEnd >= after && lastEnd + 1 < starts.size() && lastEnd - after + 1 < minimumLines
               && starts.at(lastEnd + 1) - rel <= longStretchBytes && starts.at(lastEnd + 1) - starts.at(lastEnd) <= stretchBytes)
            ++lastEnd;
        qint64 longBytes = ownLong ? ownEnd - rel : 0;
        for (qsizetype k = after; k < lastEnd; ++k) {
            const qint64 bytes = isLong(starts.at(k), starts.at(k + 1)) ? starts.at(k + 1) - starts.at(k) : 0;
            if (wrapped && longBytes + bytes > pieceBytes) {
                lastEnd = k;
                break;
            }
            longBytes += bytes;
        }
        if (lastEnd >= after) {
            end = starts.at(lastEnd);
            // the long line left out after it (it goes on past data when
            // no line starts after it), its start as far as the room allows
            const qsizetype next = lastEnd + 1 < starts.size() ? starts.at(lastEnd + 1) : n;
            if (isLong(end, next) && longBytes < pieceBytes)
                end = characterStart(data, qMin<qsizetype>(next, end + (pieceBytes - longBytes)), layout);
        }
    }
    if (end < 0)
        end = characterStart(data, qMin<qsizetype>(n, rel + pieceBytes), layout);
    if (end <= start) {
        // the place is the file's end, after a long line
        end = n;
        start = characterStart(data, qMax<qsizetype>(0, end - pieceBytes), layout);
    }

    stretch.start = lo + start;
    stretch.end = lo + end;
    stretch.limit = limit;
    stretch.bytes = data.mid(start, end - start);
    stretch.lineBytes.clear();
    stretch.lineChars.clear();
    qsizetype lineStart = 0;
    const QList<qsizetype> breaks = lineStartsIn(stretch.bytes, layout);
    for (qsizetype k = 0; k <= breaks.size(); ++k) {
        const qsizetype lineEnd = k < breaks.size() ? breaks.at(k) : stretch.bytes.size();
        if (lineEnd <= lineStart && k > 0)
            break;
        stretch.lineBytes.append(lineStart);
        stretch.lineChars.append(stretch.text.size());
        QString line = decode(QByteArrayView(stretch.bytes).sliced(lineStart, lineEnd - lineStart), layout);
        // the text item makes one line break of "\r\n": the positions here
        // are its positions
        if (line.endsWith(QLatin1String("\r\n")))
            line.remove(line.size() - 2, 1);
        stretch.text += line;
        lineStart = lineEnd;
    }
    // (one stand-in for each code unit: the positions stay)
    GYCTextProcessing::replaceUnprintable(stretch.text);
    return stretch;
}

double GYCTextFile::offsetOf(int position) const
{
    const qsizetype pos = qBound(qsizetype(0), qsizetype(position), m_shown.text.size());
    const qsizetype line = (std::upper_bound(m_shown.lineChars.cbegin(), m_shown.lineChars.cend(), pos) - m_shown.lineChars.cbegin()) - 1;
    const qsizetype k = qMax<qsizetype>(0, line);
    const qsizetype lineEnd = k + 1 < m_shown.lineBytes.size() ? m_shown.lineBytes.at(k + 1) : m_shown.bytes.size();
    const qint64 within = bytesOfCharacters(QByteArrayView(m_shown.bytes).sliced(m_shown.lineBytes.at(k), lineEnd - m_shown.lineBytes.at(k)),
                                            QStringView(m_shown.text).sliced(m_shown.lineChars.at(k), pos - m_shown.lineChars.at(k)),
                                            m_layout);
    return double(m_shown.start + m_shown.lineBytes.at(k) + qMin<qint64>(within, lineEnd - m_shown.lineBytes.at(k)));
}

int GYCTextFile::positionOf(double offset) const
{
    if (!std::isfinite(offset))
        return -1;
    const qint64 rel = qint64(offset) - m_shown.start;
    if (rel < 0 || rel > m_shown.bytes.size())
        return -1;
    const qsizetype line = (std::upper_bound(m_shown.lineBytes.cbegin(), m_shown.lineBytes.cend(), rel) - m_shown.lineBytes.cbegin()) - 1;
    const qsizetype k = qMax<qsizetype>(0, line);
    const QString before = decode(QByteArrayView(m_shown.bytes).sliced(m_shown.lineBytes.at(k), rel - m_shown.lineBytes.at(k)), m_layout);
    const qsizetype lineChars = (k + 1 < m_shown.lineChars.size() ? m_shown.lineChars.at(k + 1) : m_shown.text.size()) - m_shown.lineChars.at(k);
    return int(m_shown.lineChars.at(k) + qMin(before.size(), lineChars));
}

GYCTextFile::Match GYCTextFile::search(QFile &file, const Layout &layout, const QString &term, qint64 from,
                                      bool backwards, bool caseSensitive, const std::atomic_bool &cancel)
{
    if (term.isEmpty() || layout.size <= layout.textStart)
        return {};
    const qint64 unit = layout.unit;
    const auto align = [&](qint64 p) { return layout.textStart + (p - layout.textStart) / unit * unit; };

    // ASCII in UTF-8 and in an 8-bit encoding is matched as bytes;
    // everything else on decoded text (a byte of ASCII can be the second
    // of a character in Shift-JIS, GB18030 or Big5)
    bool ascii = layout.legacy.isEmpty() ? layout.encoding == QStringConverter::Utf8 : !layout.multiByte;
    for (const QChar c : term)
        ascii = ascii && c.unicode() < 0x80;
    const QByteArray termBytes = caseSensitive ? term.toUtf8() : term.toUtf8().toLower();
    const qint64 overlap = ascii ? termBytes.size() - 1 : qint64(term.size()) * 4;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;

    const auto read = [&](qint64 at, qint64 bytes) {
        QByteArray data;
        if (file.seek(at))
            data = file.read(qMax<qint64>(0, qMin(bytes, layout.size - at)));
        return data;
    };

    // In a multi-byte legacy encoding, a block is read from a little before
    // it, where a character starts for certain: after the last byte that
    // stands alone (sought for up to 1 MB back).
    const auto certainBefore = [&](qint64 pos) -> qint64 {
        if (!layout.multiByte)
            return pos;
        constexpr qint64 chunk = 64 * 1024;
        for (qint64 end = pos; end > layout.textStart && pos - end < 1024 * 1024;) {
            const qint64 from = qMax(layout.textStart, end - chunk);
            const QByteArray back = read(from, end - from);
            if (back.isEmpty())
                break;
            const qsizetype after = certainStart(back, back.size(), layout);
            if (after > 0 || from == layout.textStart)
                return from + after;
            end = from;
        }
        return qMax(layout.textStart, pos - 1024 * 1024);
    };

    // The first (last) match that begins in [a, b) of the block read at
    // blockStart: its offset, or -1.
    const auto inBlock = [&](qint64 blockStart, QByteArray data, qint64 a, qint64 b) -> Match {
        if (ascii) {
            if (!backwards) {
                const qsizetype at = matchIn(data, termBytes, false, !caseSensitive, qMax<qint64>(0, a - blockStart));
                if (at >= 0 && blockStart + at < b)
                    return {blockStart + at, termBytes.size()};
                return {};
            }
            data.truncate(qMin<qint64>(data.size(), b - blockStart + termBytes.size() - 1));
            const qsizetype at = matchIn(data, termBytes, true, !caseSensitive);
            if (at >= 0 && blockStart + at >= a)
                return {blockStart + at, termBytes.size()};
            return {};
        }
        // decoded from the first whole character
        qsizetype skip = 0;
        if (layout.multiByte) {
            skip = characterStart(data, qBound<qint64>(0, a - blockStart, data.size()), layout);
        } else if (unit == 1 && layout.legacy.isEmpty()) {
            while (skip < 3 && skip < data.size() && (uchar(data.at(skip)) & 0xc0) == 0x80)
                ++skip;
        } else if (isLowSurrogate(data, 0, layout)) {
            skip = 2;
        }
        const qint64 textAt = blockStart + skip;
        const QString text = decode(QByteArrayView(data).sliced(skip), layout);
        qsizetype index = backwards ? text.lastIndexOf(term, -1, cs) : text.indexOf(term, 0, cs);
        while (index >= 0) {
            const QByteArrayView decoded = QByteArrayView(data).sliced(skip);
            const qint64 at = textAt + bytesOfCharacters(decoded, QStringView(text).first(index), layout);
            if (at >= a && at < b) {
                const qint64 end = textAt + bytesOfCharacters(decoded, QStringView(text).first(index + term.size()), layout);
                return {at, end - at};
            }
            if (!backwards && at >= b)
                return {};
            if (backwards && at < a)
                return {};
            if (backwards && index == 0)
                return {};
            index = backwards ? text.lastIndexOf(term, index - 1, cs) : text.indexOf(term, index + 1, cs);
        }
        return {};
    };

    // the first (last) match that begins in [a, b)
    const auto scan = [&](qint64 a, qint64 b) -> Match {
        if (b <= a)
            return {};
        if (!backwards) {
            for (qint64 blockStart = align(a); blockStart < b; blockStart += searchBlock) {
                if (cancel.load())
                    return {};
                const qint64 readStart = certainBefore(blockStart);
                const QByteArray data = read(readStart, blockStart - readStart + searchBlock + overlap);
                if (data.isEmpty())
                    return {};
                const Match m = inBlock(readStart, data, qMax(a, blockStart), qMin(b, blockStart + searchBlock));
                if (m.offset >= 0)
                    return m;
            }
            return {};
        }
        for (qint64 blockEnd = b; blockEnd > a;) {
            if (cancel.load())
                return {};
            const qint64 blockStart = align(qMax(a, blockEnd - searchBlock));
            const qint64 readStart = certainBefore(blockStart);
            const QByteArray data = read(readStart, blockEnd - readStart + overlap);
            if (data.isEmpty())
                return {};
            const Match m = inBlock(readStart, data, qMax(a, blockStart), blockEnd);
            if (m.offset >= 0)
                return m;
            blockEnd = blockStart;
        }
        return {};
    };

    const qint64 begin = layout.textStart;
    const qint64 at = qBound(begin, from, layout.size);
    Match m;
    if (!backwards) {
        m = scan(at, layout.size);
        if (m.offset < 0 && !cancel.load())
            m = scan(begin, at);
    } else {
        const qint64 limit = at - encodedLength(term, layout);
        if (limit > begin)
            m = scan(begin, limit);
        if (m.offset < 0 && !cancel.load())
            m = scan(begin, layout.size);
    }
    return cancel.load() ? Match() : m;
}

void GYCTextFile::find(const QString &term, double from, bool backwards, bool caseSensitive)
{
    stopSearch();
    const auto answer = [this](const Match &m) {
        setSearching(false);
        emit found(double(m.offset), double(m.length));
    };
    if (term.isEmpty() || !m_file) {
        setSearching(false);
        m_searches.run<Match>([]() { return Match(); }, answer);
        return;
    }
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    setSearching(true);
    const Layout layout = m_layout;
    const QString path = m_source;
    const qint64 start = std::isfinite(from) ? qint64(qMax(0.0, from)) : 0;
    m_searches.run<Match>(
        [cancel, layout, path, term, start, backwards, caseSensitive]() {
            const int fd = openRegular(path);
            if (fd < 0)
                return Match();
            QFile file;
            if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                return Match();
            }
            return search(file, layout, term, start, backwards, caseSensitive, *cancel);
        },
        answer);
}

void GYCTextFile::cancelSearch()
{
    stopSearch();
    setSearching(false);
}

// The search underway stops at its next block; nobody waits for it.
void GYCTextFile::stopSearch()
{
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
    m_searches.drop();
}

void GYCTextFile::setSearching(bool searching)
{
    if (searching == m_searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}

bool GYCTextFile::copyAll()
{
    if (!m_file)
        return false;
    if (m_layout.size - m_layout.textStart > copyBound) {
        qDebug() << "too large to copy whole:" << m_source << m_layout.size << "bytes";
        return false;
    }
    const std::shared_ptr<const OpenFile> file = m_file;
    const Layout layout = m_layout;
    const QString path = m_source;
    m_copies.run<std::optional<QString>>(
        [file, layout, path]() -> std::optional<QString> {
            bool ok = true;
            const QByteArray data = readAt(file->fd, layout.textStart, layout.size - layout.textStart, &ok);
            if (!ok) {
                qWarning() << "Unable to read file:" << path << std::strerror(errno);
                return std::nullopt;
            }
            return decode(data, layout);
        },
        [](const std::optional<QString> &text) {
            if (text)
                GYCScriptsOther::get().copyTextToClipboard(*text);
        });
    return true;
}
