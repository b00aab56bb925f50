#include "decoder/gyc_decoderprotocol.h"

#include "files/gyc_loadhelpers.h"

#include <QFileInfo>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace GYCDecoderProtocol {

namespace {

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QStringList toList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &each : value.toArray())
        list << each.toString();
    return list;
}

QJsonArray toArray(const QSize &size)
{
    return {size.width(), size.height()};
}

QSize toSize(const QJsonValue &value, const QSize &fallback)
{
    const QJsonArray pair = value.toArray();
    if (pair.size() != 2)
        return fallback;
    return QSize(pair.at(0).toInt(), pair.at(1).toInt());
}

bool parse(const QByteArray &line, QJsonObject &object)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    object = document.object();
    return true;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray encode(const Request &request)
{
    return compact({{QStringLiteral("op"), request.op},
                    {QStringLiteral("path"), request.path},
                    {QStringLiteral("maxSize"), toArray(request.maxSize)},
                    {QStringLiteral("loaders"), toArray(request.loaders)},
                    {QStringLiteral("magickCodecs"), toArray(request.magickCodecs)},
                    {QStringLiteral("dpi"), request.dpi},
                    {QStringLiteral("debug"), request.debug}});
}

bool decode(const QByteArray &line, Request &request)
{
    QJsonObject object;
    if (!parse(line, object))
        return false;
    request.op = object.value(QStringLiteral("op")).toString();
    request.path = object.value(QStringLiteral("path")).toString();
    request.maxSize = toSize(object.value(QStringLiteral("maxSize")), QSize(-1, -1));
    request.loaders = toList(object.value(QStringLiteral("loaders")));
    request.magickCodecs = toList(object.value(QStringLiteral("magickCodecs")));
    request.dpi = object.value(QStringLiteral("dpi")).toDouble(96.0);
    request.debug = object.value(QStringLiteral("debug")).toBool();
    return !request.op.isEmpty();
}

QByteArray encode(const Answer &answer)
{
    return compact({{QStringLiteral("text"), answer.text},
                    {QStringLiteral("origSize"), toArray(answer.origSize)},
                    {QStringLiteral("size"), toArray(answer.size)},
                    {QStringLiteral("format"), answer.format},
                    {QStringLiteral("bytesPerLine"), answer.bytesPerLine},
                    {QStringLiteral("pixelsFd"), answer.pixelsFd},
                    {QStringLiteral("icc"), QString::fromLatin1(answer.iccProfile.toBase64())},
                    {QStringLiteral("held"), answer.held},
                    {QStringLiteral("cached"), answer.cached},
                    {QStringLiteral("pages"), answer.pages}});
}

bool decode(const QByteArray &line, Answer &answer)
{
    QJsonObject object;
    if (!parse(line, object) || !object.contains(QStringLiteral("text")))
        return false;
    answer.text = object.value(QStringLiteral("text")).toString();
    answer.origSize = toSize(object.value(QStringLiteral("origSize")), QSize());
    answer.size = toSize(object.value(QStringLiteral("size")), QSize());
    answer.format = object.value(QStringLiteral("format")).toInt();
    // (0, which no picture has, for anything but a whole number in range)
    answer.bytesPerLine = object.value(QStringLiteral("bytesPerLine")).toInteger();
    answer.pixelsFd = object.value(QStringLiteral("pixelsFd")).toInt(-1);
    answer.iccProfile = QByteArray::fromBase64(object.value(QStringLiteral("icc")).toString().toLatin1());
    answer.held = object.value(QStringLiteral("held")).toBool();
    answer.cached = object.value(QStringLiteral("cached")).toBool();
    answer.pages = object.value(QStringLiteral("pages")).toInt();
    return true;
}

qint64 pixelBytes(const QSize &size, int format, qint64 bytesPerLine)
{
    if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats || size.width() <= 0
        || size.height() <= 0 || bytesPerLine <= 0)
        return -1;
    const int depth = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
    const qint64 row = (qint64(size.width()) * depth + 7) / 8;
    if (bytesPerLine < row || bytesPerLine > std::numeric_limits<qint64>::max() / size.height())
        return -1;
    return bytesPerLine * size.height();
}

QJsonObject fileIdentity(const QString &path)
{
    return {{QStringLiteral("path"), path}, {QStringLiteral("version"), GYCLoadHelpers::fileVersion(path).key()}};
}

} // namespace GYCDecoderProtocol
