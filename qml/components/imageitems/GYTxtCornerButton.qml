import QtQuick
import Glimmora 1.0
import "../GYOnDemand.js" as OnDemand

// A small icon button in a corner of the text viewer: a left click acts, a
// right click opens a menu with one entry. The menu counts as an open menu
// of the program while it is shown. The tooltip and the menu are made
// when first needed, and with them the controls module.
Rectangle {
    id: button

    // the icon, as a resource path (":/settings.svg")
    property string icon: ""
    property string tooltip: ""
    // false keeps the tooltip away (it would lie over what the button opened)
    property bool tooltipShown: true
    property string menuText: ""
    // object names of the mouse area and the menu, for tests
    property string mouseName: ""
    property string menuName: ""

    readonly property bool hovered: mouse.containsMouse
    // made on the first hover and the first right click
    property QtObject tooltipItem: null
    property QtObject menuItem: null

    signal leftClicked()
    signal menuTriggered()
    // the menu closed (and may have left the focus with the window)
    signal menuClosed()

    width: 35
    height: 35
    radius: 4
    color: mouse.pressed ? "#21262b" : (mouse.containsMouse ? "#61666b" : "#31363b")
    Behavior on color { ColorAnimation { duration: 200 } }
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Image {
        anchors.fill: parent
        anchors.margins: 6
        sourceSize: Qt.size(width, height)
        source: button.icon === "" ? "" : "image://svg/" + button.icon
    }

    MouseArea {
        id: mouse
        objectName: button.mouseName
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor

        onClicked: (event) => {
            if (event.button === Qt.RightButton) {
                const menu = button.menu()
                if (menu !== null)
                    menu.popup()
            } else {
                button.leftClicked()
            }
        }
    }

    onHoveredChanged: {
        if (hovered && tooltipItem === null && tooltip !== "")
            tooltipItem = make("GYTxtCornerButtonTooltip.qml")
    }

    function menu() {
        if (menuItem === null)
            menuItem = make("GYTxtCornerButtonMenu.qml")
        return menuItem
    }

    function make(file) {
        return OnDemand.make(Qt.resolvedUrl(file), button, { button: button })
    }

    Connections {
        target: GYCNotify
        function onCloseAllMenus() {
            if (button.menuItem !== null)
                button.menuItem.close()
        }
    }
}
