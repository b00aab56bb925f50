#include "files/gyc_radiance.h"

#include "files/gyc_loadhelpers.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace GYCRadiance {

namespace {

// DevIL reads this many bytes as the signature, whichever of the two it is.
constexpr qint64 signatureBytes = 10;
// The buffer DevIL copies the resolution line into, its end included.
constexpr qint64 lineBuffer = 80;

bool hasSignature(const QByteArray &head)
{
    return head.left(10).compare("#?RADIANCE", Qt::CaseInsensitive) == 0
           || head.left(6).compare("#?RGBE", Qt::CaseInsensitive) == 0;
}

// The file's bytes, mapped while it lives.
class Bytes
{
public:
    explicit Bytes(const QString &path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return;
        m_size = m_file.size();
        if (m_size > 0)
            m_data = m_file.map(0, m_size);
        m_readable = m_data != nullptr || m_size == 0;
    }
    bool readable() const { return m_readable; }
    qint64 size() const { return m_data != nullptr ? m_size : 0; }
    uchar at(qint64 i) const { return m_data[i]; }
    QByteArray head(qint64 n) const
    {
        return QByteArray(reinterpret_cast<const char *>(m_data), qsizetype(std::min(n, size())));
    }

private:
    QFile m_file;
    qint64 m_size = 0;
    uchar *m_data = nullptr;
    bool m_readable = false;
};

struct Header
{
    // empty: the header reads well
    QString problem;
    QSize size;
    // where the first scanline starts
    qint64 pixels = 0;
};

const QString &unreadableLine()
{
    static const QString text = QStringLiteral("The Radiance picture's resolution line cannot be read");
    return text;
}

// The header as DevIL reads it: the signature, lines up to an empty one,
// then the resolution line. None for a file that does not begin as a
// Radiance picture.
std::optional<Header> readHeader(const Bytes &bytes)
{
    if (!hasSignature(bytes.head(signatureBytes)))
        return std::nullopt;
    Header header;
    // DevIL takes two line ends in a row for the header's end, the first
    // of them read after the signature
    qint64 at = signatureBytes;
    bool ended = false;
    for (; at + 1 < bytes.size(); ++at) {
        if (bytes.at(at) == '\n' && bytes.at(at + 1) == '\n') {
            ended = true;
            break;
        }
    }
    if (!ended) {
        header.problem = QStringLiteral("The Radiance picture's header does not end");
        return header;
    }
    at += 2;
    char line[lineBuffer] = {};
    qint64 count = 0;
    for (;; ++at, ++count) {
        if (at >= bytes.size()) {
            header.problem = unreadableLine();
            return header;
        }
        if (bytes.at(at) == '\n')
            break;
        // (DevIL ends the line at line[count]: one of 80 bytes or more
        // leaves it no room)
        if (count >= lineBuffer - 1) {
            header.problem = unreadableLine();
            return header;
        }
        line[count] = char(bytes.at(at));
    }
    line[count] = '\0';
    header.pixels = at + 1;
    // DevIL's own reading of the line, which leaves a field it cannot read
    // as it was
    char first[3] = {};
    char third[3] = {};
    int height = 0;
    int width = 0;
    if (std::sscanf(line, "%2s %d %2s %d", first, &height, third, &width) != 4 || width <= 0 || height <= 0) {
        header.problem = unreadableLine();
        return header;
    }
    header.size = QSize(width, height);
    return header;
}

// Follows DevIL's reading of every scanline over the file's bytes from
// `at`: "" when each ends within the file, otherwise why not.
QString checkScanlines(const Bytes &bytes, qint64 at, const QSize &size)
{
    const QString endsEarly = QStringLiteral("The Radiance picture ends before its pixels do");
    const qint64 end = bytes.size();
    const quint32 width = quint32(size.width());
    for (int row = 0; row < size.height(); ++row) {
        if (at + 4 > end)
            return endsEarly;
        quint32 r = bytes.at(at);
        quint32 g = bytes.at(at + 1);
        quint32 b = bytes.at(at + 2);
        quint32 e = bytes.at(at + 3);
        at += 4;
        if (r == 2 && g == 2) {
            // each of the four components run-length coded on its own, as
            // long as the line says (DevIL never reads more than a row)
            const quint32 length = std::min((b << 8) | e, width);
            for (int component = 0; component < 4; ++component) {
                quint32 done = 0;
                while (done < length) {
                    if (at >= end)
                        return endsEarly;
                    quint32 count = bytes.at(at++);
                    if (count > 128) {
                        // a run: one value for (count & 127) pixels
                        if (at >= end)
                            return endsEarly;
                        ++at;
                        done += std::min(count & 127, length - done);
                    } else {
                        // that many values (of which DevIL reads as many as
                        // the row still has room for)
                        count = std::min(count, length - done);
                        if (at + count > end)
                            return endsEarly;
                        at += count;
                        done += count;
                    }
                }
            }
            continue;
        }
        // a pixel at a time, (1, 1, 1, n) repeating the pixel before n
        // times, n shifted by a byte for every such count in a row
        quint32 read = 0;
        int shift = 0;
        while (read < width) {
            if (read != 0) {
                if (at + 4 > end)
                    return endsEarly;
                r = bytes.at(at);
                g = bytes.at(at + 1);
                b = bytes.at(at + 2);
                e = bytes.at(at + 3);
                at += 4;
            }
            if (r == 1 && g == 1 && b == 1) {
                // DevIL would repeat what lies before its row's buffer, or
                // (a count of nothing) read the same count for ever
                if (read == 0)
                    return QStringLiteral("The Radiance picture repeats a pixel before the first of a row");
                // (counts beyond 32 bits DevIL takes in ways of its own)
                if (shift > 24)
                    return QStringLiteral("The Radiance picture repeats a pixel more than 4294967295 times");
                read += std::min(e << shift, width - read);
                shift += 8;
            } else {
                ++read;
                shift = 0;
            }
        }
    }
    return {};
}

} // namespace

bool isReadByDevil(const QString &path, const QStringList &devilEndings)
{
    const QString ending = QFileInfo(path).suffix().toLower();
    if (ending == QLatin1String("hdr"))
        return true;
    if (devilEndings.contains(ending))
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && hasSignature(file.read(signatureBytes));
}

QSize declaredSize(const QString &path)
{
    const Bytes bytes(path);
    const std::optional<Header> header = readHeader(bytes);
    return header ? header->size : QSize();
}

QString problem(const QString &path, double copies)
{
    const Bytes bytes(path);
    if (!bytes.readable())
        return {}; // DevIL says why it cannot read it
    const std::optional<Header> header = readHeader(bytes);
    if (!header)
        return {};
    if (!header->problem.isEmpty())
        return header->problem;
    if (!GYCLoadHelpers::withinBudget(header->size, copies))
        return GYCLoadHelpers::tooLargeText(header->size);
    return checkScanlines(bytes, header->pixels, header->size);
}

} // namespace GYCRadiance
