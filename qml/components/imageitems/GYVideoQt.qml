import QtQuick
import QtMultimedia
import Glimmora 1.0
import "GYMediaRules.js" as Media
import "GYViewerRules.js" as Rules

// A video, looping, fitted into the image area and centred there, with a
// floating playback bar. The item moves itself onto the image area and is
// as large as the video's picture (0 x 0 until that is known); the area's
// fit is a scale about its centre. Also plays a stream address given as
// overrideSource. A local file that cannot be played (no regular file, or
// nothing to play by the load time limit) shows the error icon instead.
// Every address it is given anew (another one, none, or the same one
// loaded anew after a stall) plays in a player of its own: a player given
// a new address stops its pipeline on the thread that gives it, and waits
// there, for a second while its sinks get a picture or a sound ready, for
// as long as a sound device takes to let go. The player it replaces, with
// its output, goes down beside the window (GYCPlayerTeardown).
Item {
    id: video
    objectName: "GYVideoQt"

    property Item imageParent: null
    // a media address that replaces the current file
    property string overrideSource: ""
    // true from the first playing state on
    property bool checkedForAudioVideo: false
    // the slider's seek target, in whole seconds
    property int videoPosition: 0

    readonly property var volumeList: [1.0, 0.8, 0.45, 0]
    readonly property var volumeIcon: Media.volumeIcon
    property alias volumeIndex: controls.volumeIndex

    // the player of the address given last, with its output
    property Item stage: null
    readonly property MediaPlayer player: stage ? stage.player : null
    readonly property VideoOutput output: stage ? stage.output : null
    readonly property url source: player ? player.source : ""
    readonly property real position: player ? player.position : 0
    readonly property real duration: player ? player.duration : 0
    readonly property int playbackState: player ? player.playbackState : MediaPlayer.StoppedState
    readonly property bool hasAudio: player ? player.hasAudio : false
    readonly property bool hasVideo: player ? player.hasVideo : false
    readonly property var metaData: player ? player.metaData : undefined

    // at most one of them, once, at the first playing state
    signal iHaveAudioAndVideo()
    signal iHaveVideo()
    signal iHaveAudio()

    // the address to play: the override, else the current file
    readonly property string sourceRule: overrideSource !== "" ? overrideSource : starting.url
    // the current file cannot be played: it names no regular file, or it
    // never started (see GYMediaStart); a stream is not given up
    readonly property bool failed: starting.failed

    readonly property size area: GYCConstants.imageAvailableSize

    parent: imageParent
    width: output ? output.implicitWidth : 0
    height: output ? output.implicitHeight : 0
    x: (area.width - width) / 2
    y: (area.height - height) / 2
    scale: (width > 0 && height > 0) ? Math.min(area.width / width, area.height / height) : 1

    onVideoPositionChanged: {
        if (player)
            player.position = videoPosition * 1000
    }
    onSourceRuleChanged: restart()
    onWidthChanged: reportSize()
    onHeightChanged: reportSize()

    // false once the item is going away: a stop then is no end of media
    property bool living: true
    // (a stalled start is loaded anew)
    readonly property alias resumeAt: stallwatch.resumeAt

    function restart() {
        if (!living)
            return
        if (stage === null || stage.address !== sourceRule) {
            playAnew(sourceRule)
            return
        }
        // the same address plays on
        player.source = sourceRule
        if (sourceRule !== "")
            player.play()
    }

    // Plays address ("" for none) in a new player; the one it replaces
    // goes down beside the window, or with its stage where its pipeline
    // is not known there.
    function playAnew(address) {
        const old = stage
        if (old !== null) {
            GYCPlayerTeardown.takeDownPlayersOf(old)
            old.visible = false
            old.destroy()
        }
        stage = stageComponent.createObject(video, { address: address })
        stage.player.source = address
        if (address !== "")
            stage.player.play()
    }

    function reload() {
        stallwatch.reload()
    }

    // Tells once what the medium holds, at the first playing state once
    // its streams are known (they may be announced after playing began).
    function checkStreams() {
        if (checkedForAudioVideo || !player || player.playbackState !== MediaPlayer.PlayingState)
            return
        const status = player.mediaStatus
        if (status !== MediaPlayer.LoadedMedia && status !== MediaPlayer.BufferingMedia
                && status !== MediaPlayer.BufferedMedia && status !== MediaPlayer.EndOfMedia)
            return
        checkedForAudioVideo = true
        if (player.hasAudio && player.hasVideo)
            iHaveAudioAndVideo()
        else if (player.hasVideo)
            iHaveVideo()
        else if (player.hasAudio)
            iHaveAudio()
    }

    function reportSize() {
        GYCConstants.imagePaintedSize = Qt.size(width, height)
        if (width > 15 && height > 15)
            GYCConstants.imageStatus = Image.Ready
    }

    Component {
        id: stageComponent
        Item {
            // the address it was given
            property string address: ""
            readonly property alias player: mediaplayer
            readonly property alias output: videooutput

            anchors.fill: parent

            MediaPlayer {
                id: mediaplayer
                objectName: "mediaplayer"
                videoOutput: videooutput
                audioOutput: AudioOutput {
                    objectName: "audioOutput"
                    volume: video.volumeList[video.volumeIndex]
                }
            }

            VideoOutput {
                id: videooutput
                objectName: "videooutput"
                anchors.fill: parent
            }
        }
    }

    // (the player of the address given last only)
    Connections {
        target: video.player

        function onPlaybackStateChanged() {
            video.checkStreams()
            if (video.player.playbackState === MediaPlayer.StoppedState && video.player.error === MediaPlayer.NoError) {
                // the end came before the loop saw it: start again; media
                // that failed is not retried forever
                video.restart()
            }
        }

        function onMediaStatusChanged() {
            video.checkStreams()
            // the end of the medium can arrive while the state still says
            // playing: start again from the beginning
            if (video.player.mediaStatus === MediaPlayer.EndOfMedia) {
                video.player.position = 0
                video.restart()
            }
        }

        // Loops just before the end. A duration not known (yet), as with a
        // live stream, never loops: it would seek to the start forever.
        function onPositionChanged() {
            const player = video.player
            if (player.duration > 0 && player.position >= player.duration - 100)
                player.position = 0
        }

        function onMetaDataChanged() {
            Media.applyMetadata(GYCConstants, Media.metadataText(video.player.metaData, MediaMetaData),
                                GYCScriptsFilesPaths.getBasename(GYCConstants.currentSource), true)
        }
    }

    GYMediaStart {
        id: starting
        objectName: "starting"
        player: video.player
        path: video.overrideSource === "" ? GYCConstants.currentSource : ""
    }

    GYVideoStallWatch {
        id: stallwatch
        player: video.player
        output: video.output
        active: video.living && !video.failed
        onReloadWanted: video.playAnew(video.sourceRule)
    }

    // in place of the picture, centred in the image area
    Image {
        id: erroritem
        objectName: "erroritem"
        parent: video.imageParent
        readonly property int side: parent ? Math.floor(Math.min(200, parent.width * 2 / 3, parent.height * 2 / 3)) : 0
        x: parent ? (parent.width - side) / 2 : 0
        y: parent ? (parent.height - side) / 2 : 0
        width: side
        height: side
        sourceSize: Qt.size(Math.max(1, side), Math.max(1, side))
        visible: video.failed
        source: visible ? Rules.errorIcon : ""
    }

    Binding {
        target: GYCConstants
        property: "imageStatus"
        value: Image.Error
        when: video.failed
        restoreMode: Binding.RestoreNone
    }

    MouseArea {
        id: clickArea
        objectName: "clickArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: controls.toggle()
        onDoubleClicked: {
            if (GYCConstants.mainwindowIsFullscreen)
                GYCNotify.mainwindowShowNormal()
            else
                GYCNotify.mainwindowShowFullscreen()
        }
    }

    GYPlaybackBar {
        id: controls
        objectName: "controls"
        imageParent: video.imageParent
        floating: true
        player: video.player
        showVolume: video.hasAudio
        // whole seconds only: a change within the same second seeks nothing
        onSeekRequested: (seconds) => { video.videoPosition = Math.trunc(seconds) }
    }

    Component.onCompleted: {
        Media.resetMediaInfo(GYCConstants, true)
        reportSize()
        restart()
    }
    Component.onDestruction: {
        living = false
        Media.resetMediaInfo(GYCConstants, false)
    }
}
