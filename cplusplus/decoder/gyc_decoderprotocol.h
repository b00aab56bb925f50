#pragma once

#include <QJsonObject>
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// What the previewer and its decoder process say to each other: one line of
// compact JSON each way per request, on the decoder's standard input and on
// the descriptor it answers on. The pixels of a decoded image do not travel
// in the line: the decoder leaves them in an anonymous shared-memory file,
// sealed against shrinking and writing, that the previewer maps (see the
// answer's pixelsFd).
namespace GYCDecoderProtocol {

// The loaders that run in the decoder, by the names the requests use.
inline const QStringList &loaderNames()
{
    static const QStringList names = {QStringLiteral("pdf"), QStringLiteral("raw"), QStringLiteral("magick"),
                                      QStringLiteral("libvips"), QStringLiteral("devil"), QStringLiteral("svg")};
    return names;
}

struct Request
{
    // "decode": run `loaders` in their order until one gives an image or
    // refuses the file as too large.
    // "cached": the picture at maxSize from the decoder's last full decode
    // of path, when it still holds one.
    // "pages": the number of pages of the document at path.
    QString op;
    QString path;
    QSize maxSize{-1, -1};
    QStringList loaders;
    // The ImageMagick codecs the format database names for the file's
    // ending and for its MIME type, in that order (ImageMagick's loader
    // adds reading by content and leaves out denied coders).
    QStringList magickCodecs;
    // The screen's physical resolution, for the natural size of a page.
    double dpi = 96.0;
    bool debug = false;
};

struct Answer
{
    // The last loader's text ("" or an error).
    QString text;
    QSize origSize;
    // The picture: its size, QImage::Format and line length; the pixels are
    // in the decoder's descriptor pixelsFd (-1 without a picture).
    QSize size;
    int format = 0;
    qint64 bytesPerLine = 0;
    int pixelsFd = -1;
    QByteArray iccProfile;
    // "decode": the decoder keeps the full decode of path for other sizes.
    bool held = false;
    // "cached": the decoder had it (otherwise decode afresh).
    bool cached = false;
    int pages = 0;
};

QByteArray encode(const Request &request);
bool decode(const QByteArray &line, Request &request);
QByteArray encode(const Answer &answer);
bool decode(const QByteArray &line, Answer &answer);

// The byte count of a picture's pixels, -1 when the description is
// impossible (negative, overflowing, or lines shorter than a row).
qint64 pixelBytes(const QSize &size, int format, qint64 bytesPerLine);

// The decoder's own folder in the cache directory, "decoder-<process id>",
// for its temporary files (ImageMagick's, the loaders'). The decoder holds
// a lock on it for as long as it lives, also while it waits in a read that
// does not return, so that a folder whose lock is free is of nobody, even
// when its process number now belongs to another process.
QString folderName(qint64 pid);
// Makes the folder of process pid in cacheDir afresh (mode 0700), held from
// the moment it has its name: the descriptor that holds it, to be kept open
// for the life of the process (-1, and nothing made, when that fails).
// path: the folder.
int makeHeldFolder(const QString &cacheDir, qint64 pid, QString &path);
// Removes the decoders' folders in cacheDir that no live process holds:
// those of decoders that were killed or crashed, or that were left behind
// in a read when the program ended. On a file system without locks a
// folder goes once its process is gone. Returns how many went.
int removeStaleFolders(const QString &cacheDir);

// A file as the facts record it: path and version (GYCLoadHelpers::FileVersion), so that a
// rebuilt decoder or library is noticed.
QJsonObject fileIdentity(const QString &path);

} // namespace GYCDecoderProtocol
