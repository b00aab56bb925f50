#pragma once

#include <QApplication>
#include <QByteArray>
#include <QString>

class QLocalServer;

// The application object. Its constructor answers the command line and
// settles which process shows what was asked for: it either hands this
// start's message to the running instance and ends the process, or becomes
// the running instance, which then receives the messages of later starts.
class GYCSingleInstance : public QApplication
{
    Q_OBJECT

public:
    GYCSingleInstance(int &argc, char **argv);
    ~GYCSingleInstance() override;

    static void showHelpMessage();

    // Where the running instance listens: a socket in the user's own
    // runtime folder.
    static QString serverName();

private Q_SLOTS:
    void newConnection();

private:
    void handleMessage(const QByteArray &data);

    QLocalServer *m_server = nullptr;
};
