import QtQuick

// A scroll bar of plain items for a Flickable, placed and drawn like the
// desktop style's: along the view's right or bottom edge, its handle shown
// while the bar is active (hovered, pressed, or the view moving that way)
// and fading out a moment after. position and size follow the view;
// writing position moves the view. The handle can be dragged, and a press
// beside it brings it there.
Item {
    id: bar

    property Flickable flickable: null
    property int orientation: Qt.Vertical
    readonly property bool vertical: orientation === Qt.Vertical

    // A view that holds only a part of what the bar stands for (a large
    // text) sets position (with show()) and size itself: the bar then
    // follows no flickable, and a drag or a press only tells where it is
    // wanted to be (moved).
    property bool external: false
    property real externalSize: 1
    signal moved(real position)
    function show(value) {
        following = true
        position = value
        following = false
    }

    // the part of the content in view: where it starts and how much of it
    // shows, as shares of the whole (0 to 1)
    property real position: 0
    readonly property real size: {
        if (external)
            return Math.min(1, Math.max(0, externalSize))
        if (!flickable)
            return 1
        const content = vertical ? flickable.contentHeight : flickable.contentWidth
        const view = vertical ? flickable.height : flickable.width
        return content > 0 ? Math.min(1, view / content) : 1
    }

    readonly property bool pressed: mouse.pressed
    readonly property bool hovered: mouse.containsMouse
    readonly property bool active: pressed || hovered
                                   || (flickable !== null && (vertical ? flickable.movingVertically
                                                                       : flickable.movingHorizontally))

    readonly property int padding: 2
    readonly property int thickness: 10
    // The handle keeps a length a pointer can grab however long the content
    // is; it then moves along the rest of the track, at the track's start
    // at position 0 and at its end at the content's end.
    readonly property int minimumLength: 20
    readonly property real minimumSize: Math.min(1, minimumLength / Math.max(1, handle.track))
    readonly property real visualSize: Math.min(1, Math.max(size, minimumSize))
    readonly property real visualPosition: {
        const pos = (minimumSize > size && size < 1) ? position / (1 - size) * (1 - minimumSize) : position
        return Math.max(0, Math.min(1 - visualSize, pos))
    }

    // The room left free along the view's edge before the bar's start
    // (top, left) and after its end (bottom, right), where something that
    // lies over the edge would hide the handle.
    property real startSpace: 0
    property real endSpace: 0

    parent: flickable
    z: 1
    x: vertical ? (flickable ? flickable.width - width : 0) : startSpace
    y: vertical ? startSpace : (flickable ? flickable.height - height : 0)
    width: vertical ? thickness : (flickable ? Math.max(0, flickable.width - startSpace - endSpace) : 0)
    height: vertical ? (flickable ? Math.max(0, flickable.height - startSpace - endSpace) : 0) : thickness

    SystemPalette { id: colorPalette; colorGroup: SystemPalette.Active }

    // The view moved: the bar follows without moving it back.
    property bool following: false
    function follow() {
        if (!flickable || external)
            return
        const content = vertical ? flickable.contentHeight : flickable.contentWidth
        const offset = vertical ? flickable.contentY - flickable.originY : flickable.contentX - flickable.originX
        following = true
        position = content > 0 ? offset / content : 0
        following = false
    }
    onPositionChanged: {
        if (following || !flickable)
            return
        if (external) {
            moved(position)
            return
        }
        if (vertical)
            flickable.contentY = flickable.originY + position * flickable.contentHeight
        else
            flickable.contentX = flickable.originX + position * flickable.contentWidth
    }
    onFlickableChanged: follow()

    Connections {
        target: bar.flickable
        function onContentYChanged() { if (bar.vertical) bar.follow() }
        function onContentHeightChanged() { if (bar.vertical) bar.follow() }
        function onOriginYChanged() { if (bar.vertical) bar.follow() }
        function onContentXChanged() { if (!bar.vertical) bar.follow() }
        function onContentWidthChanged() { if (!bar.vertical) bar.follow() }
        function onOriginXChanged() { if (!bar.vertical) bar.follow() }
    }

    Rectangle {
        id: handle
        objectName: "handle"
        readonly property real track: (bar.vertical ? bar.height : bar.width) - 2 * bar.padding
        x: bar.padding + (bar.vertical ? 0 : bar.visualPosition * track)
        y: bar.padding + (bar.vertical ? bar.visualPosition * track : 0)
        width: bar.vertical ? bar.width - 2 * bar.padding : bar.visualSize * track
        height: bar.vertical ? bar.visualSize * track : bar.height - 2 * bar.padding
        radius: (bar.vertical ? width : height) / 2
        color: bar.pressed ? colorPalette.dark : colorPalette.mid
        opacity: 0

        states: State {
            name: "active"
            when: bar.active && bar.size < 1
            PropertyChanges { target: handle; opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: handle; property: "opacity"; duration: 200; to: 0 }
            }
        }
    }

    // Drags keep the point of the handle that was pressed under the
    // pointer; a press beside the handle centres it there first.
    MouseArea {
        id: mouse
        objectName: "scrollmouse"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        property real grip: 0

        function along(event) {
            const p = (bar.vertical ? event.y : event.x) - bar.padding
            return handle.track > 0 ? p / handle.track : 0
        }
        function moveTo(event) {
            const visual = Math.max(0, Math.min(1 - bar.visualSize, along(event) - grip))
            // back from the drawn handle to the share of the content
            bar.position = bar.visualSize < 1 ? visual * (1 - bar.size) / (1 - bar.visualSize) : 0
        }
        onPressed: (event) => {
            const at = along(event)
            const onHandle = at >= bar.visualPosition && at <= bar.visualPosition + bar.visualSize
            grip = onHandle ? at - bar.visualPosition : bar.visualSize / 2
            if (!onHandle)
                moveTo(event)
        }
        onPositionChanged: (event) => {
            if (pressed)
                moveTo(event)
        }
    }
}
