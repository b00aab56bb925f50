import QtQuick
import QtQuick.Controls
import Glimmora 1.0

// The tooltip of a top-bar button, made on the button's first hover. It
// shows half a second after the pointer came and stays while it stays; a
// dimmed button explains why it does nothing.
ToolTip {
    objectName: "tooltipitem"

    // the GYIconButton it belongs to
    required property Item button

    delay: 500
    timeout: -1
    text: button.active ? button.tooltip
                        : (GYCConstants.currentSource === "" ? qsTr("No file loaded")
                                                             : qsTr("Action not supported for this file type"))
    visible: text !== "" && button.hovered
}
