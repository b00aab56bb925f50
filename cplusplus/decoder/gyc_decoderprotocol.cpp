/*
 * Carries requests and answers between previewer and decoder as single compact JSON objects, and
 * manages each decoder's folder in the cache directory. The decode functions fill missing or
 * ill-typed fields with defaults instead of failing; a request fails only without an op, and an
 * answer only without a "text" key. pixelBytes gives the byte count a described picture must have,
 * or -1. makeHeldFolder and removeStaleFolders share one convention: a folder named decoder-<pid>,
 * with a ".XXXXXX" suffix while it is being made, is in use while some descriptor holds a flock on
 * it.
 */
#include "decoder/gyc_decoderprotocol.h"

#include "files/gyc_loadhelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GYCDecoderProtocol {

namespace {

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QStringList toList(const QJsonValue &value)
{
    QStringList list;
    // Elements that are not strings become empty strings, and a value that is not an array gives
    // an empty list.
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
    // Anything but a two-element array gives fallback; elements that are not numbers read as 0, so
    // ["a",5] gives 0x5.
    if (pair.size() != 2)
        return fallback;
    return QSize(pair.at(0).toInt(), pair.at(1).toInt());
}

bool parse(const QByteArray &line, QJsonObject &object)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // Rejects malformed JSON and any top-level value that is not an object, such as an array.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    object = document.object();
    return true;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Shared by folderName and the name filter of removeStaleFolders, so both agree on what a
// decoder's folder is called.
const QLatin1String folderPrefix("decoder-");

// Whether process pid still runs (or is a zombie nobody has collected).
bool processExists(qint64 pid)
{
    // Signal 0 sends nothing and only checks: EPERM means the process exists but belongs to
    // another user, while ESRCH means no process has that number.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void removeTree(const QByteArray &path)
{
    // Errors are ignored, and a path that does not exist is no failure.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path.toStdString()), ignored);
}

} // namespace

// For pid 4711: "decoder-4711".
QString folderName(qint64 pid)
{
    return folderPrefix + QString::number(pid);
}

int makeHeldFolder(const QString &cacheDir, qint64 pid, QString &path)
{
    const QByteArray target = QFile::encodeName(cacheDir + QLatin1Char('/') + folderName(pid));
    // Made under a name of its own and held before it gets its real name:
    // a folder of that name is never free while its decoder lives.
    QByteArray making = target + ".XXXXXX";
    // mkdtemp replaces the Xs in place and creates the folder with mode 0700.
    if (::mkdtemp(making.data()) == nullptr)
        return -1;
    // O_NOFOLLOW fails on a symbolic link; this descriptor is what carries the lock.
    const int fd = ::open(making.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        removeTree(making);
        return -1;
    }
    // (a file system without locks keeps the folder while its process runs)
    ::flock(fd, LOCK_SH | LOCK_NB);
    // Each try clears the target first, because rename does not replace a non-empty folder; after
    // three failed renames the new folder is removed and -1 returned.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // of an earlier process with this number
        removeTree(target);
        if (::rename(making.constData(), target.constData()) == 0) {
            path = QFile::decodeName(target);
            return fd;
        }
    }
    ::close(fd);
    removeTree(making);
    return -1;
}

