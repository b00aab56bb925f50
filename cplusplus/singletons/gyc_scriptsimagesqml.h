#pragma once

#include "files/gyc_decoderclient.h"
#include "files/gyc_filelook.h"
#include "files/gyc_loadhelpers.h"
#include "files/gyc_providerfull.h"
#include "files/gyc_startuppicture.h"
#include "other/gyc_detachedwork.h"
#include "singletons/gyc_scriptsimages.h"

#include <QDebug>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <optional>

// QML's way to GYCScriptsImages: every invokable calls the native function
// of the same name.
class GYCScriptsImagesQML : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GYCScriptsImages)
    QML_SINGLETON

public:
    explicit GYCScriptsImagesQML(QObject *parent = nullptr)
        : QObject(parent)
    {
        // the interface asks from here, and never waits for a read
        GYCFileLook::markInterfaceThread();
        connect(&GYCFileLook::get(), &GYCFileLook::looked, this, &GYCScriptsImagesQML::looked);
    }

    // Whether what the content of the file at path tells its kind tests
    // (and isFileSupported) is known now; else a look at it begins and
    // looked follows (see GYCFileLook::lookAt).
    Q_INVOKABLE bool lookAt(QString path) { return GYCFileLook::get().lookAt(path); }

    Q_INVOKABLE bool isArchive(QString path) { return GYCScriptsImages::get().isArchive(path); }
    Q_INVOKABLE bool isComicBook(QString path) { return GYCScriptsImages::get().isComicBook(path); }
    Q_INVOKABLE bool isEpub(QString path) { return GYCScriptsImages::get().isEpub(path); }
    Q_INVOKABLE bool isTextDocument(QString path) { return GYCScriptsImages::get().isTextDocument(path); }
    Q_INVOKABLE bool isTextContent(QString path) { return GYCScriptsImages::get().isTextContent(path); }
    Q_INVOKABLE bool isMpvVideo(QString path) { return GYCScriptsImages::get().isMpvVideo(path); }
    Q_INVOKABLE bool isQtVideo(QString path) { return GYCScriptsImages::get().isQtVideo(path); }
    Q_INVOKABLE bool isPDFDocument(QString path) { return GYCScriptsImages::get().isPDFDocument(path); }
    Q_INVOKABLE bool isSVG(QString path) { return GYCScriptsImages::get().isSVG(path); }
    Q_INVOKABLE bool isPhotoSphere(QString path) { return GYCScriptsImages::get().isPhotoSphere(path); }
    Q_INVOKABLE int isMotionPhoto(QString path) { return GYCScriptsImages::get().isMotionPhoto(path); }
    Q_INVOKABLE bool isItAnimated(QString filename) { return GYCScriptsImages::get().isItAnimated(filename); }
    Q_INVOKABLE bool isURL(QString url) { return GYCScriptsImages::get().isURL(url); }
    Q_INVOKABLE bool isLocalURL(QString url) { return GYCScriptsImages::get().isLocalURL(url); }
    Q_INVOKABLE QString extractMotionPhoto(QString path) { return GYCScriptsImages::get().extractMotionPhoto(path); }
    Q_INVOKABLE int getExifOrientation(QString path) { return GYCScriptsImages::get().getExifOrientation(path); }
    Q_INVOKABLE int getDocumentPageCount(QString path) { return GYCScriptsImages::get().getDocumentPageCount(path); }
    // The same beside the interface (the decoder counts the pages); the
    // answer comes as documentPageCountReady. Given up (0 pages) when the
    // window shows another file before the count is done; -1 when it is
    // not done within the load time limit (the count is left behind).
    Q_INVOKABLE void requestDocumentPageCount(QString path)
    {
        m_counting.runWithin<int>(
            [path]() {
                const GYCDecoderClient::ForPicture forDocument(path);
                return GYCScriptsImages::get().getDocumentPageCount(path);
            },
            [this, path](const int &count) { emit documentPageCountReady(path, count); },
            GYCDecoderClient::get().loadTimeLimit(),
            [this, path]() {
                qWarning().noquote() << GYCLoadHelpers::leftBehindText(path);
                emit documentPageCountReady(path, -1);
            });
    }
    Q_INVOKABLE QString getTextFileContents(QString path) { return GYCScriptsImages::get().getTextFileContents(path); }
    Q_INVOKABLE QVariantMap getTextFileExcerpt(QString path, int maxChars = -1)
    {
        return GYCScriptsImages::get().getTextFileExcerpt(path, maxChars);
    }
    Q_INVOKABLE QString findCoverImageNextToFile(QString path)
    {
        return GYCScriptsImages::get().findCoverImageNextToFile(path);
    }
    // The same beside the interface; the answer comes as
    // coverImageNextToFileReady.
    Q_INVOKABLE void requestCoverImageNextToFile(QString path)
    {
        m_covers.run<QString>([path]() { return GYCScriptsImages::get().findCoverImageNextToFile(path); },
                              [this, path](const QString &cover) { emit coverImageNextToFileReady(path, cover); });
    }
    // The video of a motion photo of the given kind (see isMotionPhoto):
    // the QuickTime file beside it, or the video taken out of it, with the
    // photo's EXIF orientation, found beside the interface; the answer
    // comes as motionVideoReady (video "" for none).
    Q_INVOKABLE void requestMotionVideo(QString path, int kind)
    {
        m_motion.run<QVariantList>(
            [path, kind]() {
                GYCScriptsImages &images = GYCScriptsImages::get();
                const QString video = kind == 1 ? GYCScriptsImages::motionVideoBeside(path) : images.extractMotionPhoto(path);
                return QVariantList{video, video.isEmpty() ? 1 : images.getExifOrientation(path)};
            },
            [this, path](const QVariantList &found) {
                emit motionVideoReady(path, found.value(0).toString(), found.value(1).toInt());
            });
    }
    // A number for QML, 1 or 0.
    Q_INVOKABLE int isAudio(QString path) { return GYCScriptsImages::get().isAudio(path) ? 1 : 0; }
    Q_INVOKABLE QStringList getArchiveContent(QString path, bool insideFilenameOnly)
    {
        return GYCScriptsImages::get().getArchiveContent(path, insideFilenameOnly);
    }
    // Archive member paths.
    Q_INVOKABLE QStringList getArchiveContent(QString path)
    {
        return GYCScriptsImages::get().getArchiveContent(path, false);
    }
    // How long the loading of a picture may take at most, in ms.
    Q_INVOKABLE int loadTimeLimit() const { return GYCDecoderClient::get().loadTimeLimit(); }
    // Logs that the reading of path was given up at that limit and goes on
    // by itself (GYCLoadHelpers::leftBehindText).
    Q_INVOKABLE void logLeftBehind(QString path) { qWarning().noquote() << GYCLoadHelpers::leftBehindText(path); }
    // The member names, listed beside the interface; the answer comes as
    // archiveContentReady.
    Q_INVOKABLE void requestArchiveContent(QString path)
    {
        m_listing.run<QStringList>([path]() { return GYCScriptsImages::get().getArchiveContent(path, true); },
                                   [this, path](const QStringList &content) { emit archiveContentReady(path, content); });
    }
    Q_INVOKABLE QVariantList loadEPUB(QString path) { return GYCScriptsImages::get().loadEPUB(path); }
    // The same beside the interface; the answer comes as epubReady. The
    // folder holds one book, so only the latest request is answered, and an
    // earlier one stops unpacking. A cover still drawn by the decoder is
    // given up (and nothing answered) when the window shows another file.
    // A book not unpacked within the load time limit (its reads, or those
    // of the book before, which holds the folder, stopped answering) is
    // left behind and answered as one that cannot be opened.
    Q_INVOKABLE void requestEPUB(QString path)
    {
        const quint64 request = ++epubRequests;
        const auto latest = [request] { return epubRequests == request; };
        // (the screens are asked here, on the GUI thread)
        const QSize coverBound = GYCScriptsImages::largestScreen();
        m_unpacking.runWithin<std::optional<QVariantList>>(
            [path, latest, coverBound]() -> std::optional<QVariantList> {
                const GYCDecoderClient::ForPicture forBook(path);
                QVariantList book = GYCScriptsImages::get().loadEPUB(path, latest, coverBound);
                if (forBook.wasGivenUp())
                    return std::nullopt;
                return book;
            },
            [this, path, latest](const std::optional<QVariantList> &book) {
                if (book && latest())
                    emit epubReady(path, *book);
            },
            GYCDecoderClient::get().loadTimeLimit(),
            [this, path, latest]() {
                if (!latest())
                    return;
                qWarning().noquote() << GYCLoadHelpers::leftBehindText(path);
                emit epubReady(path, {});
            });
    }
    // The picture named on the command line, when it waits decoded for this
    // address and size (see GYCStartupPicture).
    Q_INVOKABLE bool isDecodedAhead(QString source, QSize requestedSize)
    {
        return GYCStartupPicture::get().isDecodedAhead(source, requestedSize);
    }
    // What the window shows from now on, an image address or a file's path:
    // a decode still running for a picture it asked for before goes no
    // further (see GYCProviderFull::showing).
    Q_INVOKABLE void showingNow(QString source) { GYCProviderFull::showing(source); }
    // The own size of the picture the "full" provider last answered for
    // source, before it was fitted (see GYCProviderFull::fullSize).
    Q_INVOKABLE QSize getFullSize(QString source) { return GYCProviderFull::fullSize(source); }

signals:
    void looked(QString path, bool answered);
    void documentPageCountReady(QString path, int count);
    void archiveContentReady(QString path, QStringList content);
    void epubReady(QString path, QVariantList book);
    void coverImageNextToFileReady(QString path, QString cover);
    void motionVideoReady(QString path, QString video, int orientation);

private:
    // the number of the latest requestEPUB (of every wrapper: there is one
    // folder)
    static inline std::atomic<quint64> epubRequests{0};
    // (each answers only the latest request of its kind: the window shows
    // one file)
    GYCDetachedWork m_counting{this};
    GYCDetachedWork m_listing{this};
    GYCDetachedWork m_unpacking{this};
    GYCDetachedWork m_covers{this};
    GYCDetachedWork m_motion{this};
};
