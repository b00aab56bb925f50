import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// Takes the place of a viewer when what a file is could not be read in
// time (a file system that stopped answering): the error icon, reported as
// an error, and the window goes on with the next file.
Item {
    id: unreadable
    objectName: "GYUnreadable"

    property Item imageParent: null

    width: GYCConstants.imageAvailableSize.width
    height: GYCConstants.imageAvailableSize.height

    Image {
        id: erroritem
        objectName: "erroritem"
        anchors.fill: parent
        source: Rules.errorIcon
        sourceSize: Qt.size(width, height)
        fillMode: Image.PreserveAspectFit
    }

    Component.onCompleted: {
        GYCConstants.imagePaintedSize = Qt.size(erroritem.paintedWidth, erroritem.paintedHeight)
        GYCConstants.imageStatus = Image.Error
    }
}
