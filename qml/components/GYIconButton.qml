import QtQuick
import Glimmora 1.0
import "GYOnDemand.js" as OnDemand

// The square button the top bar is made of: a white icon on a dark square,
// a tooltip after half a second and a right-click menu that names the
// button and repeats its action. A button that is not `active` is dimmed,
// explains itself in its tooltip and emits nothing, but still takes the
// mouse, so that a click on it never reaches what lies below.
Rectangle {
    id: iconbutton
    objectName: "iconbutton"

    property string tooltip: ""
    property string source: ""
    property bool active: true
    property bool borderLeft: false
    property bool borderRight: true
    // written by the button's own mouse area only
    property bool down: false
    property bool hovered: false
    // made on the first hover and the first right click
    property QtObject tooltipItem: null
    property QtObject menuItem: null

    signal pressed()
    signal released()
    signal clicked()

    height: parent ? parent.height : 0
    width: height

    color: !active ? "#88666666"
                   : (down ? "#000000"
                           : (hovered ? "#444444" : "#222222"))
    Behavior on color { ColorAnimation { duration: 200 } }

    Image {
        id: icon
        objectName: "icon"
        anchors.centerIn: parent
        height: Math.round(parent.height / 2)
        width: height
        source: iconbutton.source
        sourceSize: Qt.size(width, height)
        mipmap: false
        smooth: false
        opacity: iconbutton.active ? 1 : 0.5
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    Rectangle {
        id: borderleft
        objectName: "borderleft"
        x: 0
        width: 1
        height: parent.height
        color: "#ffffff"
        visible: iconbutton.borderLeft
    }

    Rectangle {
        id: borderright
        objectName: "borderright"
        x: parent.width - 1
        width: 1
        height: parent.height
        color: "#ffffff"
        visible: iconbutton.borderRight
    }

    MouseArea {
        id: mousearea
        objectName: "mousearea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton | Qt.RightButton

        onEntered: iconbutton.hovered = true
        onExited: iconbutton.hovered = false
        onPressed: {
            iconbutton.down = true
            if (iconbutton.active)
                iconbutton.pressed()
        }
        onReleased: {
            iconbutton.down = false
            if (iconbutton.active)
                iconbutton.released()
        }
        // the press was taken away (by a popup or a window move): the
        // button is no longer held, and nothing was released on it
        onCanceled: iconbutton.down = false
        onClicked: (mouse) => {
            if (!iconbutton.active)
                return
            if (mouse.button === Qt.RightButton) {
                const menu = iconbutton.menu()
                if (menu !== null)
                    menu.popup(mousearea, mouse.x, mouse.y)
            } else {
                iconbutton.clicked()
            }
        }
    }

    // The tooltip and the menu are made when first needed, and with them
    // the controls module: a window holds many buttons, and most of them
    // never show either.
    onHoveredChanged: {
        if (hovered && tooltipItem === null)
            tooltipItem = make("GYIconButtonTooltip.qml")
    }

    function menu() {
        if (menuItem === null)
            menuItem = make("GYIconButtonMenu.qml")
        return menuItem
    }

    function make(file) {
        return OnDemand.make(Qt.resolvedUrl(file), iconbutton, { button: iconbutton })
    }

    Connections {
        target: GYCNotify
        function onCloseAllMenus() {
            if (iconbutton.menuItem !== null)
                iconbutton.menuItem.close()
        }
    }
}
