import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// The frame of a viewer item that shows one inner item: it takes the inner
// item's size and sits centred in the image area, so that the inner item,
// turned about its centre, covers the area exactly.
Item {
    id: viewer

    // the image area; floating controls are placed on it
    property Item imageParent: null
    // the inner item whose size the viewer takes
    property Item content: null
    // the item whose own size (its implicit size) the window fits to
    property Item sized: content

    // The own size of content that is decoded for the settled size of the
    // image area (an inner image under the settled-size rule, a drawing or
    // a page), as the decoder reported it with its picture. Empty for other
    // content, and until the picture is there.
    readonly property size ownSize: {
        if (sized === null || sized.windowFit !== false || !(sized.implicitWidth > 0) || !(sized.implicitHeight > 0))
            return Qt.size(0, 0)
        const own = GYCScriptsImages.getFullSize(String(sized.source))
        return (own.width > 0 && own.height > 0) ? own : Qt.size(0, 0)
    }

    // What the window fits to: the content as a window of the default size
    // paints it. What the image area paints now follows the window the
    // content was loaded into, and a fit to that would carry the size of
    // the window before over to this one. Content decoded for the settled
    // size counts by its own size, scaled as its decoder scales it: the
    // picture at hand has its sides rounded for the window it was decoded
    // for, so a fit to it could move the window by a pixel, which decodes
    // it again, for a fit that moves the window back, and so on. Empty
    // while the content has no size of its own yet.
    readonly property size fitSize: {
        if (sized === null)
            return Qt.size(0, 0)
        const area = Rules.defaultArea(GYCSettings.defaultWindowWidth, GYCSettings.defaultWindowHeight,
                                       GYCSettings.topBarAutoHide)
        const turned = Rules.turnedSize(area.width, area.height, sized.rotation)
        if (ownSize.width > 0 && ownSize.height > 0)
            return Rules.scaledSize(ownSize.width, ownSize.height, turned.width, turned.height)
        return Rules.paintedSize(sized.implicitWidth, sized.implicitHeight, turned.width, turned.height)
    }

    x: (GYCConstants.imageAvailableSize.width - width) / 2
    y: (GYCConstants.imageAvailableSize.height - height) / 2
    width: content ? content.width : 0
    height: content ? content.height : 0
}
