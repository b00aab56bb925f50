import QtQuick

// The window for typing a path or URL; its field follows. Closing it
// leaves the keys where they are.
GYSubWindow {
    id: enterpathwindow
    objectName: "GYEnterPathUrl"

    subWindowName: "enterpath"
    visibleFlag: "windowEnterPathVisible"
    resetFocusOnClose: false
    bottomStrip: false
    title: qsTr("Enter a path or URL")
    width: 250
    height: 100

    GYWindowText {
        text: qsTr("Enter a path or URL")
    }
}
