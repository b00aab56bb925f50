import QtQuick
import QtMultimedia
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// The video of a motion photo: lies over the still image, as large as it,
// plays once, and offers a small play/pause button in the corner of the
// image area. A mirrored video is flipped about the vertical axis through
// the middle. Made only when a motion photo's video was found, so that a
// plain picture never loads the multimedia module. Loaded anew after a
// stall, the video plays in a new player, and the one it replaces goes
// down beside the window (see GYVideoQt).
Item {
    id: videoholder
    objectName: "videoholder"

    // the still image it covers and the image area its button sits in
    property Item picture: null
    property Item area: null
    // address of the video, its clockwise turn and its horizontal flip
    property string mediaSrc: ""
    property int forceRotation: 0
    property bool forceMirror: false

    width: picture ? picture.width : 0
    height: picture ? picture.height : 0

    readonly property bool quarterTurn: Rules.isQuarterTurn(forceRotation)
    // the player of the video, with its output
    property Item stage: null
    readonly property MediaPlayer player: stage ? stage.player : null

    transform: Rotation {
        origin.x: videoholder.width / 2
        axis { x: 0; y: 1; z: 0 }
        angle: videoholder.forceMirror ? 180 : 0
    }

    // Plays the video from its start in a new player; the one it replaces
    // goes down beside the window, or with its stage where its pipeline is
    // not known there.
    function playAnew() {
        const old = stage
        if (old !== null) {
            GYCPlayerTeardown.takeDownPlayersOf(old)
            old.visible = false
            old.destroy()
        }
        stage = stageComponent.createObject(videoholder)
        stage.player.source = mediaSrc
        stage.player.play()
    }

    Component {
        id: stageComponent
        Item {
            readonly property alias player: mediaplayer
            readonly property alias output: videooutput

            anchors.fill: parent

            MediaPlayer {
                id: mediaplayer
                objectName: "mediaplayer"
                videoOutput: videooutput
                audioOutput: AudioOutput {}
                loops: 1
            }

            // turned about its own centre; a quarter turn makes its box as
            // wide as the picture is high before the turn
            VideoOutput {
                id: videooutput
                objectName: "videooutput"
                anchors.fill: parent
                anchors.margins: videoholder.quarterTurn && videoholder.picture
                                 ? -(videoholder.picture.height - videoholder.picture.width) / 2 : 0
                rotation: videoholder.forceRotation
            }
        }
    }

    GYVideoStallWatch {
        player: videoholder.player
        output: videoholder.stage ? videoholder.stage.output : null
        onReloadWanted: videoholder.playAnew()
    }

    // play/pause, in the bottom-right corner of the image area
    Rectangle {
        id: playpause
        objectName: "playpause"
        parent: videoholder.area
        x: (parent ? parent.width : 0) - width - 10
        y: (parent ? parent.height : 0) - height - 10
        width: 30
        height: 30
        radius: 5
        color: "#88000000"
        visible: videoholder.player !== null && videoholder.player.hasVideo
        opacity: playpausemouse.containsMouse ? 1 : 0.2
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Image {
            objectName: "playpauseicon"
            anchors.fill: parent
            anchors.margins: 5
            sourceSize: Qt.size(width, height)
            source: videoholder.player && videoholder.player.playbackState === MediaPlayer.PlayingState
                    ? "image://svg/:/pause.svg" : "image://svg/:/play.svg"
        }

        MouseArea {
            id: playpausemouse
            objectName: "playpausemouse"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                const player = videoholder.player
                if (!player)
                    return
                if (player.playbackState === MediaPlayer.PlayingState)
                    player.pause()
                else
                    player.play()
            }
        }
    }

    // (a new address plays in a new player too)
    onMediaSrcChanged: {
        if (stage !== null)
            playAnew()
    }
    Component.onCompleted: playAnew()
}
