#pragma once

#include <QObject>

// Questions about the program's build and configuration.
class GYCScriptsConfig : public QObject
{
    Q_OBJECT

public:
    static GYCScriptsConfig &get();

    // The debug flag ("--debug"): debug log lines are written only while it
    // is set. Static, because the log handler reads it on any thread and
    // also after this object has been destroyed at exit.
    static bool isDebug();
    static void setDebug(bool value);

private:
    GYCScriptsConfig();
};
