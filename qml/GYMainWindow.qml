import QtQuick
import QtQuick.Window

// The previewer's main window: dark and slightly transparent.
Window {
    id: mainwindow
    objectName: "mainwindow"

    title: "Glimmora"
    width: 800
    height: 600
    minimumWidth: 300
    minimumHeight: 200

    color: "#dd202020"

    visible: true
}
