import QtQuick
import QtQuick.Controls

// One icon button of the e-book reader's chapter bar. Only the icon takes
// the pointer: a margin around a smaller icon is part of the bar behind.
Rectangle {
    id: button

    property string icon: ""
    property string tooltip: ""
    // gap between the button's edge and its icon
    property int iconMargin: 0
    property bool smoothIcon: true
    // the object name of the hover area, for finding it
    property alias mouseName: mousearea.objectName
    readonly property alias mouse: mousearea

    signal clicked()

    width: 24
    height: 24
    radius: 5
    color: (mousearea.pressed && mousearea.containsMouse) ? "#88000000"
                                                           : (mousearea.containsMouse ? "#88444444" : "transparent")
    Behavior on color { ColorAnimation { duration: 200 } }

    Image {
        id: iconimage
        objectName: button.objectName + "icon"
        x: button.iconMargin
        y: button.iconMargin
        width: button.width - 2 * button.iconMargin
        height: button.height - 2 * button.iconMargin
        sourceSize: Qt.size(width, height)
        smooth: button.smoothIcon
        source: button.icon

        MouseArea {
            id: mousearea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            ToolTip.visible: containsMouse
            ToolTip.delay: 500
            ToolTip.text: button.tooltip
            onClicked: button.clicked()
        }
    }
}
