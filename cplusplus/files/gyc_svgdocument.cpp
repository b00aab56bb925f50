#include "files/gyc_svgdocument.h"

#include "files/gyc_loadhelpers.h"

#include <QFile>
#include <QScopeGuard>

#include <zlib.h>

namespace {

const char gzipMagic[] = "\x1f\x8b";

QString invalid()
{
    return GYCLoadHelpers::failQuoted(QStringLiteral("Error: invalid svg file"));
}

QString tooLarge(const char *what)
{
    return GYCLoadHelpers::failQuoted(GYCLoadHelpers::tooLargeText(
        QStringLiteral("the drawing %1 more than %2 MiB").arg(QLatin1String(what)).arg(GYCSvgDocument::maxBytes >> 20)));
}

} // namespace

QString GYCSvgDocument::read(const QString &path, QByteArray &document)
{
    document.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return invalid();

    if (!file.peek(2).startsWith(gzipMagic)) {
        // (a file that grows while it is read is cut off at the bound)
        if (file.size() > maxBytes)
            return tooLarge("holds");
        document = file.read(maxBytes + 1);
        if (document.size() > maxBytes) {
            document.clear();
            return tooLarge("holds");
        }
        return {};
    }

    z_stream stream{};
    // gzip only (not raw or zlib data), as Qt SVG reads it
    if (inflateInit2(&stream, MAX_WBITS + 16) != Z_OK)
        return GYCLoadHelpers::failQuoted(QStringLiteral("Not enough memory to decode the image"));
    const auto end = qScopeGuard([&stream] { inflateEnd(&stream); });

    QByteArray input(1 << 16, Qt::Uninitialized);
    QByteArray output(1 << 16, Qt::Uninitialized);
    bool memberEnded = false;
    for (;;) {
        if (stream.avail_in == 0) {
            const qint64 got = file.read(input.data(), input.size());
            if (got <= 0)
                break; // the end, or a file cut short: what came so far is parsed
            stream.next_in = reinterpret_cast<Bytef *>(input.data());
            stream.avail_in = uInt(got);
            if (memberEnded) {
                // gzip allows several members one after another
                if (inflateReset(&stream) != Z_OK)
                    return invalid();
                memberEnded = false;
            }
        }
        stream.next_out = reinterpret_cast<Bytef *>(output.data());
        stream.avail_out = uInt(output.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_STREAM_ERROR || result == Z_MEM_ERROR) {
            // data after a complete member that is no member: ignored, as gzip does
            if (result == Z_DATA_ERROR && !document.isEmpty() && stream.total_out == 0)
                break;
            document.clear();
            return invalid();
        }
        const qint64 produced = output.size() - qint64(stream.avail_out);
        if (document.size() + produced > maxBytes) {
            document.clear();
            return tooLarge("inflates to");
        }
        document.append(output.constData(), produced);
        if (result == Z_STREAM_END) {
            memberEnded = true;
            if (stream.avail_in > 0) {
                if (inflateReset(&stream) != Z_OK)
                    return invalid();
                memberEnded = false;
            }
        }
    }

    // Compressed twice: Qt SVG would inflate the inner layer without a bound.
    if (document.startsWith(gzipMagic)) {
        document.clear();
        return invalid();
    }
    return {};
}
