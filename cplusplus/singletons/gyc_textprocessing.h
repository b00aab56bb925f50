#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Text helpers for the text viewer.
class GYCTextProcessing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit GYCTextProcessing(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // Re-indents JSON text for display: every brace and bracket, and
    // everything after a comma, goes onto a line of its own, indented four
    // blanks per level. The text is not parsed, only rewritten, so the same
    // happens inside strings and to text that is not JSON at all.
    Q_INVOKABLE QString prettifyJSON(QString json) const;
};
