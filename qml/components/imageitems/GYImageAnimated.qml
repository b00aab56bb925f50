import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// An animated image, played by Qt Quick from the file's bytes (read beside
// the interface), its frames fitted as they are read into the box a still
// picture would be decoded for (see GYCFittedFrames): a large animation
// never holds a frame at its own size. A bar at the bottom of the image
// area pauses and resumes it and shows the current frame; Space, Left,
// Right, Home and End do the same from the keyboard.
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

    // The box the frames are fitted into: the window-fit rule of still
    // pictures, turned with the view.
    readonly property bool windowAdapts: Rules.windowAdapts(GYCSettings.maximizeImageSizeAndAdjustWindow,
                                                            GYCConstants.mainwindowIsMaximized,
                                                            GYCConstants.mainwindowIsFullscreen,
                                                            GYCConstants.mainwindowManuallyResized)
    readonly property size box: Rules.requestedSize(true, windowAdapts,
                                                    Rules.defaultRequest(GYCSettings.defaultWindowWidth,
                                                                         GYCSettings.defaultWindowHeight),
                                                    GYCConstants.imageAvailableSizeDelay, GYCConstants.imageRotation)

    // The frame shown when a new box made the animation load anew, shown
    // again once it has (-1: none).
    property int resumeFrame: -1

    // The file's address, its frames fitted into the box ("" for no file).
    // (Read beside the interface: from the file itself, Qt Quick would read
    // each frame on the interface's thread.)
    function address() {
        if (GYCConstants.currentSource === "")
            return ""
        return "beside:/" + GYCScriptsFilesPaths.toPercentEncoding(GYCConstants.currentSource)
                + "?fit=" + Math.max(1, Math.round(box.width)) + "x" + Math.max(1, Math.round(box.height))
    }

    // Loads the animation for the box; in a new box, on the frame it showed.
    function load() {
        const next = address()
        if (failed || String(imageitem.source) === next)
            return
        if (imageitem.status === Image.Ready && imageitem.frameCount > 0)
            resumeFrame = imageitem.currentFrame
        imageitem.source = next
    }

    onBoxChanged: load()
    Component.onCompleted: load()

    AnimatedImage {
        id: imageitem
        objectName: "imageitem"

        visible: !ani_top.failed
        asynchronous: true
        // The reader keeps the fitted frames while they are few and small
        // enough, and jumps to any frame itself: a cache here would hold
        // every frame once more.
        cache: false
        playing: true
        fillMode: Image.PreserveAspectFit

        rotation: GYCConstants.imageRotation
        width: ani_top.turned.width
        height: ani_top.turned.height

        // only an animation drawn noticeably scaled is smoothed (its frames
        // as fitted); the frame width is 0 while nothing is loaded. Never
        // mipmapped: a change of that would load the whole animation again.
        smooth: Math.abs(implicitWidth - width) > 100
        mipmap: false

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
        } else if (status === Image.Ready && resumeFrame >= 0) {
            const frame = Math.min(resumeFrame, imageitem.frameCount - 1)
            resumeFrame = -1
            imageitem.currentFrame = frame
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
