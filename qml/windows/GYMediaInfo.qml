import QtQuick

// The media information window; its list follows.
GYSubWindow {
    id: mediainfowindow
    objectName: "GYMediaInfo"

    subWindowName: "mediainfo"
    visibleFlag: "windowMediaInfoVisible"
    //: window title
    title: qsTr("Media Info")
    width: 400
    height: 300

    GYWindowText {
        text: qsTr("Media Info")
    }
}
