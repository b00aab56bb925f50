#pragma once

#include <QObject>
#include <QString>

// Classifies files for the interface: the kind tests decide which viewer
// shows a file. They answer from the file's name wherever they can and open
// the file only where the name cannot tell (animation, panorama and
// motion-photo metadata).
class GYCScriptsImages : public QObject
{
    Q_OBJECT

public:
    static GYCScriptsImages &get();

    bool isURL(QString url);
    bool isLocalURL(QString url);
    bool isPDFDocument(QString path);
    bool isEpub(QString path);
    bool isArchive(QString path);
    bool isComicBook(QString path);
    bool isMpvVideo(QString path);
    bool isQtVideo(QString path);
    bool isItAnimated(QString filename);
    bool isPhotoSphere(QString path);
    bool isSVG(QString path);
    bool isTextDocument(QString path);
    bool isAudio(QString path);
    // 0: no motion photo; 1: a ".mov" of the same base name lies beside it;
    // 2: an embedded Motion Photo; 3: an embedded Micro Video.
    int isMotionPhoto(QString path);

private:
    GYCScriptsImages() = default;
};
