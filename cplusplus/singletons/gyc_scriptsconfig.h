#pragma once

#include <QObject>

// Questions about the program's build and configuration.
class GYCScriptsConfig : public QObject
{
    Q_OBJECT

public:
    static GYCScriptsConfig &get();

    // The program's version.
    static QString getVersion() { return QStringLiteral("5.0"); }

    // The debug flag ("--debug"): debug log lines are written only while it
    // is set. Static, because the log handler reads it on any thread and
    // also after this object has been destroyed at exit.
    static bool isDebug();
    static void setDebug(bool value);

    // True when the settings record another program version than this one
    // (an empty version, the first start, counts too).
    bool isUpgrade() const;

private:
    GYCScriptsConfig();
};
