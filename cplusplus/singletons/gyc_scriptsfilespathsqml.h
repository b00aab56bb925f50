/*
 * Lets QML reach GYCScriptsFilesPaths as a singleton named GYCScriptsFilesPaths. Each invokable
 * hands its arguments to the native singleton from GYCScriptsFilesPaths::get() and returns what it
 * returns. The engine builds this object itself, and building it records the building thread with
 * GYCFileLook as the interface thread. So that mark is in place before QML can call any of the
 * invokables.
 */
#pragma once

#include "files/gyc_filelook.h"
#include "singletons/gyc_scriptsfilespaths.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// QML's way to GYCScriptsFilesPaths: every invokable calls the native
// function of the same name.
class GYCScriptsFilesPathsQML : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GYCScriptsFilesPaths)
    QML_SINGLETON

public:
    // The default parent lets the QML engine construct this type itself. The thread it is built on
    // is the one GYCFileLook treats as the interface from then on.
    explicit GYCScriptsFilesPathsQML(QObject *parent = nullptr)
        : QObject(parent)
    {
        // the interface asks from here, and never waits for a read
        GYCFileLook::markInterfaceThread();
    }

    // These wrappers add no logic of their own. A change in behaviour belongs in
    // GYCScriptsFilesPaths, where native callers get it too.
    Q_INVOKABLE QString cleanPath(QString path) { return GYCScriptsFilesPaths::get().cleanPath(path); }
    Q_INVOKABLE QString cleanPath_windows(QString path) { return GYCScriptsFilesPaths::get().cleanPath_windows(path); }
    Q_INVOKABLE QString getBasename(QString fullpath) { return GYCScriptsFilesPaths::get().getBasename(fullpath); }
    Q_INVOKABLE QString getFilename(QString path) { return GYCScriptsFilesPaths::get().getFilename(path); }
    Q_INVOKABLE QString withoutControls(QString text) { return GYCScriptsFilesPaths::get().withoutControls(text); }
    Q_INVOKABLE QString getDir(QString fullpath) { return GYCScriptsFilesPaths::get().getDir(fullpath); }
    Q_INVOKABLE QString getSuffix(QString path) { return GYCScriptsFilesPaths::get().getSuffix(path); }
    Q_INVOKABLE QString toPercentEncoding(QString str) { return GYCScriptsFilesPaths::get().toPercentEncoding(str); }
    Q_INVOKABLE QString fromPercentEncoding(QByteArray str) { return GYCScriptsFilesPaths::get().fromPercentEncoding(str); }
    // QML hands this a local path, not a URL. Media and web views need the returned address
    // because names may hold "#", "%" or blanks.
    Q_INVOKABLE QString toFileUrl(QString path) { return GYCScriptsFilesPaths::get().toFileUrl(path); }
    // the address a MediaPlayer plays a local file from (read beside the
    // interface); "" for a path that names no regular file
    Q_INVOKABLE QString toMediaUrl(QString path) { return GYCScriptsFilesPaths::get().toMediaUrl(path); }
    Q_INVOKABLE bool isFileSupported(QString path) { return GYCScriptsFilesPaths::get().isFileSupported(path); }
    Q_INVOKABLE bool fileExists(QString path) { return GYCScriptsFilesPaths::get().fileExists(path); }
    // QML gets the native result as it is, with no processing of its own in this wrapper.
    Q_INVOKABLE QString openNewFile() { return GYCScriptsFilesPaths::get().openNewFile(); }
    Q_INVOKABLE bool openInDefault(QString path) { return GYCScriptsFilesPaths::get().openInDefault(path); }
    Q_INVOKABLE void deleteTemporaryFiles() { GYCScriptsFilesPaths::get().deleteTemporaryFiles(); }
    Q_INVOKABLE void copyTextToClipboard(QString txt) { GYCScriptsFilesPaths::get().copyTextToClipboard(txt); }
    // No error pointer is passed, so QML only learns of a failure from the empty string. The
    // reason is not reported.
    Q_INVOKABLE QString saveImageToTempFile(QImage img) { return GYCScriptsFilesPaths::get().saveImageToTempFile(img); }
};
