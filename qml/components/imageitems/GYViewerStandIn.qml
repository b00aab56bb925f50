import QtQuick
import Glimmora 1.0

// Takes the place of a viewer whose kind is not shown yet. Like a viewer
// whose content has arrived, it reports Ready once the image area has set
// up the new file, with the whole area as its painted size, so that the
// window treats it as it will treat the finished viewer.
Item {
    id: viewer

    property Item imageParent: null

    Timer {
        id: readytimer
        objectName: "readytimer"
        interval: 0
        running: true
        repeat: false
        onTriggered: {
            GYCConstants.imagePaintedSize = GYCConstants.imageAvailableSize
            GYCConstants.imageStatus = Image.Ready
        }
    }
}
