#pragma once

#include "other/gyc_detachedwork.h"
#include "other/gyc_mediasource.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <future>
#include <list>
#include <memory>
#include <vector>

class QMediaPlayer;
class QQuickItem;

// Players end beside the window. Qt's GStreamer back end ends a player on
// the thread that destroys it, and takes a video output's pictures from it
// on the thread that takes the output off the window; each waits there for
// the pipeline's state change: for a second while the sinks get a picture
// or a sound ready again, and for as long as a sound device takes to let
// go. Taken off a viewer that goes, a player (with its video output, in
// the same window and hidden) is kept untouched while its pipeline goes
// down to its null state on a thread of its own; it is destroyed on the
// interface's thread once that is done, which then waits for nothing.
// When the program ends, the players on their way down are waited for a
// moment (a sound device left open at the end may abort it), then left.
class GYCPlayerTeardown : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit GYCPlayerTeardown(QObject *parent = nullptr);
    ~GYCPlayerTeardown() override;

    // Takes every player in viewer (a viewer item about to go) off it and
    // ends it beside the window. A player whose pipeline is not known here
    // (one that plays nothing, or a stream address) stays and goes with its
    // viewer.
    Q_INVOKABLE void takeDownPlayersOf(QObject *viewer);

private:
    struct Player
    {
        QPointer<QMediaPlayer> player;
        QPointer<QQuickItem> output;
        // what it plays, for the log
        QString address;
        std::vector<GYCMediaSource::Pipeline> pipelines;
        // (its answer comes only while this lives)
        std::unique_ptr<GYCDetachedWork> work;
        // ready once the last stop asked for is done
        std::shared_future<void> stopped;
    };

    void takeDown(QMediaPlayer *player, QObject *viewer);
    void stopBeside(Player *taken);
    void destroyWhenStopped(Player *taken);
    // Waits for the players still on their way down, for a moment at most,
    // and destroys those that got there; the others are left as they are.
    void endAll();

    std::list<Player> m_players;
};
