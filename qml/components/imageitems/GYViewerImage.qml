import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// The inner image of a viewer item: turned by the view's rotation, as large
// as the image area, decoded at the size of the window-fit rule or of the
// settled-size rule, and reporting its status and painted size to the
// shared state. A file that fails shows the error icon instead.
//
// Every picture loads beside the interface, so that the window goes on
// answering while a page, a member or a new size is decoded. While the
// next picture loads, a stand-in shows the one before it, so that no empty
// frame comes between two pictures, and the viewer goes on reporting the
// picture it shows.
Image {
    id: inner

    // window-fit rule (still images, archive members) or settled-size rule
    property bool windowFit: true

    // the default window size as a request
    readonly property size defaultRequest: Rules.defaultRequest(GYCSettings.defaultWindowWidth,
                                                                GYCSettings.defaultWindowHeight)
    readonly property int defw: defaultRequest.width
    readonly property int defh: defaultRequest.height
    readonly property bool windowAdapts: Rules.windowAdapts(GYCSettings.maximizeImageSizeAndAdjustWindow,
                                                            GYCConstants.mainwindowIsMaximized,
                                                            GYCConstants.mainwindowIsFullscreen,
                                                            GYCConstants.mainwindowManuallyResized)
    readonly property size turned: Rules.turnedSize(GYCConstants.imageAvailableSize.width,
                                                    GYCConstants.imageAvailableSize.height, rotation)

    rotation: GYCConstants.imageRotation
    width: turned.width
    height: turned.height

    sourceSize: Rules.requestedSize(windowFit, windowAdapts, defaultRequest,
                                    GYCConstants.imageAvailableSizeDelay, rotation)
    // The picture decoded ahead at start-up comes at once: loaded in step,
    // it is in the window's first frame. Everything else loads beside the
    // interface (and so does, in step, a file changed in the meantime).
    asynchronous: !GYCScriptsImages.isDecodedAhead(source, sourceSize)
    // a file changed on disk must show its new pixels when loaded again
    cache: false
    fillMode: Image.PreserveAspectFit
    smooth: false
    mipmap: false

    // The picture shown last (its address and size), and whether the
    // stand-in shows it while the next one loads.
    property url shownSource: ""
    property size shownSize: Qt.size(0, 0)
    property bool replacing: false

    // Both are told before the image asks for its new picture, while it
    // still shows the old one.
    onSourceChanged: {
        standIn()
        // a page or member still being decoded for this image is given up
        if (String(source) !== "")
            GYCScriptsImages.showingNow(String(source))
    }
    onSourceSizeChanged: standIn()

    function standIn() {
        if (status !== Image.Ready || replacing)
            return
        const kept = Rules.standInFor(String(shownSource))
        if (kept === "")
            return
        standin.source = ""
        standin.sourceSize = shownSize
        standin.source = kept
        replacing = standin.status === Image.Ready
        if (!replacing)
            standin.source = ""
    }

    onStatusChanged: {
        if (status === Image.Ready) {
            shownSource = source
            shownSize = sourceSize
        }
        if (status !== Image.Loading) {
            replacing = false
            // the error icon comes next: the stand-in stays until it is there
            if (status !== Image.Error)
                standin.source = ""
        }
        // the picture in view is still the one before
        GYCConstants.imageStatus = replacing ? Image.Ready : status
        if (status === Image.Error)
            source = Rules.errorIcon
    }

    // the painted size, as long as this image lives
    Binding {
        target: GYCConstants
        property: "imagePaintedSize"
        value: inner.replacing ? Qt.size(standin.paintedWidth, standin.paintedHeight)
                               : Qt.size(inner.paintedWidth, inner.paintedHeight)
        restoreMode: Binding.RestoreNone
    }

    Image {
        id: standin
        objectName: "standin"
        anchors.fill: parent
        visible: source != ""
        // from memory: in step, so that it is in the very next frame
        asynchronous: false
        cache: false
        fillMode: Image.PreserveAspectFit
        smooth: false
        mipmap: false
    }
}
