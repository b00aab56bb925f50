import QtQuick
import QtQuick.Window
import Glimmora 1.0

// What every secondary window shares: a top-level, application-modal
// window, hidden when made and only hidden when closed, that mirrors
// whether it is shown in its flag of GYCConstants, takes the keys with an
// invisible key catcher and closes on Esc, Return or Enter. A window with
// a sub-window name shows itself when it has been made and again on every
// later request of that name.
Window {
    id: subwindow

    // the name it is requested by through GYCNotify.showSubWindow ("" for
    // a window the main window shows itself)
    property string subWindowName: ""
    // the property of GYCConstants that is true while it is shown
    property string visibleFlag: ""
    // closing gives the keys back to the main window
    property bool resetFocusOnClose: true

    // after it was shown, with the keys on the key catcher
    signal opened()

    visible: false
    modality: Qt.ApplicationModal
    color: "#dd202020"

    onVisibilityChanged: updateFlag(visibility !== Window.Hidden)
    onClosing: {
        if (resetFocusOnClose)
            GYCNotify.resetFocus()
    }

    function updateFlag(shown) {
        if (visibleFlag !== "")
            GYCConstants[visibleFlag] = shown
    }

    function show() {
        catchKeyPress.forceActiveFocus()
        subwindow.visible = true
        subwindow.raise()
        subwindow.requestActivate()
        // the first showing of a window made hidden does not always
        // announce itself
        updateFlag(true)
        subwindow.opened()
    }

    Item {
        id: catchKeyPress
        objectName: "catchKeyPress"
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
                subwindow.close()
                event.accepted = true
            }
        }
    }

    Connections {
        target: GYCNotify
        enabled: subwindow.subWindowName !== ""
        function onShowSubWindow(wdw) {
            if (wdw === subwindow.subWindowName)
                subwindow.show()
        }
    }

    // The request that made it has been sent before this window could
    // listen: it shows itself.
    Component.onCompleted: {
        if (subWindowName !== "")
            show()
    }
}
