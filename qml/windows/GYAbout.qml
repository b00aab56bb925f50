import QtQuick

// The About window; its content follows.
GYSubWindow {
    id: aboutwindow
    objectName: "GYAbout"

    subWindowName: "about"
    visibleFlag: "windowAboutVisible"
    title: qsTr("About")
    width: 500
    height: 500

    GYWindowText {
        text: "Glimmora"
    }
}
