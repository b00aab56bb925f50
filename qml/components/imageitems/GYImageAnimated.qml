import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// An animated image, played by Qt Quick from the file's bytes (read beside
// the interface) at the size of its own frames. A bar at the bottom of the image area pauses and resumes
// it and shows the current frame; Space, Left, Right, Home and End do the
// same from the keyboard.
GYViewerItem {
    id: ani_top
    objectName: "GYImageAnimated"

    content: imageitem
    sized: failed ? erroritem : imageitem

    // the file could not be played: the error icon stands in for it
    property bool failed: false

    // what the user sees: the animation runs. A stopped animation would
    // start again from its first frame and take no frame steps, so pausing
    // is what holds it.
    readonly property bool running: imageitem.playing && !imageitem.paused

    // Sizes and turn shared by the animation and the error icon.
    readonly property size turned: Rules.turnedSize(GYCConstants.imageAvailableSize.width,
                                                    GYCConstants.imageAvailableSize.height,
                                                    GYCConstants.imageRotation)

    AnimatedImage {
        id: imageitem
        objectName: "imageitem"

        // (read beside the interface: from the file itself, Qt Quick would
        // read each frame on the interface's thread)
        source: GYCConstants.currentSource === ""
                ? "" : "beside:/" + GYCScriptsFilesPaths.toPercentEncoding(GYCConstants.currentSource)
        visible: !ani_top.failed
        asynchronous: true
        // keeps the decoded frames, without which no frame can be chosen
        cache: true
        playing: true
        fillMode: Image.PreserveAspectFit

        rotation: GYCConstants.imageRotation
        width: ani_top.turned.width
        height: ani_top.turned.height

        // only an animation drawn noticeably scaled is smoothed; the frame
        // width is 0 while nothing is loaded
        smooth: Math.abs(implicitWidth - width) > 100
        mipmap: smooth

        // The first frame arrives just after Ready; a file whose header
        // reads well but that holds no frame is "ready" all the same, and
        // counts as failed.
        onStatusChanged: {
            if (status === Image.Ready)
                Qt.callLater(ani_top.reportStatus)
            else
                ani_top.reportStatus()
        }
    }

    function reportStatus() {
        // an unloaded viewer has left the area and reports nothing more
        if (failed || parent === null)
            return
        const hasFrame = imageitem.frameCount > 0 && imageitem.implicitWidth > 0
        // (bytes that hold no animation leave it with nothing loaded)
        const nothing = imageitem.status === Image.Null && String(imageitem.source) !== ""
        const status = (imageitem.status === Image.Ready && !hasFrame) || nothing ? Image.Error : imageitem.status
        GYCConstants.imageStatus = status
        if (status === Image.Error) {
            failed = true
            erroritem.source = Rules.errorIcon
        }
    }

    // An animated image reads files only, never an image provider, so the
    // error icon comes through a plain image in the same place.
    Image {
        id: erroritem
        objectName: "erroritem"

        visible: ani_top.failed
        asynchronous: imageitem.asynchronous
        fillMode: Image.PreserveAspectFit
        smooth: false
        mipmap: false

        rotation: GYCConstants.imageRotation
        width: ani_top.turned.width
        height: ani_top.turned.height
        sourceSize: Rules.turnedSize(GYCConstants.imageAvailableSizeDelay.width,
                                     GYCConstants.imageAvailableSizeDelay.height,
                                     GYCConstants.imageRotation)

        onStatusChanged: {
            if (ani_top.failed)
                GYCConstants.imageStatus = status
        }
    }

    Binding {
        target: GYCConstants
        property: "imagePaintedSize"
        value: ani_top.failed ? Qt.size(erroritem.paintedWidth, erroritem.paintedHeight)
                              : Qt.size(imageitem.paintedWidth, imageitem.paintedHeight)
        restoreMode: Binding.RestoreNone
    }

    // Frame control: n frames, wrapping around at both ends.
    function togglePlaying() {
        imageitem.paused = !imageitem.paused
    }
    function showFrame(frame) {
        imageitem.currentFrame = Rules.wrapIndex(frame, imageitem.frameCount)
    }

    Connections {
        target: GYCNotify
        function onMainwindowKeyPress(modifiers, keycode) {
            if (!Rules.isUnmodified(modifiers))
                return
            if (keycode === Qt.Key_Space)
                ani_top.togglePlaying()
            else if (keycode === Qt.Key_Left)
                ani_top.showFrame(imageitem.currentFrame - 1)
            else if (keycode === Qt.Key_Right)
                ani_top.showFrame(imageitem.currentFrame + 1)
            else if (keycode === Qt.Key_Home)
                ani_top.showFrame(0)
            else if (keycode === Qt.Key_End)
                ani_top.showFrame(imageitem.frameCount - 1)
        }
    }

    GYFloatingBar {
        id: controlbar
        objectName: "controlbar"
        imageParent: ani_top.imageParent
        height: 30
        width: controlrow.width + 10
        restingOpacity: 0.4

        Row {
            id: controlrow
            objectName: "controlrow"
            x: 5
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5

            Image {
                id: playpause
                objectName: "playpause"
                width: 20
                height: 20
                sourceSize: Qt.size(20, 20)
                source: ani_top.running ? "image://svg/:/pause.svg" : "image://svg/:/play.svg"

                MouseArea {
                    id: playpausemouse
                    objectName: "playpausemouse"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: ani_top.togglePlaying()
                }
            }

            GYSlider {
                id: frameslider
                objectName: "frameslider"
                width: 100
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: Math.max(0, imageitem.frameCount - 1)
                value: imageitem.currentFrame

                // A press or drag shows the frame under the handle, and
                // the keyboard focus goes back to the main window; a
                // playing animation moves the slider without it, so that
                // an open menu keeps the focus.
                onMoved: (value) => {
                    imageitem.currentFrame = Math.trunc(value)
                    GYCNotify.resetFocus()
                }
            }
        }
    }
}
