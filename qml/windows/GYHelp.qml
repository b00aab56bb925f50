import QtQuick

// The Help window; its content follows.
GYSubWindow {
    id: helpwindow
    objectName: "GYHelp"

    subWindowName: "help"
    visibleFlag: "windowHelpVisible"
    title: qsTr("Help")
    width: 500
    height: 500

    GYWindowText {
        text: qsTr("Help")
    }
}
