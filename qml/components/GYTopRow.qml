import QtQuick
import Glimmora 1.0
import "parts"

// The strip across the top of the main window: the program's commands as
// icon buttons, nine on the left and three on the right, and the window's
// title bar (drag to move, double click to maximize, right click for the
// context menu). With auto-hide on it slides out above the window until
// the pointer comes near the top. It keeps no state of its own.
Rectangle {
    id: toprow
    objectName: "toprow"

    // one pixel beyond the window's left, right and top edges: only the
    // bottom line of the border shows
    x: -1
    y: (GYCConstants.toprowForceVisible || !GYCSettings.topBarAutoHide) ? -1 : -height - 2
    width: GYCConstants.mainwindowWidth + 2
    height: 40
    color: "#aa000000"
    border.width: 1
    border.color: "white"

    Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.InQuint } }

    readonly property int buttonHeight: height - 2
    readonly property bool fileLoaded: GYCConstants.currentSource !== ""

    // The bar itself, behind the buttons: the window's title bar.
    MouseArea {
        id: barmouse
        objectName: "barmouse"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.ArrowCursor

        // The window manager's move starts only once the pointer has moved
        // a few pixels with the button held: a move begun at the press would
        // take the second click of a double click away from the bar.
        readonly property int moveThreshold: 4
        property point pressPoint
        property bool moveArmed: false

        onDoubleClicked: {
            moveArmed = false
            GYCNotify.mainwindowToggleMaximized()
        }
        onPressed: (mouse) => {
            if (mouse.button === Qt.LeftButton) {
                barmouse.cursorShape = Qt.ClosedHandCursor
                pressPoint = Qt.point(mouse.x, mouse.y)
                moveArmed = true
            }
        }
        onPositionChanged: (mouse) => {
            if (moveArmed && (mouse.buttons & Qt.LeftButton)
                    && Math.max(Math.abs(mouse.x - pressPoint.x), Math.abs(mouse.y - pressPoint.y)) >= moveThreshold) {
                moveArmed = false
                GYCNotify.mainwindowStartSystemMove()
            }
        }
        onReleased: {
            moveArmed = false
            barmouse.cursorShape = Qt.PointingHandCursor
        }
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                GYCNotify.showMainContextMenu()
        }
    }

    Row {
        id: leftrow
        objectName: "leftrow"
        x: 0
        y: (toprow.height - height) / 2

        GYIconButton {
            id: openbut
            objectName: "openbut"
            height: toprow.buttonHeight
            source: "image://svg/:/open.svg"
            tooltip: qsTr("Open a file (Ctrl+O)")
            onClicked: GYCNotify.requestNewFile()
        }

        GYIconButton {
            id: enterbut
            objectName: "enterbut"
            height: toprow.buttonHeight
            source: "image://svg/:/textedit.svg"
            tooltip: qsTr("Type in a path or URL (Ctrl+U)")
            onClicked: GYCNotify.showSubWindow("enterpath")
        }

        GYIconButton {
            id: settingsbut
            objectName: "settingsbut"
            height: toprow.buttonHeight
            source: "image://svg/:/settings.svg"
            tooltip: qsTr("Open settings (Ctrl+P)")
            onClicked: GYCNotify.showSubWindow("settings")
        }

        GYIconButton {
            id: openwithdefaultbut
            objectName: "openwithdefaultbut"
            height: toprow.buttonHeight
            source: "image://svg/:/external.svg"
            // the shortcut is the setting's current value, never translated
            tooltip: qsTr("Open in external application") + " (" + GYCSettings.defaultAppShortcut + ")"
            active: toprow.fileLoaded
            onClicked: toprow.openExternally()

            // Over the dimmed button: its clicks go nowhere, not even to the
            // bar below. It takes no hover, so the tooltip still explains.
            MouseArea {
                id: openwithdefaultcatcher
                objectName: "openwithdefaultcatcher"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                enabled: !openwithdefaultbut.active
            }
        }

        GYIconButton {
            id: rotleftbut
            objectName: "rotleftbut"
            height: toprow.buttonHeight
            source: "image://svg/:/rotateleft.svg"
            tooltip: qsTr("Rotate image to the left")
            visible: toprow.rotatable
            onClicked: GYCNotify.addRotation(-90)
        }

        GYIconButton {
            id: rotrightbut
            objectName: "rotrightbut"
            height: toprow.buttonHeight
            source: "image://svg/:/rotateright.svg"
            tooltip: qsTr("Rotate image to the right")
            visible: toprow.rotatable
            onClicked: GYCNotify.addRotation(90)
        }

        GYTopRowDownloadButton {
            id: downbut
            height: toprow.buttonHeight
        }

        GYIconButton {
            id: reloadbutton
            objectName: "reloadbutton"
            height: toprow.buttonHeight
            source: "image://svg/:/reload.svg"
            tooltip: qsTr("Reload website or online video")
            visible: GYCConstants.currentType === "url" && toprow.fileLoaded
            onClicked: GYCNotify.loadNewFile(GYCConstants.currentSource)
        }

        GYIconButton {
            id: mediainfobutton
            objectName: "mediainfobutton"
            height: toprow.buttonHeight
            source: "image://svg/:/info.svg"
            tooltip: qsTr("Show media info")
            // the kind alone decides: an unload leaves the kind as it was
            visible: GYCConstants.currentType === "aud"
                     || (GYCConstants.currentType === "vid" && GYCScriptsConfig.isQtMultimediaEnabled())
            onClicked: GYCNotify.showSubWindow("mediainfo")
        }
    }

    // Flush with the bar's right end and not centred: one pixel higher than
    // the left group.
    Row {
        id: rightrow
        objectName: "rightrow"
        x: toprow.width - width
        y: 0

        GYIconButton {
            id: aboutbut
            objectName: "aboutbut"
            height: toprow.buttonHeight
            source: "image://svg/:/about.svg"
            tooltip: qsTr("About Glimmora (Ctrl+I)")
            borderLeft: true
            onClicked: GYCNotify.showSubWindow("about")
        }

        GYIconButton {
            id: helpbut
            objectName: "helpbut"
            height: toprow.buttonHeight
            source: "image://svg/:/help.svg"
            tooltip: qsTr("Help (F1)")
            onClicked: GYCNotify.showSubWindow("help")
        }

        GYIconButton {
            id: exitbut
            objectName: "exitbut"
            height: toprow.buttonHeight
            source: "image://svg/:/exit.svg"
            tooltip: qsTr("Quit Glimmora (Ctrl+Q)")
            // ends the event loop at once: no closing steps, no hiding to
            // the tray
            onClicked: Qt.exit(0)
        }
    }

    // While a menu is open, a left click anywhere on the bar only closes
    // the menus; right clicks pass through.
    // A press outside a menu closes it (and clears the flag) before the
    // press reaches the bar: the catcher stays on until the events of that
    // moment have been delivered, and for the rest of a click it took.
    property bool menuJustClosed: false
    Connections {
        target: GYCConstants
        function onMenuIsOpenChanged() {
            if (GYCConstants.menuIsOpen)
                return
            toprow.menuJustClosed = true
            Qt.callLater(() => { toprow.menuJustClosed = false })
        }
    }

    MouseArea {
        id: menucatcher
        objectName: "menucatcher"
        anchors.fill: parent
        enabled: GYCConstants.menuIsOpen || toprow.menuJustClosed || pressed
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: GYCNotify.closeAllMenus()
    }

    readonly property bool rotatable: fileLoaded && ["doc", "arc", "ani", "svg", "img"].includes(GYCConstants.currentType)

    function openExternally() {
        if (GYCConstants.currentSource === "")
            return
        if (GYCScriptsFilesPaths.openInDefault(GYCConstants.currentSource)) {
            if (GYCSettings.closeAfterDefaultApp)
                GYCNotify.mainwindowClose()
        } else {
            GYCNotify.showExtNotSet()
        }
    }
}
