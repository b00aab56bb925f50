import QtQuick
import QtMultimedia
import Glimmora 1.0

// The start of a local file's player. A path that names no regular file (a
// FIFO, a socket, a device) gets no address: reading a FIFO waits for a
// writer, a device may never end. A medium of which nothing decoded has
// come by the load time limit (its reads wait on a share that stopped
// answering, nothing has been read) is given up: its address is taken
// back, so that the player lets go of it (the read that waits is left
// behind and ends with its answer) and nothing plays should the share
// answer later. Either way the medium failed, and its viewer shows the
// error icon. A stream is not watched (no path): how long it takes to
// start is the network's, and its source times out by itself.
Item {
    id: start

    // the player whose start is watched
    property MediaPlayer player: null
    // the local file to play, "" for none
    property string path: ""

    // the address the player plays: "" for none, for a path that names no
    // regular file, and once the medium was given up
    readonly property string url: failed ? "" : address
    // no regular file, or not loaded in time
    readonly property bool failed: (path !== "" && address === "") || late

    readonly property string address: path === "" ? "" : GYCScriptsFilesPaths.toMediaUrl(path)
    property bool late: false
    // The medium loaded once: a decoded stream came out of it (a stall
    // after that is GYVideoStallWatch's). Its status cannot tell: a player
    // stopped while it loads (as a new address stops it) says it loaded.
    property bool loaded: false

    function noteStreams() {
        if (player && (player.hasAudio || player.hasVideo))
            loaded = true
    }

    Connections {
        target: start.player
        function onHasAudioChanged() { start.noteStreams() }
        function onHasVideoChanged() { start.noteStreams() }
    }

    // (a medium the player found invalid is not waited for)
    Timer {
        id: limit
        objectName: "startlimit"
        interval: GYCScriptsImages.loadTimeLimit()
        running: start.url !== "" && !start.loaded && start.player !== null
                 && start.player.mediaStatus !== MediaPlayer.InvalidMedia
        onTriggered: {
            GYCScriptsImages.logLeftBehind(start.path)
            start.late = true
        }
    }
}
