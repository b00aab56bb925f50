import QtQuick
import QtQuick.Controls

// The tooltip of a corner button of the text viewer, made on the button's
// first hover; it shows at once while the pointer is on the button.
ToolTip {
    objectName: "cornertooltip"

    // the GYTxtCornerButton it belongs to
    required property Item button

    text: button.tooltip
    visible: button.hovered && button.tooltipShown && text !== ""
}
