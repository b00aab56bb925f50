import QtQuick
import QtMultimedia
import "GYViewerRules.js" as Rules

// The video of a motion photo: lies over the still image, as large as it,
// plays once, and offers a small play/pause button in the corner of the
// image area. A mirrored video is flipped about the vertical axis through
// the middle. Made only when a motion photo's video was found, so that a
// plain picture never loads the multimedia module.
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
    readonly property alias player: mediaplayer

    transform: Rotation {
        origin.x: videoholder.width / 2
        axis { x: 0; y: 1; z: 0 }
        angle: videoholder.forceMirror ? 180 : 0
    }

    MediaPlayer {
        id: mediaplayer
        objectName: "mediaplayer"
        source: videoholder.mediaSrc
        videoOutput: videooutput
        audioOutput: AudioOutput {}
        loops: 1
    }

    // turned about its own centre; a quarter turn makes its box as wide as
    // the picture is high before the turn
    VideoOutput {
        id: videooutput
        objectName: "videooutput"
        anchors.fill: parent
        anchors.margins: videoholder.quarterTurn && videoholder.picture
                         ? -(videoholder.picture.height - videoholder.picture.width) / 2 : 0
        rotation: videoholder.forceRotation
        Component.onCompleted: mediaplayer.play()
    }

    GYVideoStallWatch {
        player: mediaplayer
        output: videooutput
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
        visible: mediaplayer.hasVideo
        opacity: playpausemouse.containsMouse ? 1 : 0.2
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Image {
            objectName: "playpauseicon"
            anchors.fill: parent
            anchors.margins: 5
            sourceSize: Qt.size(width, height)
            source: mediaplayer.playbackState === MediaPlayer.PlayingState
                    ? "image://svg/:/pause.svg" : "image://svg/:/play.svg"
        }

        MouseArea {
            id: playpausemouse
            objectName: "playpausemouse"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (mediaplayer.playbackState === MediaPlayer.PlayingState)
                    mediaplayer.pause()
                else
                    mediaplayer.play()
            }
        }
    }
}
