import QtQuick
import Glimmora 1.0

// Takes the place of a web view when the web engine cannot start: it says
// why, and the program goes on with the next file.
Item {
    id: unavailable
    objectName: "GYWebUnavailable"

    property Item imageParent: null
    readonly property string problem: GYCWebViews.startProblem()

    width: GYCConstants.imageAvailableSize.width
    height: GYCConstants.imageAvailableSize.height

    Text {
        id: problemtext
        objectName: "problemtext"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, unavailable.width - 20)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: unavailable.problem
        color: "white"
        font.bold: true
        font.pointSize: 12
    }

    Component.onCompleted: {
        console.warn(problem)
        GYCConstants.imagePaintedSize = Qt.size(width, height)
        GYCConstants.imageStatus = Image.Error
    }
}
