#pragma once

#include "other/gyc_detachedwork.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Reads what the text viewer shows of a text file beside the interface: a
// file whose reads stall (a network or FUSE file system that stops
// answering) leaves the window answering, and a viewer that goes does not
// wait for it.
class GYCTextReader : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit GYCTextReader(QObject *parent = nullptr);

    // Reads the beginning of the file at path that
    // GYCScriptsImages::getTextFileExcerpt(path, maxChars) tells of, with
    // what cannot be shown as text replaced
    // (GYCTextProcessing::replaceUnprintable), and answers with
    // finished(). A new read replaces the one underway, whose answer does
    // not come.
    Q_INVOKABLE void read(const QString &path, int maxChars = -1);

signals:
    // "failed" in excerpt: the file cannot be read as text (the warning
    // has been logged).
    void finished(const QVariantMap &excerpt);

private:
    GYCDetachedWork m_work{this};
};
