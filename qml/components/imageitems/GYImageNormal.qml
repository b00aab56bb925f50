import QtQuick
import QtMultimedia
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// A still image. A motion photo (a photo with its video inside, or with a
// QuickTime file of the same name beside it) also plays its video once
// over the picture, with a small play/pause button in the corner.
GYViewerItem {
    id: img_top
    objectName: "GYImageNormal"

    content: imageitem

    GYViewerImage {
        id: imageitem
        objectName: "imageitem"
        windowFit: true
        asyncOffAtReady: true
        source: GYCConstants.currentSource === ""
                ? "" : "image://full/" + GYCScriptsFilesPaths.toPercentEncoding(GYCConstants.currentSource)
    }

    // the video of a motion photo, once one was found
    Loader {
        id: videoloader
        objectName: "videoloader"
        active: false
        asynchronous: true

        // address of the video, its clockwise turn and its horizontal flip
        property string mediaSrc: ""
        property int forceRotation: 0
        property bool forceMirror: false

        sourceComponent: videocomponent
    }

    // Looks for the video a little after the picture started loading; the
    // file path decides, whatever became of the picture itself.
    Timer {
        id: motiontimer
        objectName: "motiontimer"
        interval: 200
        running: true
        repeat: false
        onTriggered: img_top.findMotionVideo()
    }

    // clockwise turn and horizontal flip of each EXIF orientation
    readonly property var orientations: ({
        1: [0, false], 2: [0, true], 3: [180, false], 4: [180, true],
        5: [90, true], 6: [90, false], 7: [270, true], 8: [270, false]
    })

    function findMotionVideo() {
        if (!GYCScriptsConfig.isMotionPhotoSupportEnabled()) {
            videoloader.mediaSrc = ""
            return
        }

        const path = GYCConstants.currentSource
        const kind = GYCScriptsImages.isMotionPhoto(path)
        if (kind === 0)
            return

        const video = kind === 1
                ? GYCScriptsFilesPaths.getDir(path) + "/" + GYCScriptsFilesPaths.getBasename(path) + ".mov"
                : GYCScriptsImages.extractMotionPhoto(path)
        if (video === "")
            return

        // HEIC videos come upright; the others follow the photo's orientation
        const suffix = GYCScriptsFilesPaths.getSuffix(path).toLowerCase()
        if (suffix !== "heic" && suffix !== "heif") {
            const turn = orientations[GYCScriptsImages.getExifOrientation(path)] || orientations[1]
            videoloader.forceRotation = turn[0]
            videoloader.forceMirror = turn[1]
        }

        videoloader.active = false
        videoloader.mediaSrc = GYCScriptsFilesPaths.toFileUrl(video)
        videoloader.active = true
    }

    Component {
        id: videocomponent

        // Lies over the still image, as large as it; a mirrored video is
        // flipped about the vertical axis through the middle.
        Item {
            id: videoholder
            objectName: "videoholder"
            width: imageitem.width
            height: imageitem.height

            readonly property bool quarterTurn: Rules.isQuarterTurn(videoloader.forceRotation)
            readonly property alias player: mediaplayer

            transform: Rotation {
                origin.x: videoholder.width / 2
                axis { x: 0; y: 1; z: 0 }
                angle: videoloader.forceMirror ? 180 : 0
            }

            MediaPlayer {
                id: mediaplayer
                objectName: "mediaplayer"
                source: videoloader.mediaSrc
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
                anchors.margins: videoholder.quarterTurn ? -(imageitem.height - imageitem.width) / 2 : 0
                rotation: videoloader.forceRotation
                Component.onCompleted: mediaplayer.play()
            }

            // play/pause, in the bottom-right corner of the image area
            Rectangle {
                id: playpause
                objectName: "playpause"
                parent: img_top.imageParent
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
    }
}
