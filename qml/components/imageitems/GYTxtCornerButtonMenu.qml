import QtQuick
import QtQuick.Controls
import Glimmora 1.0

// The right-click menu of a corner button of the text viewer, made on its
// first opening: one entry that does what the button does. It counts as an
// open menu of the program while it is shown.
Menu {
    // the GYTxtCornerButton it belongs to
    required property Item button

    objectName: button.menuName

    MenuItem {
        text: button.menuText
        onTriggered: button.menuTriggered()
    }
    onAboutToShow: GYCConstants.menuIsOpen = true
    onAboutToHide: GYCConstants.menuIsOpen = false
    onClosed: button.menuClosed()
}
