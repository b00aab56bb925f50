import QtQuick
import QtQuick.Controls
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// The bar of a viewer that shows one page at a time: first, previous, next
// and last page, and the page number, which turns into a spin box when
// clicked. The bar loads nothing itself: it asks its viewer for a new index
// through indexRequested, and the viewer shows that page.
GYFloatingBar {
    id: controlitem
    objectName: "controlitem"

    // the shown page (from 0) and the number of pages
    property int index: 0
    property int count: 0
    // whether the viewer wants the bar at all
    property bool shown: false
    // "Page", translated in the viewer's own context
    property string label: ""
    // true while the spin box replaces the page number
    property bool spinOpen: false

    signal indexRequested(int newIndex)

    needed: shown
    restingOpacity: 0.3
    acceptedButtons: Qt.LeftButton
    height: 40
    width: contentrow.width + 20

    function requestIndex(newIndex) {
        if (newIndex !== index)
            indexRequested(newIndex)
    }

    function openSpin() {
        if (spinOpen)
            return
        pagenumberspin.value = index + 1
        spinOpen = true
        pagenumberspin.forceActiveFocus()
    }

    // Leaving spin-box mode hands the keys back to the main window.
    function closeSpin() {
        if (!spinOpen)
            return
        spinOpen = false
        GYCNotify.resetFocus()
    }

    // A new file destroys the bar with its viewer; an open spin box holds
    // the focus then, and without it no key would reach the window.
    Component.onDestruction: {
        if (spinOpen)
            GYCNotify.resetFocus()
    }

    component PageButton: Rectangle {
        id: button
        property string icon: ""
        property real iconSize: 16
        property real iconX: 0
        signal activated()

        height: controlitem.height
        radius: 4
        color: buttonmouse.pressed ? "#88000000" : (buttonmouse.containsMouse ? "#88444444" : "transparent")
        Behavior on color { ColorAnimation { duration: 200 } }

        Image {
            x: button.iconX
            anchors.verticalCenter: parent.verticalCenter
            width: button.iconSize
            height: button.iconSize
            sourceSize: Qt.size(button.iconSize, button.iconSize)
            source: button.icon
        }

        MouseArea {
            id: buttonmouse
            objectName: button.objectName + "mouse"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.activated()
        }
    }

    Row {
        id: contentrow
        x: 10
        height: controlitem.height

        PageButton {
            objectName: "firstbutton"
            width: controlitem.height / 2.5 + 4
            icon: "image://svg/:/first.svg"
            iconSize: 16
            iconX: 2
            onActivated: controlitem.requestIndex(0)
        }
        PageButton {
            objectName: "previousbutton"
            width: controlitem.height / 1.5
            icon: "image://svg/:/backwards.svg"
            iconSize: controlitem.height / 1.5
            onActivated: controlitem.requestIndex(Rules.wrapIndex(controlitem.index - 1, controlitem.count))
        }
        PageButton {
            objectName: "nextbutton"
            width: controlitem.height / 1.5
            icon: "image://svg/:/forwards.svg"
            iconSize: controlitem.height / 1.5
            onActivated: controlitem.requestIndex(Rules.wrapIndex(controlitem.index + 1, controlitem.count))
        }
        PageButton {
            objectName: "lastbutton"
            width: controlitem.height / 2.5 + 4
            icon: "image://svg/:/last.svg"
            iconSize: 16
            iconX: 2
            onActivated: controlitem.requestIndex(controlitem.count - 1)
        }

        Item { width: 10; height: 1 }
        Rectangle {
            objectName: "separator"
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: controlitem.height * 0.75
            color: "white"
        }
        Item { width: 10; height: 1 }

        Row {
            id: pagenumberrow
            objectName: "pagenumberrow"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            visible: !controlitem.spinOpen

            Text {
                id: pagelabel
                objectName: "pagelabel"
                text: controlitem.label
                color: "white"
                MouseArea {
                    objectName: "pagelabelmouse"
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controlitem.openSpin()
                }
            }
            Text {
                id: pagenumber
                objectName: "pagenumber"
                text: (controlitem.index + 1) + "/" + controlitem.count
                color: "white"
                MouseArea {
                    objectName: "pagenumbermouse"
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: controlitem.openSpin()
                }
            }
        }

        SpinBox {
            id: pagenumberspin
            objectName: "pagenumberspin"
            anchors.verticalCenter: parent.verticalCenter
            visible: controlitem.spinOpen
            width: controlitem.spinOpen ? pagelabel.width + pagenumber.width + 5 : 0
            height: controlitem.height - 10
            from: 1
            to: Math.max(1, controlitem.count)
            editable: false
            wrap: false

            // looked at before the spin box's own handling
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Escape) {
                    event.accepted = true
                    controlitem.closeSpin()
                } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    event.accepted = true
                    controlitem.requestIndex(pagenumberspin.value - 1)
                    controlitem.closeSpin()
                }
            }
        }
    }
}
