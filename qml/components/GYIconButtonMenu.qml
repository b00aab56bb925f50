import QtQuick
import QtQuick.Controls
import Glimmora 1.0

// The right-click menu of a top-bar button, made on its first opening: the
// button's name, greyed, and an entry that repeats its action.
Menu {
    objectName: "buttonmenu"

    // the GYIconButton it belongs to
    required property Item button

    MenuItem {
        objectName: "menutitle"
        text: button.tooltip
        font.italic: true
        enabled: false
    }
    MenuSeparator {}
    MenuItem {
        objectName: "menutrigger"
        text: qsTr("Trigger action")
        onTriggered: button.clicked()
    }

    onAboutToShow: GYCConstants.menuIsOpen = true
    onAboutToHide: GYCConstants.menuIsOpen = false
}
