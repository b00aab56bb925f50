#include "other/gyc_specialactions.h"

#include "files/gyc_bmp.h"
#include "files/gyc_decoderclient.h"
#include "files/gyc_filelook.h"
#include "files/gyc_loadfile.h"
#include "files/gyc_loadhelpers.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_scriptsimages.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <cstdio>
#include <utility>

namespace {

// The longest side libjpeg writes (JPEG_MAX_DIMENSION): a little less than
// the 65,535 pixels a JPEG's header can hold.
constexpr int jpegLargestSide = 65500;

// A value of the report with its control characters and line separators
// written out ("\n", "\t", "\xNN", "\uNNNN"): a file name with a line
// break must not add a line.
QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c.category() == QChar::Other_Control) // C0, DEL and C1 (NEL breaks lines too)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else if (c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// One fact of the report: label and value on a line of their own.
void line(const char *label, const QString &value = {})
{
    std::fputs((QLatin1String(label) + escaped(value) + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// Whether Qt's reader decodes the file, at a small size: a header that
// reads well says nothing of what follows it (a file cut short), and a
// caller that is handed the file itself reads it with Qt. `declared` is
// the size its header tells, when known.
bool decodesAtSmallSize(const QString &path, const QSize &declared)
{
    GYCLoadHelpers::raiseAllocationLimit();
    QImageReader reader(path);
    if (!declared.isEmpty())
        reader.setScaledSize(GYCLoadHelpers::fitSize(declared, QSize(64, 64)));
    const QImage small = reader.read();
    if (small.isNull())
        qDebug() << "Qt's reader does not decode" << path << "-" << reader.errorString();
    return !small.isNull();
}

// Whether Qt's reader alone reads the file as the program shows it. Of a
// BMP it shows whatever lay in memory where the file is cut short or where
// its runs skip pixels, and reads a short palette past its end: the
// program's own loaders read such a file (or refuse it, with the reason).
bool readAsItIs(QImageReader &reader, const QString &path)
{
    const QByteArray format = reader.format().toLower();
    if (format != "bmp" && format != "dib")
        return true;
    const QString problem = GYCBmp::problem(path);
    if (!problem.isEmpty()) {
        qDebug() << "Qt's reader is not handed" << path << "-" << problem;
        return false;
    }
    return !GYCBmp::qtReading(path).needsHelp();
}

// Whether a name is that of a drawing or a document, which Qt SVG and Qt PDF
// draw at whatever size they are asked for, also one larger than their own.
// (By the ending alone: a member of an archive is no file to look at.)
bool drawnAtAnySize(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("svg") || suffix == QLatin1String("svgz")
           || GYCFileFormats::get().getAllFormatsPoppler().contains(suffix);
}

QDBusInterface klipper()
{
    return QDBusInterface(QStringLiteral("org.kde.klipper"), QStringLiteral("/klipper"),
                          QStringLiteral("org.kde.klipper.klipper"), QDBusConnection::sessionBus());
}

} // namespace

bool GYCSpecialActions::processOnly(QString filename, int fileNumber)
{
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    const QString path = paths.toAbsolutePath(paths.cleanPath(filename));
    // Whatever the file, no rendering of an earlier report stays behind.
    const QString tmp = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/tmpfile.jpg");
    if (QFileInfo::exists(tmp))
        QFile::remove(tmp);

    if (!QFileInfo::exists(path)) {
        std::fputs("ERROR\n", stderr);
        return false;
    }

    // Sniffing a pipe's content or asking a reader about it would block.
    if (GYCLoadHelpers::isSpecialFile(path)) {
        qCritical().noquote() << GYCLoadHelpers::notRegularText(escaped(path));
        return false;
    }

    // what the kind tests need of its content, waited for here (the
    // report is about this one file)
    GYCFileLook::get().await(path);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString mime = GYCFileLook::get().mimeType(path);
    const QString name = paths.getFilename(path);
    const GYCFileFormats &formats = GYCFileFormats::get();
    GYCScriptsImages &images = GYCScriptsImages::get();

    const auto plainLines = [&]() {
        line("display mime: ", mime);
        line("source mime: ", mime);
        line("tmp path: ", path);
        line("file name: ", name);
    };

    if (formats.getAllFormatsVideo().contains(suffix)) {
        plainLines();
        line("video: yes");
        return true;
    }

    // Documents and archives are rendered, also where Qt could read the
    // file itself (a PDF).
    const bool isDocument = images.isPDFDocument(path);
    const bool isArchive = !isDocument && images.isArchive(path);

    // The Qt list names formats of plug-ins that may not be installed (HDR,
    // EXR, PFM): only a file Qt can read here goes to the caller as it is,
    // and only within the budget; a larger one is rendered at a reduced
    // size, or refused.
    QImageReader reader(path);
    bool readable = !isDocument && !isArchive && !GYCLoadHelpers::readsDocument(reader);
    QSize declared;
    if (readable && GYCLoadHelpers::readsDrawing(reader)) {
        // Qt SVG reads a whole drawing to know its size: the decoder
        // process does, within its bounds, drawing it at a token size.
        QImage token;
        bool held = false;
        const QString error = GYCDecoderClient::get().decode(path, QSize(16, 16), {QStringLiteral("svg")}, {},
                                                             declared, token, held);
        if (GYCLoadHelpers::isTooLargeText(error)) {
            qCritical().noquote() << "Unable to render" << escaped(path) << "-" << error;
            return false;
        }
        // one the decoder cannot draw is rendered by whatever can
        readable = !token.isNull();
    } else if (readable) {
        declared = GYCLoadHelpers::decodedSize(reader);
    }
    // A file is its own result only where Qt decodes it as the program
    // shows it; one it does not goes to the libraries below, which render
    // it or give the reason.
    if (readable && formats.getAllFormatsQt().contains(suffix) && reader.canRead()
        && (!declared.isValid() || GYCLoadHelpers::withinBudget(declared, GYCLoadHelpers::copiesPerPixel(reader.imageFormat())))
        && readAsItIs(reader, path)
        && (GYCLoadHelpers::readsDrawing(reader) || decodesAtSmallSize(path, declared))) {
        plainLines();
        if (reader.supportsAnimation())
            line("animated: yes");
        return true;
    }

    QString source = path;
    QString inside;
    QStringList entries;
    if (isDocument) {
        source = QStringLiteral("%1::PDF::%2").arg(QString::number(fileNumber), path);
    } else if (isArchive) {
        entries = images.getArchiveContent(path, true);
        // a member that is not there is no reason to show another one
        if (fileNumber < 0 || fileNumber >= entries.size()) {
            qCritical().noquote() << "Unable to render" << escaped(path) << "-"
                                  << QStringLiteral("No member %1: the archive holds %2 (counted from 0)")
                                         .arg(fileNumber)
                                         .arg(entries.size());
            return false;
        }
        inside = entries.at(fileNumber);
        source = QStringLiteral("%1::ARC::%2").arg(inside, path);
    }

    // A caller reads "tmp path" as soon as the report is out: it names a
    // complete picture, or there is no report at all.
    const auto unrendered = [&source](const QString &error) {
        qCritical().noquote() << "Unable to render" << escaped(source) << "-"
                              << (error.isEmpty() ? QStringLiteral("no decoder could read it") : error);
        return false;
    };

    // JPEG counts a side in 16 bits, and libjpeg writes a little less: a
    // picture wider or taller is decoded fitted into that square (a reduced
    // decode where the library has one), never drawn whole for the writer
    // to refuse it. Drawings and pages are drawn at whatever size is asked
    // for, a larger one as well: their own size is learnt first, from a
    // drawing at a token size, and they are asked for at that (or fitted).
    const QSize jpegBox(jpegLargestSide, jpegLargestSide);
    QSize wanted = jpegBox;
    const bool drawnAtRequest = isDocument
                                || (isArchive ? drawnAtAnySize(inside)
                                              : drawnAtAnySize(path) || GYCLoadHelpers::readsDrawing(reader));
    if (drawnAtRequest) {
        QSize own = declared;
        if (!own.isValid()) {
            QImage token;
            const QString error = GYCLoadFile::get().load(source, QSize(16, 16), own, token);
            if (token.isNull())
                return unrendered(error);
        }
        // (one that does not fit is asked for within the box itself: a size
        // fitted first, its short side rounded, would be fitted again by
        // that side)
        const bool fits = own.width() <= jpegLargestSide && own.height() <= jpegLargestSide;
        wanted = fits ? QSize(-1, -1) : jpegBox;
    }

    QSize size;
    QImage img;
    const QString error = GYCLoadFile::get().load(source, wanted, size, img);
    if (img.isNull())
        return unrendered(error);
    // handed over: what is transparent is laid on white in its own memory
    const QSize rendered = img.size();
    QString writeError;
    if (paths.saveImageToTempFile(std::move(img), &writeError).isEmpty()) {
        qCritical().noquote() << "Unable to write the rendered picture to" << escaped(tmp) << "-" << writeError;
        return false;
    }

    line("display mime: ", QStringLiteral("image/jpeg"));
    line("source mime: ", mime);
    line("tmp path: ", tmp);
    line("file name: ", name);
    // rendered smaller than the file's own size, to stay within the budget
    // or within what a JPEG holds
    if (size.isValid() && (rendered.width() < size.width() || rendered.height() < size.height()))
        line("scaled down from: ", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    if (isDocument) {
        line("file number: ", QString::number(fileNumber));
        line("file count: ", QString::number(images.getDocumentPageCount(path)));
    } else if (isArchive) {
        line("file number: ", QString::number(fileNumber));
        line("file name (inside): ", inside);
        line("file count: ", QString::number(entries.size()));
    }
    return true;
}

QString GYCSpecialActions::getSelectedFile()
{
    return getSelectedFile_dolphin();
}

QString GYCSpecialActions::getSelectedFile_dolphin()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return {};

    QString service;
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString &name : names) {
        if (!name.contains(QLatin1String("dolphin")))
            continue;
        QDBusInterface window(name, QStringLiteral("/dolphin/Dolphin_1"), QStringLiteral("org.qtproject.Qt.QWidget"), bus);
        const QVariant active = window.isValid() ? window.property("isActiveWindow") : QVariant();
        if (active.isValid() && active.toBool()) {
            service = name;
            break;
        }
    }
    if (service.isEmpty())
        return {};

    const QString previous = clipboardGet();

    QDBusInterface copyLocation(service, QStringLiteral("/dolphin/Dolphin_1/actions/copy_location"),
                                QStringLiteral("org.qtproject.Qt.QAction"), bus);
    if (!copyLocation.isValid())
        return {};
    const QDBusMessage reply = copyLocation.call(QStringLiteral("trigger"));
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {};

    qDebug() << "Triggered copy_location action successfully";
    QThread::msleep(50);
    const QString copied = clipboardGet();

    QString result;
    if (QFileInfo(copied).isFile()) {
        qDebug() << "Successfully read copied file from clipboard:" << copied;
        result = copied;
    } else {
        qDebug() << "Failed to read copied file from clipboard";
    }
    clipboardSet(previous);
    return result;
}

QString GYCSpecialActions::clipboardGet()
{
    QDBusInterface manager = klipper();
    if (!manager.isValid())
        return {};
    qDebug() << "Valid response received from klipper";
    const QDBusReply<QString> reply = manager.call(QStringLiteral("getClipboardContents"));
    if (!reply.isValid()) {
        qDebug() << "Invalid klipper reply received:" << reply.error().message();
        return {};
    }
    // The clipboard may hold a password: its length is all the log gets.
    qDebug() << "Received valid klipper reply of length" << reply.value().length();
    return reply.value();
}

void GYCSpecialActions::clipboardSet(const QString &text)
{
    QDBusInterface manager = klipper();
    if (manager.isValid())
        manager.call(QStringLiteral("setClipboardContents"), text);
}
