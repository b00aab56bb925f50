#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// What the web views (web pages and e-book chapters) need before their
// first page: the guard that keeps local pages inside their own folder.
// It lives in a library of its own that brings the web engine with it, so
// that a start that shows no web page never loads either.
class GYCWebViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit GYCWebViews(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // Loads the library and installs the guard on the web engine's default
    // profile, once per run; true when the guard is in place.
    Q_INVOKABLE static bool prepare();

    // Why the web engine cannot start here, as a sentence for the user, or
    // "" when it can. The engine ends the whole program when it misses its
    // helper program or its resources, so the viewers ask this first and
    // show the sentence in place of the page.
    Q_INVOKABLE static QString startProblem();

    // Where the library is looked for, in this order: beside the program,
    // one folder up (the tests) and the installed library folder.
    static QStringList libraryCandidates();
};
