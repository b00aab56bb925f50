import QtQuick
import Glimmora 1.0

// Placeholder top bar until the real one lands: a dark strip of the bar's
// height along the top of the window.
Rectangle {
    id: toprowbar
    objectName: "toprowbar"

    width: GYCConstants.mainwindowWidth
    height: 40
    color: "#88000000"
}
