import QtQuick
import Glimmora 1.0

// Greets the user at the very first start. The main window creates it and
// calls show(); it hides again on Esc, Enter or Return and is kept for
// reuse.
GYSubWindow {
    id: welcome
    objectName: "welcome"

    visibleFlag: "windowWelcomeVisible"
    title: qsTr("Welcome to Glimmora")
    width: 500
    height: 350
    buttonText: qsTr("Get started")

    GYWindowText {
        text: qsTr("Welcome to Glimmora")
    }
}
