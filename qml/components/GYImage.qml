import QtQuick
import Glimmora 1.0

// The image area below the top bar. It owns the one viewer item that shows
// the current file, chooses that viewer by the kind of the file, publishes
// the room the viewers have, keeps the rotation and asks the window to fit
// itself to the content once a viewer is ready.
Item {
    id: image
    objectName: "image"

    // an auto-hiding top bar takes no room
    readonly property bool topBarAutoHide: GYCSettings.topBarAutoHide

    x: 5
    y: topBarAutoHide ? 5 : 45
    width: GYCConstants.mainwindowWidth - 10
    height: GYCConstants.mainwindowHeight - (topBarAutoHide ? 10 : 50)
    clip: true

    // the sum of all rotation requests since the last load, not reduced;
    // kept in the shared state, where the viewers read it
    readonly property int setRotation: GYCConstants.imageRotation

    // The kind tests in the order they are asked; the first that holds
    // decides. Anything else is shown as a still image.
    readonly property var kinds: [
        { code: "url", test: path => GYCScriptsImages.isURL(path), viewer: "imageitems/GYURL.qml" },
        { code: "doc", test: path => GYCScriptsImages.isPDFDocument(path), viewer: "imageitems/GYDocument.qml" },
        { code: "bok", test: path => GYCScriptsImages.isEpub(path), viewer: "imageitems/GYEPUB.qml" },
        { code: "arc", test: path => GYCScriptsImages.isArchive(path), viewer: "imageitems/GYArchive.qml" },
        { code: "mpv", test: path => GYCScriptsImages.isMpvVideo(path), viewer: "imageitems/GYVideoMpv.qml" },
        { code: "vid", test: path => GYCScriptsImages.isQtVideo(path), viewer: "imageitems/GYVideoQt.qml" },
        { code: "ani", test: path => GYCScriptsImages.isItAnimated(path), viewer: "imageitems/GYImageAnimated.qml" },
        { code: "sph", test: path => GYCScriptsImages.isPhotoSphere(path), viewer: "imageitems/GYPhotoSphere.qml" },
        { code: "svg", test: path => GYCScriptsImages.isSVG(path), viewer: "imageitems/GYSVG.qml" },
        { code: "txt", test: path => GYCScriptsImages.isTextDocument(path), viewer: "imageitems/GYTxt.qml" },
        { code: "aud", test: path => GYCScriptsImages.isAudio(path) !== 0, viewer: "imageitems/GYAudio.qml" }
    ]
    readonly property string fallbackViewer: "imageitems/GYImageNormal.qml"

    // the area's own children, all of them: everything else on the area
    // belongs to a viewer (listed by hand, since the area may load its
    // first file before its own completion handler has run)
    readonly property var ownChildren: [imagemouse, imageloader, imagedrop]

    Component.onCompleted: {
        GYCConstants.imageAvailableSize = Qt.size(Math.floor(width), Math.floor(height))
        GYCConstants.imageAvailableSizeDelay = Qt.size(Math.floor(width), Math.floor(height))
    }

    onWidthChanged: {
        GYCConstants.imageAvailableSize = Qt.size(Math.floor(width), GYCConstants.imageAvailableSize.height)
        sizeChanged()
    }
    onHeightChanged: {
        GYCConstants.imageAvailableSize = Qt.size(GYCConstants.imageAvailableSize.width, Math.floor(height))
        sizeChanged()
    }
    // The first size the area has counts as settled at once: there is
    // nothing drawn yet that it would draw again.
    function sizeChanged() {
        if (!hasArea(GYCConstants.imageAvailableSizeDelay) && hasArea(GYCConstants.imageAvailableSize))
            GYCConstants.imageAvailableSizeDelay = GYCConstants.imageAvailableSize
        else
            settletimer.restart()
    }
    function hasArea(size) {
        return size.width >= 1 && size.height >= 1
    }

    // Viewers decode again only once the size has settled (beside the
    // interface, as every decode).
    Timer {
        id: settletimer
        objectName: "settletimer"
        interval: 500
        repeat: false
        onTriggered: GYCConstants.imageAvailableSizeDelay = GYCConstants.imageAvailableSize
    }

    // Below the viewer, so that a viewer's own controls take their clicks.
    // It reaches 5 pixels beyond the area, but the clipping limits its input
    // to the area itself.
    MouseArea {
        id: imagemouse
        objectName: "imagemouse"
        x: -5
        y: -5
        width: image.width + 10
        height: image.height + 10
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        hoverEnabled: true
        enabled: !GYCConstants.menuIsOpen
        cursorShape: GYCConstants.currentSource === "" ? Qt.PointingHandCursor : Qt.ArrowCursor

        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                GYCNotify.showMainContextMenu()
            else if (GYCConstants.currentSource === "")
                GYCNotify.requestNewFile()
        }
        onPositionChanged: (mouse) => {
            GYCConstants.toprowForceVisible = mouse.y < 30
        }
        onDoubleClicked: (mouse) => {
            if (mouse.button === Qt.RightButton)
                return
            if (GYCConstants.mainwindowIsFullscreen)
                GYCNotify.mainwindowShowNormal()
            else
                GYCNotify.mainwindowShowFullscreen()
        }
    }

    // Holds the viewer item; created synchronously, so the viewer is
    // complete when loadImage returns.
    Loader {
        id: imageloader
        objectName: "imageloader"
        active: false
        asynchronous: false

        // A viewer whose picture is there at once (decoded ahead at
        // start-up, a document's start page loaded in step) is Ready before
        // the loader holds it: its one Ready is answered here.
        onLoaded: image.requestFit()
    }

    DropArea {
        id: imagedrop
        objectName: "imagedrop"
        anchors.fill: parent
        z: 999
        onDropped: (drop) => {
            const src = GYCScriptsFilesPaths.cleanPath(image.droppedSource(drop))
            // (whether it is supported may take its content; one that
            // could not be read in time shows as such)
            droplook.whenSupported(src, (supported) => {
                if (supported)
                    image.loadImage(src)
                else
                    GYCNotify.trayiconShowNotification(qsTr("Content not supported"),
                                                       qsTr("The dropped file/content is currently not supported by Glimmora"))
            })
        }

        GYLookAt {
            id: droplook
        }
    }

    Connections {
        target: GYCNotify
        function onLoadNewFile(path) { image.loadImage(path) }
        function onAddRotation(rot) { GYCConstants.imageRotation += rot }
    }

    // Once a viewer is ready the window fits itself to the content plus the
    // frame of 5 pixels on each side; audio has nothing to fit to. Content
    // with a size of its own counts as a window of the default size paints
    // it, whatever window it was loaded into; the rest as it is painted.
    Connections {
        target: GYCConstants
        function onImageStatusChanged() {
            image.refusedPictureAsText()
            if (imageloader.item !== null)
                image.requestFit()
        }
    }

    // A still picture whose loaders refuse the file, when its content is
    // text (a text under an ending a picture format claims, as a medical
    // picture's ".dic"), is shown as text. Decided at once; the viewer is
    // replaced once the one that failed has finished its handler.
    function refusedPictureAsText() {
        if (GYCConstants.imageStatus !== Image.Error || GYCConstants.currentType !== "img"
                || !GYCScriptsImages.isTextContent(GYCConstants.currentSource))
            return
        GYCConstants.currentType = "txt"
        console.debug("refused picture holds text:", GYCConstants.currentSource)
        Qt.callLater(image.showAsText, GYCConstants.currentSource)
    }
    function showAsText(path) {
        if (GYCConstants.currentSource !== path || GYCConstants.currentType !== "txt")
            return
        hideViewerControls()
        GYCPlayerTeardown.takeDownPlayersOf(imageloader.item)
        imageloader.active = false
        imageloader.source = ""
        GYCConstants.imageStatus = Image.Loading
        makeViewer(kinds.find(kind => kind.code === "txt").viewer)
    }

    function requestFit() {
        if (GYCConstants.imageStatus !== Image.Ready || GYCConstants.currentType === "aud")
            return
        const viewer = imageloader.item
        const own = (viewer !== null && viewer.fitSize !== undefined) ? viewer.fitSize : Qt.size(0, 0)
        const size = (own.width > 0 && own.height > 0) ? own : GYCConstants.imagePaintedSize
        GYCNotify.updateWindowSize(size.width + 10, size.height + 10)
    }

    // What a drop names: the first of its addresses when it carries a local
    // file or a web address (a file manager offers both the address and a
    // text), else the first line of its text that is not blank.
    function droppedSource(drop) {
        if (drop.hasUrls) {
            // the address list in its encoded form, so that a name keeps
            // what only its escapes tell (a "%20" of its own, a "#")
            const first = firstLine(drop.getDataAsString("text/uri-list"), true)
            if (first.startsWith("file:") || first.startsWith("http:") || first.startsWith("https:"))
                return first
        }
        return firstLine(drop.text, false)
    }

    // The first line of text that is not blank, trimmed; an address list
    // may hold comment lines.
    function firstLine(text, skipComments) {
        for (const line of text.split(/\r?\n/)) {
            const trimmed = line.trim()
            if (trimmed !== "" && !(skipComments && trimmed.startsWith("#")))
                return trimmed
        }
        return ""
    }

    // A viewer is deleted a little after it is unloaded, and its bindings
    // stop at once: what it placed on the area (bars, buttons, a video)
    // leaves the screen and takes no input from this moment on.
    function hideViewerControls() {
        for (let i = 0; i < image.children.length; ++i) {
            const child = image.children[i]
            if (!ownChildren.includes(child)) {
                child.visible = false
                child.enabled = false
            }
        }
    }

    // Loads path into the area, "" unloads. Every call makes a new viewer,
    // also for the file already shown.
    function loadImage(path) {
        console.debug("args: path =", path)

        GYCConstants.mainwindowManuallyResized = false
        hideViewerControls()
        // (its players end beside the window)
        GYCPlayerTeardown.takeDownPlayersOf(imageloader.item)
        imageloader.active = false
        imageloader.source = ""
        GYCConstants.imageRotation = 0
        GYCConstants.mainwindowOverrideTitle = ""
        GYCConstants.mainwindowOverrideTitleSuffix = ""

        filelook.drop()
        viewerWaiting = ""
        if (path === "") {
            console.debug("empty path received")
            GYCConstants.currentSource = ""
            GYCScriptsImages.showingNow("")
            GYCConstants.imageStatus = Image.Null
            return
        }

        GYCConstants.currentSource = GYCScriptsFilesPaths.cleanPath(path)
        // what the previous file still waits for is given up
        GYCScriptsImages.showingNow(GYCConstants.currentSource)
        GYCConstants.imageStatus = Image.Loading
        GYCSettings.filedialogLocation = GYCScriptsFilesPaths.getDir(GYCConstants.currentSource)

        // The kind tests answer from a look at the file's content, read
        // beside the interface: the viewer is chosen once it is there.
        GYCConstants.currentType = ""
        filelook.ask(GYCConstants.currentSource, showViewer)
    }

    // what the current file's content tells its kind tests
    GYLookAt {
        id: filelook
    }

    // Makes the viewer of the current file: the one of the first kind whose
    // test holds, or, when what the file is could not be read in time, the
    // error icon.
    function showViewer(looked) {
        let code = "img"
        let viewer = looked ? fallbackViewer : "imageitems/GYUnreadable.qml"
        for (const kind of (looked ? kinds : [])) {
            if (kind.test(GYCConstants.currentSource)) {
                code = kind.code
                viewer = kind.viewer
                break
            }
        }
        GYCConstants.currentType = code
        console.debug("detected type:", code)
        // a web engine that cannot start would end the program
        if (code === "bok" && GYCWebViews.startProblem() !== "")
            viewer = "imageitems/GYWebUnavailable.qml"

        makeViewer(viewer)
    }

    // The viewers ask for their pictures at the area's settled size, which
    // an area that has none yet would give as "no bound" (the window may
    // still be taking its first size when what the file is comes): a
    // viewer is made once the area has a size.
    property string viewerWaiting: ""
    function makeViewer(viewer) {
        viewerWaiting = ""
        if (!hasArea(GYCConstants.imageAvailableSizeDelay)) {
            viewerWaiting = viewer
            return
        }
        imageloader.active = true
        imageloader.setSource(Qt.resolvedUrl(viewer), { imageParent: image })
    }
    Connections {
        target: GYCConstants
        function onImageAvailableSizeDelayChanged() {
            if (image.viewerWaiting !== "")
                image.makeViewer(image.viewerWaiting)
        }
    }
}
