import QtQuick
import QtQuick.Controls
import "GYEPUBRules.js" as Book

// The two overlays of the e-book reader: how far the chapter is scrolled,
// at the bottom right, and the chapter and zoom bar, centred at the
// bottom. Both stay faint while reading and show up under the pointer and
// for a moment after the position changed. The layer itself takes no
// input, so the chapter underneath gets every click that misses them.
Item {
    id: bars

    // the reader (its state and operations) and its web view
    property Item reader: null
    property Item webView: null

    Rectangle {
        id: progressCont
        objectName: "progressCont"

        // true until 2000 ms after the chapter last scrolled
        property bool textHasChanged: false

        x: parent.width - width - 15
        y: parent.height - height
        width: progressTxt.width + 10
        height: progressTxt.height + 10
        radius: 3
        color: "#88000000"
        visible: bars.webView !== null && bars.webView.contentsSize.height > bars.webView.height
        opacity: (progressInfo.containsMouse || textHasChanged) ? 0.8 : 0.3
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

        Text {
            id: progressTxt
            objectName: "progressTxt"
            x: 5
            y: 5
            color: "white"
            text: bars.webView ? Book.progressText(bars.webView.scrollPosition.y, bars.webView.contentsSize.height,
                                                    bars.webView.height) : ""
        }

        MouseArea {
            id: progressInfo
            objectName: "progressInfo"
            anchors.fill: parent
            hoverEnabled: true
            ToolTip.visible: containsMouse
            ToolTip.delay: 500
            ToolTip.text: qsTr("Progress in current chapter")
        }

        Timer {
            id: changedTimer
            objectName: "changedTimer"
            interval: 2000
            repeat: false
            onTriggered: progressCont.textHasChanged = false
        }

        Connections {
            target: bars.webView
            function onScrollPositionChanged() {
                progressCont.textHasChanged = true
                changedTimer.restart()
                bars.reader.restartStore()
            }
        }
    }

    Rectangle {
        id: navcont
        objectName: "navcont"

        // true until 1000 ms after the chapter last changed
        property bool docChanged: false
        readonly property bool hovered: nextmouse.containsMouse || backmouse.containsMouse || plusmouse.containsMouse
                                        || minusmouse.containsMouse || currentMouse.containsMouse
                                        || bgmouse.containsMouse

        x: (parent.width - width) / 2
        y: parent.height - 30 - 10
        width: navrow.width + 10
        height: 30
        radius: 5
        color: "#000000"
        opacity: (hovered || docChanged) ? 0.8 : 0.1
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

        MouseArea {
            id: bgmouse
            objectName: "bgmouse"
            anchors.fill: parent
            hoverEnabled: true
        }

        Row {
            id: navrow
            objectName: "navrow"
            x: 5
            height: 30
            spacing: 5

            GYEPUBBarButton {
                id: backbutton
                objectName: "backbutton"
                mouseName: "backmouse"
                y: (30 - height) / 2
                icon: "image://svg/:/backwards.svg"
                tooltip: qsTr("Go to previous section/chapter")
                onClicked: bars.reader.goToPreviousChapter()
            }

            GYEPUBBarButton {
                id: nextbutton
                objectName: "nextbutton"
                mouseName: "nextmouse"
                y: (30 - height) / 2
                icon: "image://svg/:/forwards.svg"
                tooltip: qsTr("Go to next section/chapter")
                onClicked: bars.reader.goToNextChapter()
            }

            Text {
                id: counter
                objectName: "counter"
                y: (30 - height) / 2
                color: "white"
                font.bold: true
                text: bars.reader ? Book.counterText(bars.reader.currentDocument, bars.reader.documentCount,
                                                     bars.reader.hasCover) : ""

                MouseArea {
                    id: currentMouse
                    objectName: "currentMouse"
                    anchors.fill: parent
                    hoverEnabled: true
                    ToolTip.visible: containsMouse
                    ToolTip.delay: 500
                    ToolTip.text: qsTr("Current section/chapter")
                }
            }

            GYEPUBBarButton {
                id: plusbutton
                objectName: "plusbutton"
                mouseName: "plusmouse"
                y: (30 - height) / 2
                icon: "image://svg/:/font-plus.svg"
                iconMargin: 3
                smoothIcon: false
                tooltip: qsTr("Zoom in")
                onClicked: bars.reader.zoomIn()
            }

            GYEPUBBarButton {
                id: minusbutton
                objectName: "minusbutton"
                mouseName: "minusmouse"
                y: (30 - height) / 2
                icon: "image://svg/:/font-minus.svg"
                iconMargin: 5
                smoothIcon: false
                tooltip: qsTr("Zoom out")
                onClicked: bars.reader.zoomOut()
            }
        }

        // the hover areas of the buttons, by the names they are known by
        readonly property MouseArea backmouse: backbutton.mouse
        readonly property MouseArea nextmouse: nextbutton.mouse
        readonly property MouseArea plusmouse: plusbutton.mouse
        readonly property MouseArea minusmouse: minusbutton.mouse

        Timer {
            id: resetDocChanged
            objectName: "resetDocChanged"
            interval: 1000
            repeat: false
            onTriggered: navcont.docChanged = false
        }

        Connections {
            target: bars.reader
            function onCurrentDocumentChanged() {
                navcont.docChanged = true
                resetDocChanged.restart()
            }
        }
    }
}
