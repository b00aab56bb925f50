import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// A translucent control bar at the bottom of the image area. Its viewer
// places it on the image area (imageParent), sizes it to its content and
// puts its controls inside; clicks on the bar never reach the image area.
Rectangle {
    id: bar

    // the image area the bar floats on
    property Item imageParent: null
    // opacity while the mouse is elsewhere
    property real restingOpacity: 0.4
    // a bar that is not needed fades out and takes no input
    property bool needed: true
    readonly property bool hovered: hover.hovered
    // the buttons whose clicks the bar keeps from the image area
    property alias acceptedButtons: barmouse.acceptedButtons

    parent: imageParent
    x: imageParent ? Rules.barX(imageParent.width, width) : 0
    y: imageParent ? Rules.barY(imageParent.height, height) : 0
    radius: 5
    color: "#88000000"

    opacity: !needed ? 0 : (hovered ? 1 : restingOpacity)
    visible: opacity > 0
    enabled: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

    // over the bar or any of its controls
    HoverHandler { id: hover }

    // behind the controls: eats the clicks that miss them
    MouseArea {
        id: barmouse
        objectName: "barmouse"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
    }
}
