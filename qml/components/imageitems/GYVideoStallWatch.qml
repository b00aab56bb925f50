import QtQuick
import QtMultimedia

// Watches a player that should be playing. Qt's GStreamer back end can fail
// to start showing a video when the interface thread does not answer it
// within a second, and when the window's first frame replaces its video
// surface while the medium is still starting (both happen when a video
// starts with the program on a busy machine). The player then says it
// plays, but shows no picture and does not move on; it also stays
// "playing" after an error. A player that plays and for a while neither
// shows a new picture nor moves on loads its medium anew and goes on where
// it was. Waiting for the network stops the clock; every reload in a row
// doubles the wait, and after a few the player is left as it is. The
// medium is loaded anew by the watch's owner, in a new player (one given
// its address anew stops its pipeline on the interface's thread, which
// waits for it): player and output then name the new one.
Item {
    id: watch

    // the player watched and the output it shows its pictures in
    property MediaPlayer player: null
    property VideoOutput output: null
    // false once the player is going away
    property bool active: true

    // where a reloaded medium goes on, in milliseconds (0: at its start)
    property real resumeAt: 0

    readonly property int firstWait: 3000
    readonly property int maxReloads: 4
    // reloads since the player last played on for a while
    property int reloads: 0
    // pictures the output received, and what the last look found
    property int frames: 0
    property int framesSeen: 0
    property real positionSeen: 0
    // milliseconds without a new picture or a move, and with them
    property int still: 0
    property int flowing: 0

    // The medium is to be played anew, in a new player.
    signal reloadWanted()

    // Loads the medium anew and plays it on from where it was.
    function reload() {
        reloads++
        resumeAt = player.position
        console.debug("video stalled, loading it anew at", resumeAt, "ms")
        reloadWanted()
    }

    Connections {
        target: watch.output ? watch.output.videoSink : null
        function onVideoFrameChanged() { watch.frames++ }
    }

    Connections {
        target: watch.player
        // a reloaded medium goes on where it was once it plays (a seek
        // before that is lost)
        function onMediaStatusChanged() {
            if (watch.resumeAt > 0 && watch.player.mediaStatus === MediaPlayer.BufferedMedia) {
                watch.player.position = watch.resumeAt
                watch.resumeAt = 0
            }
        }
    }

    Timer {
        id: check
        objectName: "stallcheck"
        interval: 500
        repeat: true
        running: watch.active && watch.player !== null && watch.player.playbackState === MediaPlayer.PlayingState
                 && watch.reloads < watch.maxReloads

        onRunningChanged: {
            if (watch.player === null)
                return
            watch.framesSeen = watch.frames
            watch.positionSeen = watch.player.position
            watch.still = 0
            watch.flowing = 0
        }

        onTriggered: {
            const moved = watch.frames !== watch.framesSeen || watch.player.position !== watch.positionSeen
            watch.framesSeen = watch.frames
            watch.positionSeen = watch.player.position
            const status = watch.player.mediaStatus
            if (moved) {
                watch.still = 0
                watch.flowing += interval
                // a single picture or a seek is no sign that it plays
                if (watch.flowing >= 2 * watch.firstWait)
                    watch.reloads = 0
            } else if (status === MediaPlayer.BufferingMedia || status === MediaPlayer.StalledMedia) {
                watch.still = 0
                watch.flowing = 0
            } else {
                watch.flowing = 0
                watch.still += interval
                if (watch.still >= watch.firstWait * Math.pow(2, watch.reloads))
                    watch.reload()
            }
        }
    }
}
