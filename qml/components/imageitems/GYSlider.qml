import QtQuick

// A horizontal slider of plain items, drawn like the desktop style's: a
// groove filled up to a square handle. It shows value between from and to
// and never writes it: a press or drag reports the value under the handle
// through moved(), and the owner decides what value becomes. It takes
// neither the keyboard focus nor the keys.
Item {
    id: slider

    property real from: 0
    property real to: 1
    property real value: 0
    readonly property bool pressed: mouse.pressed
    readonly property bool hovered: mouse.containsMouse

    // the room the handle moves in (the names and measures of a desktop
    // slider, whose handle sits on the groove from end to end)
    readonly property real leftPadding: 0
    readonly property real availableWidth: width
    // where value lies between from and to, 0 to 1
    readonly property real position: to > from ? Math.min(1, Math.max(0, (value - from) / (to - from))) : 0

    // the user pressed or dragged the handle to this value
    signal moved(real value)

    implicitWidth: 160
    implicitHeight: handle.height

    SystemPalette { id: colorPalette; colorGroup: SystemPalette.Active }

    // The value under x, when the handle's centre is there.
    function valueAt(x) {
        const room = availableWidth - handle.width
        const pos = room > 0 ? Math.min(1, Math.max(0, (x - leftPadding - handle.width / 2) / room)) : 0
        return from + pos * (to - from)
    }

    Rectangle {
        id: groove
        objectName: "groove"
        x: slider.leftPadding
        y: (slider.height - height) / 2
        width: slider.availableWidth
        height: 5
        radius: 2
        color: colorPalette.window
        border.color: Qt.darker(colorPalette.window, 1.5)

        Rectangle {
            objectName: "progress"
            width: handle.x - groove.x + handle.width / 2
            height: parent.height
            radius: 2
            color: colorPalette.highlight
            border.color: Qt.darker(colorPalette.highlight, 1.2)
        }
    }

    Rectangle {
        id: handle
        objectName: "handle"
        x: slider.leftPadding + Math.round(slider.position * (slider.availableWidth - width))
        y: (slider.height - height) / 2
        width: 13
        height: 13
        radius: 2
        color: slider.pressed ? Qt.darker(colorPalette.button, 1.1)
                              : (slider.hovered ? Qt.lighter(colorPalette.button, 1.05) : colorPalette.button)
        border.color: Qt.darker(colorPalette.button, 1.6)
    }

    MouseArea {
        id: mouse
        objectName: "slidermouse"
        anchors.fill: parent
        hoverEnabled: true
        // a drag stays with the slider, also across the area below
        preventStealing: true
        onPressed: (event) => slider.moved(slider.valueAt(event.x))
        onPositionChanged: (event) => {
            if (pressed)
                slider.moved(slider.valueAt(event.x))
        }
    }
}
