import QtQuick
import Glimmora 1.0

// The frame of a viewer item that shows one inner item: it takes the inner
// item's size and sits centred in the image area, so that the inner item,
// turned about its centre, covers the area exactly.
Item {
    id: viewer

    // the image area; floating controls are placed on it
    property Item imageParent: null
    // the inner item whose size the viewer takes
    property Item content: null

    x: (GYCConstants.imageAvailableSize.width - width) / 2
    y: (GYCConstants.imageAvailableSize.height - height) / 2
    width: content ? content.width : 0
    height: content ? content.height : 0
}