int removeStaleFolders(const QString &cacheDir)
{
    // An empty or relative cache directory removes nothing, so the working directory is never
    // swept.
    if (cacheDir.isEmpty() || QDir::isRelativePath(cacheDir))
        return 0;
    int removed = 0;
    const QStringList names = QDir(cacheDir).entryList({folderPrefix + QLatin1Char('*')},
                                                       QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System
                                                           | QDir::NoSymLinks);
    for (const QString &name : names) {
        // "decoder-<process id>", with ".XXXXXX" while it is being made
        const QString rest = name.mid(folderPrefix.size());
        // For "decoder-123.ab12Cd", pid is 123 and beingMade is true; without a dot, indexOf gives
        // -1 and left(-1) keeps the whole rest.
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        bool number = false;
        const qint64 pid = rest.left(dot).toLongLong(&number);
        // Skips names that are not decoder-<positive number>, and the folder of this very process.
        if (!number || pid <= 0 || pid == qint64(::getpid()))
            continue;
        const bool beingMade = dot >= 0;
        const QByteArray folder = QFile::encodeName(cacheDir + QLatin1Char('/') + name);
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        bool stale = false;
        // Taking the exclusive lock without waiting succeeds only when no descriptor holds the
        // shared one.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // nobody holds it; one being made is held only a moment after
            // its making
            stale = !beingMade || !processExists(pid);
        } else {
            // held by its decoder, or a file system without locks: then its
            // process tells
            stale = errno != EWOULDBLOCK && !processExists(pid);
        }
        // (and still the folder that was looked at)
        struct stat held {};
        struct stat named {};
        if (stale && ::fstat(fd, &held) == 0 && ::lstat(folder.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            // The device and inode of the opened folder match the name as it is now (lstat does
            // not follow links), so a folder put under that name after the open is not removed.
            removeTree(folder);
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

QByteArray encode(const Request &request)
{
    // Sizes and lists go as JSON arrays, for example maxSize 800x600 as [800,600].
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
    // A missing maxSize gives -1x-1, the request's own default; dpi falls back to 96 and debug to
    // false.
    request.maxSize = toSize(object.value(QStringLiteral("maxSize")), QSize(-1, -1));
    request.loaders = toList(object.value(QStringLiteral("loaders")));
    request.magickCodecs = toList(object.value(QStringLiteral("magickCodecs")));
    request.dpi = object.value(QStringLiteral("dpi")).toDouble(96.0);
    request.debug = object.value(QStringLiteral("debug")).toBool();
    return !request.op.isEmpty();
}

QByteArray encode(const Answer &answer)
{
    // The ICC profile goes as Base64 text under "icc", and an empty profile gives "".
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
    // "text" must be present, even as "", for the line to count as an answer.
    if (!parse(line, object) || !object.contains(QStringLiteral("text")))
        return false;
    answer.text = object.value(QStringLiteral("text")).toString();
    answer.origSize = toSize(object.value(QStringLiteral("origSize")), QSize());
    answer.size = toSize(object.value(QStringLiteral("size")), QSize());
    answer.format = object.value(QStringLiteral("format")).toInt();
    // (0, which no picture has, for anything but a whole number in range)
    answer.bytesPerLine = object.value(QStringLiteral("bytesPerLine")).toInteger();
    // A missing pixelsFd reads as -1, meaning no picture.
    answer.pixelsFd = object.value(QStringLiteral("pixelsFd")).toInt(-1);
    answer.iccProfile = QByteArray::fromBase64(object.value(QStringLiteral("icc")).toString().toLatin1());
    answer.held = object.value(QStringLiteral("held")).toBool();
    answer.cached = object.value(QStringLiteral("cached")).toBool();
    answer.pages = object.value(QStringLiteral("pages")).toInt();
    return true;
}

qint64 pixelBytes(const QSize &size, int format, qint64 bytesPerLine)
{
    // Rejects format numbers outside QImage's enumeration, including Format_Invalid, as well as
    // empty sizes and line lengths that are not positive.
    if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats || size.width() <= 0
        || size.height() <= 0 || bytesPerLine <= 0)
        return -1;
    const int depth = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
    // The bytes of one row, rounded up: 3 pixels at 1 bit give (3+7)/8 = 1, and 100 pixels at 32
    // bits give 400.
    const qint64 row = (qint64(size.width()) * depth + 7) / 8;
    // The second test keeps bytesPerLine times height within qint64, so the product below cannot
    // overflow.
    if (bytesPerLine < row || bytesPerLine > std::numeric_limits<qint64>::max() / size.height())
        return -1;
    return bytesPerLine * size.height();
}

QJsonObject fileIdentity(const QString &path)
{
    return {{QStringLiteral("path"), path}, {QStringLiteral("version"), GYCLoadHelpers::fileVersion(path).key()}};
}

} // namespace GYCDecoderProtocol
