import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// A photo-sphere panorama, seen from the centre of the sphere. Drags, the
// wheel, pinches and keys turn and zoom the view; a short swing of the view
// once the window has its size shows that the picture goes on beyond it.
// The whole viewer lies on the image area and reaches 5 pixels past it on
// every side (the area clips it).
Item {
    id: sphere_top
    objectName: "GYPhotoSphere"

    // the image area; the viewer places itself on it
    property Item imageParent: null

    // The room the top bar takes from the default window: its height, or 1
    // while it hides itself.
    property int topBarHeight: GYCSettings.topBarAutoHide ? 1 : 40

    // how long a change of the view that no animation makes takes to glide
    // there; none while the view is dragged
    readonly property int glideDuration: mousearea.pressed ? 0 : 50

    // the view a new picture starts with
    readonly property real startAzimuth: 180
    readonly property real startElevation: 0
    readonly property real startFieldOfView: 90

    parent: imageParent
    anchors.fill: parent
    anchors.margins: -5

    // The painted size is the default window less the frame and the top
    // bar, as long as this viewer lives: the window then takes its default
    // size.
    Binding {
        target: GYCConstants
        property: "imagePaintedSize"
        value: Qt.size(GYCSettings.defaultWindowWidth - 10,
                       GYCSettings.defaultWindowHeight - sphere_top.topBarHeight - 10)
        restoreMode: Binding.RestoreNone
    }

    GYCPhotoSphere {
        id: thesphere
        objectName: "thesphere"
        anchors.fill: parent

        source: GYCConstants.currentSource === "" ? "" : GYCScriptsFilesPaths.toPercentEncoding(GYCConstants.currentSource)

        // every new picture starts with the same view
        onSourceChanged: {
            azimuth = sphere_top.startAzimuth
            elevation = sphere_top.startElevation
            fieldOfView = sphere_top.startFieldOfView
        }

        Behavior on fieldOfView {
            id: behavior_fov
            objectName: "behavior_fov"
            NumberAnimation { duration: sphere_top.glideDuration; easing.type: Easing.Linear }
        }
        Behavior on azimuth {
            id: behavior_az
            objectName: "behavior_az"
            NumberAnimation { duration: sphere_top.glideDuration; easing.type: Easing.Linear }
        }
        Behavior on elevation {
            id: behavior_ele
            objectName: "behavior_ele"
            NumberAnimation { duration: sphere_top.glideDuration; easing.type: Easing.Linear }
        }

        PinchArea {
            id: pincharea
            objectName: "pincharea"
            anchors.fill: parent

            // the field of view when the pinch began
            property real storeFieldOfView: sphere_top.startFieldOfView

            onPinchStarted: {
                leftrightani.stop()
                storeFieldOfView = thesphere.fieldOfView
            }
            onPinchUpdated: (pinch) => {
                const startLength = Math.hypot(pinch.startPoint2.x - pinch.startPoint1.x,
                                               pinch.startPoint2.y - pinch.startPoint1.y)
                const length = Math.hypot(pinch.point2.x - pinch.point1.x, pinch.point2.y - pinch.point1.y)
                // spreading the fingers zooms in
                if (startLength > 0 && length > 0)
                    thesphere.fieldOfView = storeFieldOfView * startLength / length
            }

            MouseArea {
                id: mousearea
                objectName: "mousearea"
                anchors.fill: parent
                // right clicks reach the image area below (context menu)
                acceptedButtons: Qt.LeftButton
                hoverEnabled: false

                // position and view at the press
                property point clickedPos: Qt.point(0, 0)
                property real clickedAzimuth: sphere_top.startAzimuth
                property real clickedElevation: sphere_top.startElevation

                onPressed: (mouse) => {
                    leftrightani.stop()
                    clickedPos = Qt.point(mouse.x, mouse.y)
                    clickedAzimuth = thesphere.azimuth
                    clickedElevation = thesphere.elevation
                }

                // The view turns by 128 x tan(fov / 2) / A degrees per
                // pixel, A being the height of the image area: the same drag
                // turns a zoomed-in view less.
                onPositionChanged: (mouse) => {
                    const area = GYCConstants.imageAvailableSize.height
                    if (!(area > 0))
                        return
                    const t = Math.tan(thesphere.fieldOfView * Math.PI / 360)
                    const dx = mouse.x - clickedPos.x
                    const dy = mouse.y - clickedPos.y
                    thesphere.azimuth = clickedAzimuth - (768 / area) * dx / 6 * t
                    thesphere.elevation = clickedElevation + (768 / area) * dy / 6 * t
                }

                onDoubleClicked: {
                    if (GYCConstants.mainwindowIsFullscreen)
                        GYCNotify.mainwindowShowNormal()
                    else
                        GYCNotify.mainwindowShowFullscreen()
                }

                // The wheel turns the view with Control held and zooms
                // without; one notch (120) is 6 degrees either way.
                onWheel: (wheel) => {
                    if (wheel.modifiers & Qt.ControlModifier) {
                        thesphere.azimuth = thesphere.azimuth + wheel.angleDelta.x * 0.1
                        thesphere.elevation = thesphere.elevation - wheel.angleDelta.y * 0.05
                    } else {
                        thesphere.fieldOfView = thesphere.fieldOfView - wheel.angleDelta.y * 0.05
                    }
                }
            }
        }
    }

    // Key steps; they write the view directly, past the glide.
    NumberAnimation {
        id: animatedAzimuth
        objectName: "animatedAzimuth"
        target: thesphere
        property: "azimuth"
        duration: 200
        easing.type: Easing.Linear
    }
    NumberAnimation {
        id: animatedElevation
        objectName: "animatedElevation"
        target: thesphere
        property: "elevation"
        duration: 200
        easing.type: Easing.Linear
    }
    NumberAnimation {
        id: animatedFieldOfView
        objectName: "animatedFieldOfView"
        target: thesphere
        property: "fieldOfView"
        duration: 200
        easing.type: Easing.Linear
    }

    // A swing to the right and back, slightly past the start before it
    // settles.
    SequentialAnimation {
        id: leftrightani
        objectName: "leftrightani"
        loops: 1
        NumberAnimation {
            target: thesphere
            property: "azimuth"
            from: 180
            to: 190
            duration: 500
            easing.type: Easing.OutCirc
        }
        NumberAnimation {
            target: thesphere
            property: "azimuth"
            from: 190
            to: 180
            duration: 500
            easing.type: Easing.OutBack
        }
    }

    // The panorama shows whatever the file holds: the viewer is ready once
    // the file has been read (beside the interface), and the window fits
    // itself to the default size.
    Timer {
        id: statustimer
        objectName: "statustimer"
        interval: 50
        running: thesphere.status === Image.Ready
        repeat: false
        onTriggered: {
            GYCConstants.imageStatus = Image.Ready
            startPanAfterWindowResize.start()
        }
    }

    // A file that could not be read, or not in time: the error icon.
    Connections {
        target: thesphere
        function onStatusChanged() {
            if (thesphere.status === Image.Error)
                GYCConstants.imageStatus = Image.Error
        }
    }

    Image {
        id: erroritem
        objectName: "erroritem"
        anchors.fill: parent
        anchors.margins: 5
        visible: thesphere.status === Image.Error
        source: visible ? Rules.errorIcon : ""
        sourceSize: Qt.size(Math.max(1, width), Math.max(1, height))
        fillMode: Image.PreserveAspectFit
    }

    // The swing starts once the window has taken its size.
    Timer {
        id: startPanAfterWindowResize
        objectName: "startPanAfterWindowResize"
        interval: 200
        repeat: false
        onTriggered: leftrightani.restart()
    }

    Connections {
        target: GYCNotify
        function onMainwindowKeyPress(modifiers, keycode) {
            switch (keycode) {
            case Qt.Key_Left:
                sphere_top.moveView("left")
                break
            case Qt.Key_Right:
                sphere_top.moveView("right")
                break
            case Qt.Key_Up:
                sphere_top.moveView("up")
                break
            case Qt.Key_Down:
                sphere_top.moveView("down")
                break
            case Qt.Key_Plus:
                sphere_top.zoom("in")
                break
            case Qt.Key_Minus:
                sphere_top.zoom("out")
                break
            case Qt.Key_0:
                sphere_top.moveView("reset")
                sphere_top.zoom("reset")
                break
            }
        }
    }

    // Zooms "in" or "out" by 10 degrees of the field of view from where it
    // is now, or back to the start ("reset").
    function zoom(dir) {
        const fov = thesphere.fieldOfView
        const targets = { "in": fov - 10, "out": fov + 10, "reset": sphere_top.startFieldOfView }
        if (!(dir in targets)) {
            console.warn("unknown zoom direction:", dir)
            return
        }
        leftrightani.stop()
        animatedFieldOfView.stop()
        animatedFieldOfView.from = fov
        animatedFieldOfView.to = targets[dir]
        animatedFieldOfView.restart()
    }

    // Turns the view by a fifth of the field of view "up" or "down", by a
    // third "left" or "right", or back to the start ("reset").
    function moveView(dir) {
        const vertical = dir === "up" || dir === "down" || dir === "reset"
        const horizontal = dir === "left" || dir === "right" || dir === "reset"
        if (!vertical && !horizontal) {
            console.warn("unknown view direction:", dir)
            return
        }
        leftrightani.stop()
        const fov = thesphere.fieldOfView
        if (vertical) {
            animatedElevation.stop()
            const ele = thesphere.elevation
            animatedElevation.from = ele
            animatedElevation.to = dir === "up" ? ele + fov / 5
                                 : dir === "down" ? ele - fov / 5 : sphere_top.startElevation
            animatedElevation.restart()
        }
        if (horizontal) {
            animatedAzimuth.stop()
            const az = thesphere.azimuth
            animatedAzimuth.from = az
            animatedAzimuth.to = dir === "left" ? az - fov / 3
                               : dir === "right" ? az + fov / 3 : sphere_top.startAzimuth
            animatedAzimuth.restart()
        }
    }
}
