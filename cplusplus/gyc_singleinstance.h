#pragma once

#include <QApplication>
#include <QByteArray>
#include <QString>

class QLocalServer;
class QLockFile;

// The application object. Its constructor answers the command line and
// settles which process shows what was asked for: it either hands this
// start's message to the running instance and ends the process, or becomes
// the running instance, which then receives the messages of later starts.
class GYCSingleInstance : public QApplication
{
    Q_OBJECT

public:
    // preparedForWindow: main chose shared OpenGL contexts, which the web
    // engine needs (see mayShowWindow); a start without them that becomes
    // the running instance after all starts itself afresh.
    GYCSingleInstance(int &argc, char **argv, bool preparedForWindow = true);
    ~GYCSingleInstance() override;

    static void showHelpMessage();

    // The modes that only print (help, version, configuration overview,
    // process-only report) work without a display: when none is reachable
    // and no platform was chosen, they get Qt's offscreen platform. Call
    // before the object is built.
    static void prepareWindowlessModes(int argc, char **argv);

    // False when this start will surely show no window: it only prints
    // (help, version, configuration overview, process-only report), or a
    // running instance answers on the server name, so that it hands its
    // message over. Such a start needs no shared OpenGL context (for the
    // web engine), whose driver takes long to load. Call before the object
    // is built.
    static bool mayShowWindow(int argc, char **argv);

    // Where the running instance listens: a socket in the user's own
    // runtime folder.
    static QString serverName();

    // Ends the event loop (start-up's shutdown and clean-up then run as
    // usual): later starts find no instance from now on, and a message that
    // comes meanwhile is not taken, since the file it names would never be
    // shown. What a quit request and SIGTERM or SIGINT do.
    void quitInstance();

private Q_SLOTS:
    void newConnection();

private:
    // What became of a message handed to a running instance.
    enum class Delivery {
        Taken,       // the instance answered that it took it
        NotTaken,    // an instance was reached but did not take it
        NoAnswer,    // no instance could be reached in time
        NobodyThere, // no instance listens on the name at all
        Gone,        // the instance hung up without taking it, and has
                     // stopped listening since: it was ending
    };

    // Sends this start's message to a running instance and waits until it
    // is taken. The lock, when given, is given up once an instance has been
    // reached: the wait for the answer holds up no other start.
    static Delivery handOver(const QByteArray &message, QLockFile *lock = nullptr);
    // Ends the process when the message reached an instance: status 0 when
    // it was taken, 1 when not. Returns when no instance was reached, or
    // the one reached has gone.
    static void endIfReached(Delivery delivery, const QByteArray &message);
    // Becomes the running instance; when another start took the name first,
    // hands the message over to it and ends the process.
    void listen(const QByteArray &message, bool mayRemoveStale, QLockFile &lock);
    void handleMessage(const QByteArray &data);

    QLocalServer *m_server = nullptr;
    // asked to quit: no message is taken any more
    bool m_quitting = false;
};
