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

    readonly property alias player: mediaplayer
    readonly property alias source: mediaplayer.source
    readonly property alias position: mediaplayer.position
    readonly property alias duration: mediaplayer.duration
    readonly property alias playbackState: mediaplayer.playbackState
    readonly property alias hasAudio: mediaplayer.hasAudio
    readonly property alias hasVideo: mediaplayer.hasVideo
    readonly property alias metaData: mediaplayer.metaData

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
    width: videooutput.implicitWidth
    height: videooutput.implicitHeight
    x: (area.width - width) / 2
    y: (area.height - height) / 2
    scale: (width > 0 && height > 0) ? Math.min(area.width / width, area.height / height) : 1

    onVideoPositionChanged: mediaplayer.position = videoPosition * 1000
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
        mediaplayer.source = sourceRule
        if (sourceRule !== "")
            mediaplayer.play()
    }

    function reload() {
        stallwatch.reload()
    }

    // Tells once what the medium holds, at the first playing state once
    // its streams are known (they may be announced after playing began).
    function checkStreams() {
        if (checkedForAudioVideo || mediaplayer.playbackState !== MediaPlayer.PlayingState)
            return
        const status = mediaplayer.mediaStatus
        if (status !== MediaPlayer.LoadedMedia && status !== MediaPlayer.BufferingMedia
                && status !== MediaPlayer.BufferedMedia && status !== MediaPlayer.EndOfMedia)
            return
        checkedForAudioVideo = true
        if (mediaplayer.hasAudio && mediaplayer.hasVideo)
            iHaveAudioAndVideo()
        else if (mediaplayer.hasVideo)
            iHaveVideo()
        else if (mediaplayer.hasAudio)
            iHaveAudio()
    }

    function reportSize() {
        GYCConstants.imagePaintedSize = Qt.size(width, height)
        if (width > 15 && height > 15)
            GYCConstants.imageStatus = Image.Ready
    }

    MediaPlayer {
        id: mediaplayer
        objectName: "mediaplayer"
        videoOutput: videooutput
        audioOutput: AudioOutput {
            objectName: "audioOutput"
            volume: video.volumeList[video.volumeIndex]
        }

        onPlaybackStateChanged: {
            video.checkStreams()
            if (playbackState === MediaPlayer.StoppedState && error === MediaPlayer.NoError && !stallwatch.reloading) {
                // the end came before the loop saw it: start again; media
                // that failed is not retried forever
                video.restart()
            }
        }

        onMediaStatusChanged: {
            video.checkStreams()
            // the end of the medium can arrive while the state still says
            // playing: start again from the beginning
            if (mediaStatus === MediaPlayer.EndOfMedia) {
                position = 0
                video.restart()
            }
        }

        // Loops just before the end. A duration not known (yet), as with a
        // live stream, never loops: it would seek to the start forever.
        onPositionChanged: {
            if (duration > 0 && position >= duration - 100)
                position = 0
        }

        onMetaDataChanged: Media.applyMetadata(GYCConstants, Media.metadataText(metaData, MediaMetaData),
                                               GYCScriptsFilesPaths.getBasename(GYCConstants.currentSource), true)
    }

    VideoOutput {
        id: videooutput
        objectName: "videooutput"
        anchors.fill: parent
    }

    GYMediaStart {
        id: starting
        objectName: "starting"
        player: mediaplayer
        path: video.overrideSource === "" ? GYCConstants.currentSource : ""
    }

    GYVideoStallWatch {
        id: stallwatch
        player: mediaplayer
        output: videooutput
        active: video.living && !video.failed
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
        player: mediaplayer
        showVolume: mediaplayer.hasAudio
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
