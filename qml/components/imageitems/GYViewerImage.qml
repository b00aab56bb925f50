import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// The inner image of a viewer item: turned by the view's rotation, as large
// as the image area, decoded at the size of the window-fit rule or of the
// settled-size rule, and reporting its status and painted size to the
// shared state. A file that fails shows the error icon instead.
Image {
    id: inner

    // window-fit rule (still images, archive members) or settled-size rule
    property bool windowFit: true
    // stop loading asynchronously once the first image is ready
    property bool asyncOffAtReady: false
    // always load asynchronously, whatever setImageAsync says
    property bool alwaysAsync: false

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
    asynchronous: alwaysAsync || !GYCScriptsImages.isDecodedAhead(source, sourceSize)
    // a file changed on disk must show its new pixels when loaded again
    cache: false
    fillMode: Image.PreserveAspectFit
    smooth: false
    mipmap: false

    // Told before the picture is asked for: a page or member still being
    // decoded for this image is given up when another one is wanted.
    onSourceChanged: {
        if (String(source) !== "")
            GYCScriptsImages.showingNow(String(source))
    }

    onStatusChanged: {
        GYCConstants.imageStatus = status
        if (status === Image.Error)
            source = Rules.errorIcon
        else if (status === Image.Ready && asyncOffAtReady)
            asynchronous = false
    }

    // the painted size, as long as this image lives
    Binding {
        target: GYCConstants
        property: "imagePaintedSize"
        value: Qt.size(inner.paintedWidth, inner.paintedHeight)
        restoreMode: Binding.RestoreNone
    }

    Connections {
        target: GYCNotify
        function onSetImageAsync(async) { inner.asynchronous = async || inner.alwaysAsync }
    }
}
