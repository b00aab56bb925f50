import QtQuick
import Glimmora 1.0
import "GYTxtSearch.js" as Search

// The text viewer's search box (Ctrl+F): the text typed is looked for from
// the cursor on, a second after the last key or at once with Enter (with
// Shift held: backwards); the match is selected and brought into view. In a
// large file the worker thread of the file searches the whole of it, and
// "Searching…" shows above the box meanwhile. Escape closes it (or the
// settings panel first, when that is open).
Rectangle {
    id: box

    // the text searched, its view and the item the view scrolls, the way
    // through a large file, and the settings panel
    required property TextEdit text
    required property Flickable view
    required property Item content
    required property Item largeView
    required property Item settings

    // the view moves to a match
    readonly property bool scrolling: animContY.running
    // the box is open and its input takes the keys
    readonly property bool takesKeys: shown && searchinput.enabled
    function takeKeys() {
        searchinput.forceActiveFocus()
    }

    SystemPalette { id: colorPalette; colorGroup: SystemPalette.Active }

    // the last search found nothing
    property bool notFound: false
    // the box is wanted open
    property bool shown: false

    height: 35
    width: visible ? 150 : 0
    opacity: shown ? 1 : 0
    visible: opacity > 0
    color: notFound ? "#ff4444" : colorPalette.window
    border.width: 1
    border.color: colorPalette.highlight
    radius: 2
    Behavior on width { NumberAnimation { duration: 200 } }
    Behavior on opacity { NumberAnimation { duration: 200 } }
    Behavior on color { ColorAnimation { duration: 200 } }

    function show() {
        GYCConstants.menuIsOpen = true
        searchinput.text = box.text.selectedText
        shown = true
        if (searchinput.enabled) {
            searchinput.forceActiveFocus()
            searchinput.selectAll()
        }
    }

    function hide() {
        findTimer.stop()
        box.largeView.file.cancelSearch()
        GYCConstants.menuIsOpen = false
        shown = false
        GYCNotify.resetFocus()
    }

    // Finds the input's text in the text, selects it and brings it into view.
    function search() {
        const term = searchinput.text
        if (term === "") {
            notFound = false
            box.text.deselect()
            return
        }
        if (box.largeView.active) {
            // the whole file, on a worker thread: found() answers
            box.largeView.find(term, findTimer.reverse, GYCSettings.textSearchCaseSensitive)
            return
        }
        const index = Search.find(box.text.text, term, box.text.cursorPosition,
                                  findTimer.reverse, GYCSettings.textSearchCaseSensitive)
        if (index < 0) {
            showNotFound()
            return
        }
        box.text.select(index, index + term.length)
        scrollTo(index)
    }

    function showNotFound() {
        notFound = true
        box.text.deselect()
    }

    // Brings the match at index of the text into view.
    function scrollTo(index) {
        notFound = false
        const rect = box.text.positionToRectangle(index)
        animContX.stop()
        animContY.stop()
        animContX.from = box.view.contentX
        animContX.to = Math.max(0, Math.min(box.text.width - box.view.width, rect.x - 0.8 * box.view.width))
        animContY.from = box.view.contentY
        animContY.to = Math.max(0, Math.min(box.content.height - box.view.height, rect.y - 0.8 * box.view.height))
        animContX.start()
        animContY.start()
    }

    Connections {
        target: box.largeView
        function onFound(offset, length) {
            if (offset < 0)
                box.showNotFound()
            else
                box.largeView.showMatch(offset, length, 0.8 * box.view.height, box.scrollTo)
        }
    }

    // a search through a large file takes its time
    Rectangle {
        objectName: "searchingnotice"
        x: 0
        y: -height - 4
        width: searchingtxt.implicitWidth + 10
        height: searchingtxt.implicitHeight + 6
        radius: 2
        color: colorPalette.window
        visible: box.largeView.file.searching && box.shown
        Text {
            id: searchingtxt
            x: 5
            anchors.verticalCenter: parent.verticalCenter
            color: colorPalette.text
            font.italic: true
            text: qsTr("Searching…")
        }
    }

    TextInput {
        id: searchinput
        objectName: "searchinput"
        x: 5
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 10
        clip: true
        font.pointSize: 12
        color: box.notFound ? "#440000" : colorPalette.text
        Behavior on color { ColorAnimation { duration: 200 } }
        enabled: box.visible
        // the input has been usable since the viewer was made
        property bool wasEnabled: false

        onTextEdited: {
            if (text === "")
                box.notFound = false
            findTimer.restart()
        }
        onAccepted: {
            findTimer.stop()
            box.search()
        }
        onEnabledChanged: {
            if (!enabled) {
                if (wasEnabled)
                    GYCNotify.resetFocus()
            } else {
                wasEnabled = true
                if (box.shown)
                    forceActiveFocus()
                selectAll()
            }
        }

        Keys.onPressed: (event) => {
            if (event.modifiers === Qt.ControlModifier) {
                if (event.key === Qt.Key_F)
                    selectAll()
                else
                    GYCNotify.mainwindowKeyPress(event.modifiers, event.key)
            } else if (event.key === Qt.Key_Escape) {
                if (box.settings.visible)
                    box.settings.hide()
                else
                    box.hide()
                event.accepted = true
            } else if (event.modifiers & Qt.ShiftModifier) {
                findTimer.reverse = true
            }
        }
        Keys.onReleased: (event) => {
            if (!(event.modifiers & Qt.ShiftModifier))
                findTimer.reverse = false
        }
    }

    Timer {
        id: findTimer
        objectName: "findTimer"
        property bool reverse: false
        interval: 1000
        repeat: false
        onTriggered: box.search()
    }

    NumberAnimation {
        id: animContX
        target: box.view
        property: "contentX"
        easing.type: Easing.OutCubic
        duration: 200
    }
    NumberAnimation {
        id: animContY
        target: box.view
        property: "contentY"
        easing.type: Easing.OutCubic
        duration: 200
    }

    // a box that is closed already stays as it is
    Connections {
        target: GYCNotify
        function onCloseAllMenus() {
            if (box.shown)
                box.hide()
        }
    }
}
