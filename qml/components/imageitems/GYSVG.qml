import QtQuick
import Glimmora 1.0

// An SVG drawing, rendered by the decoder for the settled size of the image
// area (turned with the view), so that it is drawn sharp at the size it is
// shown. A new settled size or a turn renders it again, always beside the
// interface: a drawing may keep the decoder process busy up to its time
// limit, and the window must go on answering (and quitting) meanwhile. It
// takes no keys and no mouse input of its own.
GYViewerItem {
    id: svg_top
    objectName: "GYSVG"

    content: imageitem

    GYViewerImage {
        id: imageitem
        objectName: "imageitem"
        // always the settled size, whatever the window does
        windowFit: false
        // every render is made for one size; none is kept for later
        cache: false
        source: GYCConstants.currentSource === ""
                ? "" : "image://full/" + GYCScriptsFilesPaths.toPercentEncoding(GYCConstants.currentSource)
    }
}
