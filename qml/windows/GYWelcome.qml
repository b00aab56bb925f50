import QtQuick
import QtQuick.Window
import Glimmora 1.0

// Greets the user at the very first start. The main window creates it and
// calls show(); it hides again on Esc, Enter or Return and is kept for
// reuse.
Window {
    id: welcome
    objectName: "welcome"

    title: qsTr("Welcome to Glimmora")
    width: 500
    height: 350
    visible: false
    modality: Qt.ApplicationModal
    color: "#dd202020"

    onVisibleChanged: GYCConstants.windowWelcomeVisible = visible
    onClosing: GYCNotify.resetFocus()

    function show() {
        keycatcher.forceActiveFocus()
        welcome.visible = true
        // the first showing of a window made hidden does not always
        // announce itself
        GYCConstants.windowWelcomeVisible = true
    }

    Item {
        id: keycatcher
        objectName: "keycatcher"
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
                welcome.close()
                event.accepted = true
            }
        }
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - 40
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: "white"
        font.pointSize: 14
        text: qsTr("Welcome to Glimmora")
    }
}
