import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYImage"
    width: 600
    height: 500
    when: windowShown
    visible: true

    Component {
        id: imageComponent
        GYImage {}
    }

    SignalSpy { id: windowSizeSpy; target: GYCNotify; signalName: "updateWindowSize" }
    SignalSpy { id: asyncSpy; target: GYCNotify; signalName: "setImageAsync" }
    SignalSpy { id: contextMenuSpy; target: GYCNotify; signalName: "showMainContextMenu" }
    SignalSpy { id: requestFileSpy; target: GYCNotify; signalName: "requestNewFile" }
    SignalSpy { id: fullscreenSpy; target: GYCNotify; signalName: "mainwindowShowFullscreen" }
    SignalSpy { id: normalSpy; target: GYCNotify; signalName: "mainwindowShowNormal" }
    SignalSpy { id: notificationSpy; target: GYCNotify; signalName: "trayiconShowNotification" }

    // every value imageStatus takes, in order
    property var statuses: []
    Connections {
        target: GYCConstants
        function onImageStatusChanged() { testcase.statuses.push(GYCConstants.imageStatus) }
    }

    property var spies: [windowSizeSpy, asyncSpy, contextMenuSpy, requestFileSpy, fullscreenSpy, normalSpy, notificationSpy]

    function init() {
        GYCSettings.topBarAutoHide = false
        GYCConstants.mainwindowWidth = 500
        GYCConstants.mainwindowHeight = 400
        GYCConstants.menuIsOpen = false
        GYCConstants.mainwindowIsFullscreen = false
        GYCConstants.currentSource = ""
        GYCConstants.imageStatus = 0
        for (const spy of spies)
            spy.clear()
    }

    function makeImage() {
        const image = createTemporaryObject(imageComponent, testcase)
        verify(image !== null)
        return image
    }

    function viewer(image) {
        return findChild(image, "imageloader").item
    }

    // Loads path and waits for its viewer, which is made once what the
    // file is has been looked at.
    function loadShown(image, path) {
        GYCNotify.loadNewFile(path)
        tryVerify(() => viewer(image) !== null, 10000)
        return viewer(image)
    }

    // Waits until what the file at path is is known, so that loading it
    // makes its viewer at once.
    function lookedAt(path) {
        GYCScriptsImages.lookAt(path)
        tryVerify(() => GYCScriptsImages.lookAt(path), 10000)
    }

    function test_geometry_data() {
        return [
            { tag: "top bar shown", autoHide: false, geometry: [5, 45, 490, 350] },
            { tag: "top bar hides itself", autoHide: true, geometry: [5, 5, 490, 390] },
        ]
    }

    function test_geometry(data) {
        GYCSettings.topBarAutoHide = data.autoHide
        const image = makeImage()
        compare([image.x, image.y, image.width, image.height], data.geometry)
        verify(image.clip)
        compare(GYCConstants.imageAvailableSize, Qt.size(data.geometry[2], data.geometry[3]))
        compare(GYCConstants.imageAvailableSizeDelay, Qt.size(data.geometry[2], data.geometry[3]))
    }

    function test_kinds_data() {
        return [
            { tag: "web address of a picture", path: "https://example.org/picture.png", code: "url", viewer: "GYURL" },
            { tag: "local web page", path: gyTestDir + "/page.html", code: "url", viewer: "GYURL" },
            { tag: "document", path: gyTestDir + "/doc.pdf", code: "doc", viewer: "GYDocument" },
            { tag: "document page", path: "2::PDF::" + gyTestDir + "/doc.pdf", code: "doc", viewer: "GYDocument" },
            { tag: "e-book", path: gyTestDir + "/book.epub", code: "bok", viewer: "GYEPUB" },
            { tag: "archive", path: gyTestZip, code: "arc", viewer: "GYArchive" },
            { tag: "comic-book member", path: "p1.png::ARC::" + gyTestDir + "/comic.cbz", code: "arc", viewer: "GYArchive" },
            { tag: "video", path: gyTestDir + "/clip.mp4", code: "vid", viewer: "GYVideoQt" },
            { tag: "animated gif", path: gyTestDir + "/moving.gif", code: "ani", viewer: "GYImageAnimated" },
            { tag: "gif of one frame", path: gyTestDir + "/still.gif", code: "img", viewer: "GYImageNormal" },
            { tag: "panorama", path: gyTestDir + "/sphere.jpg", code: "sph", viewer: "GYPhotoSphere" },
            { tag: "svg", path: gyTestDir + "/drawing.svg", code: "svg", viewer: "GYSVG" },
            // the text viewer becomes Ready once its text has been read
            { tag: "text by its ending", path: gyTestDir + "/notes.txt", code: "txt", viewer: "GYTxt", status: Image.Ready },
            { tag: "text by its content", path: gyTestDir + "/notes.zzq", code: "txt", viewer: "GYTxt", status: Image.Ready },
            { tag: "audio", path: gyTestDir + "/song.mp3", code: "aud", viewer: "GYAudio" },
            { tag: "picture", path: gyTestImage, code: "img", viewer: "GYImageNormal" },
            { tag: "unknown", path: gyTestDir + "/unknown.qqq", code: "img", viewer: "GYImageNormal" },
        ]
    }

    function test_kinds(data) {
        const image = makeImage()
        statuses = []
        GYCNotify.loadNewFile(data.path)
        compare(GYCConstants.currentSource, GYCScriptsFilesPaths.cleanPath(data.path))
        // the area reports Loading first; a viewer that decodes on this
        // thread (a document opened at a later page) may be past it already
        compare(statuses[0], 2)
        // the viewer comes once the file's content has been looked at
        tryVerify(() => viewer(image) !== null, 10000)
        compare(GYCConstants.currentType, data.code)
        if (data.status !== undefined)
            tryCompare(GYCConstants, "imageStatus", data.status, 10000)
        const item = viewer(image)
        verify(item !== null)
        compare(item.objectName, data.viewer)
        compare(item.imageParent, image)
        compare(GYCSettings.filedialogLocation, GYCScriptsFilesPaths.getDir(GYCConstants.currentSource))
    }

    // Drawings and pages are asked for at the area's settled size: while
    // the area has none (the window not sized yet), no viewer is made,
    // since its request would go out without a bound. It comes with the
    // area's first size.
    function test_noViewerBeforeTheAreaHasASize_data() {
        return [
            { tag: "drawing", path: gyTestDir + "/drawing.svg", viewer: "GYSVG" },
            { tag: "document", path: gyTestDir + "/doc.pdf", viewer: "GYDocument" }
        ]
    }

    function test_noViewerBeforeTheAreaHasASize(data) {
        lookedAt(data.path)
        GYCConstants.mainwindowWidth = 0
        GYCConstants.mainwindowHeight = 0
        const image = makeImage()
        GYCNotify.loadNewFile(data.path)
        // what the file is was known: the viewer would have been made now
        compare(GYCConstants.currentType, data.tag === "drawing" ? "svg" : "doc")
        compare(viewer(image), null)

        GYCConstants.mainwindowWidth = 500
        GYCConstants.mainwindowHeight = 400
        const item = viewer(image)
        verify(item !== null)
        compare(item.objectName, data.viewer)
        compare(findChild(item, "imageitem").sourceSize, Qt.size(490, 350))
    }

    function test_pathIsCleaned() {
        makeImage()
        GYCNotify.loadNewFile("file://" + gyTestDir + "/./sub/../picture one.png")
        compare(GYCConstants.currentSource, gyTestImage)
    }

    function test_reloadAndUnload() {
        const image = makeImage()
        const first = loadShown(image, gyTestImage)
        GYCNotify.addRotation(90)
        GYCConstants.mainwindowOverrideTitle = "Title"
        GYCConstants.mainwindowOverrideTitleSuffix = " (processed)"
        GYCConstants.mainwindowManuallyResized = true
        GYCConstants.imageStatus = 1

        // the same file again: a new viewer, everything back to the start
        GYCNotify.loadNewFile(gyTestImage)
        compare(GYCConstants.imageRotation, 0)
        compare(GYCConstants.mainwindowOverrideTitle, "")
        compare(GYCConstants.mainwindowOverrideTitleSuffix, "")
        verify(!GYCConstants.mainwindowManuallyResized)
        compare(GYCConstants.imageStatus, 2)
        compare(GYCConstants.currentSource, gyTestImage)
        tryVerify(() => viewer(image) !== null, 10000)
        const second = viewer(image)
        verify(second !== first)

        // unloading keeps the kind of the last file
        GYCNotify.addRotation(-90)
        GYCNotify.loadNewFile("")
        compare(viewer(image), null)
        compare(GYCConstants.imageStatus, 0)
        compare(GYCConstants.currentSource, "")
        compare(GYCConstants.currentType, "img")
        compare(GYCConstants.imageRotation, 0)
    }

    function test_rotation_data() {
        return [
            { tag: "four right turns", turns: [90, 90, 90, 90], expected: 360 },
            { tag: "one left turn", turns: [-90], expected: -90 },
            { tag: "there and back", turns: [90, -90, -90], expected: -90 },
        ]
    }

    function test_rotation(data) {
        const image = makeImage()
        GYCNotify.loadNewFile(gyTestImage)
        for (const turn of data.turns)
            GYCNotify.addRotation(turn)
        compare(image.setRotation, data.expected)
        compare(GYCConstants.imageRotation, data.expected)
    }

    function test_fitRequest_data() {
        return [
            { tag: "picture", path: gyTestImage, painted: Qt.size(100, 50), expected: [[110, 60]] },
            { tag: "audio", path: gyTestDir + "/song.mp3", painted: Qt.size(100, 50), expected: [] },
            { tag: "no viewer", path: "", painted: Qt.size(100, 50), expected: [] },
        ]
    }

    function test_fitRequest(data) {
        makeImage()
        // its viewer there at once
        if (data.path !== "")
            lookedAt(data.path)
        GYCNotify.loadNewFile(data.path)
        GYCConstants.imagePaintedSize = data.painted
        GYCConstants.imageStatus = 1
        compare(windowSizeSpy.signalArguments.map(args => [args[0], args[1]]), data.expected)
        // only Ready asks
        GYCConstants.imageStatus = 3
        compare(windowSizeSpy.count, data.expected.length)
    }

    function test_settledSize() {
        const image = makeImage()
        loadShown(image, gyTestImage)
        for (const w of [520, 560, 600]) {
            GYCConstants.mainwindowWidth = w
            compare(GYCConstants.imageAvailableSize, Qt.size(w - 10, 350))
            wait(200)
        }
        GYCConstants.mainwindowHeight = 450
        compare(GYCConstants.imageAvailableSize, Qt.size(590, 400))
        compare(GYCConstants.imageAvailableSizeDelay, Qt.size(490, 350))
        tryCompare(GYCConstants, "imageAvailableSizeDelay", Qt.size(590, 400), 1500)
        // the viewer decodes again at that size beside the interface
        compare(asyncSpy.count, 0)
    }

    function test_settledSizeWithoutViewer() {
        makeImage()
        GYCConstants.mainwindowWidth = 300
        tryCompare(GYCConstants, "imageAvailableSizeDelay", Qt.size(290, 350), 1500)
        compare(asyncSpy.count, 0)
    }

    function test_mouse_data() {
        return [
            { tag: "right click", source: "", menuOpen: false, act: i => mouseClick(i, 50, 50, Qt.RightButton), spy: "contextMenu" },
            { tag: "left click on empty area", source: "", menuOpen: false, act: i => mouseClick(i, 50, 50), spy: "requestFile" },
            { tag: "left click on a file", source: "picture", menuOpen: false, act: i => mouseClick(i, 50, 50), spy: "" },
            { tag: "double click", source: "picture", menuOpen: false, act: i => mouseDoubleClickSequence(i, 50, 50), spy: "fullscreen" },
            { tag: "right double click", source: "picture", menuOpen: false,
              act: i => mouseDoubleClickSequence(i, 50, 50, Qt.RightButton), spy: "contextMenu" },
            { tag: "right click while a menu is open", source: "", menuOpen: true, act: i => mouseClick(i, 50, 50, Qt.RightButton), spy: "" },
            { tag: "left click while a menu is open", source: "", menuOpen: true, act: i => mouseClick(i, 50, 50), spy: "" },
            { tag: "double click while a menu is open", source: "picture", menuOpen: true,
              act: i => mouseDoubleClickSequence(i, 50, 50), spy: "" },
        ]
    }

    function test_mouse(data) {
        const image = makeImage()
        if (data.source !== "")
            loadShown(image, gyTestImage)
        GYCConstants.menuIsOpen = data.menuOpen
        data.act(image)
        const counts = { contextMenu: contextMenuSpy.count > 0, requestFile: requestFileSpy.count > 0,
                         fullscreen: fullscreenSpy.count > 0, normal: normalSpy.count > 0 }
        for (const key in counts)
            compare(counts[key], key === data.spy, key)
    }

    function test_doubleClickLeavesFullScreen() {
        const image = makeImage()
        loadShown(image, gyTestImage)
        GYCConstants.mainwindowIsFullscreen = true
        mouseDoubleClickSequence(image, 50, 50)
        compare(normalSpy.count, 1)
        compare(fullscreenSpy.count, 0)
    }

    function test_cursor() {
        const image = makeImage()
        const area = findChild(image, "imagemouse")
        compare(area.cursorShape, Qt.PointingHandCursor)
        GYCNotify.loadNewFile(gyTestImage)
        compare(area.cursorShape, Qt.ArrowCursor)
    }

    function test_hoverNearTop_data() {
        return [
            { tag: "at the edge", y: 1, force: true },
            { tag: "24 pixels down", y: 24, force: true },
            { tag: "25 pixels down", y: 25, force: false },
            { tag: "middle", y: 200, force: false },
        ]
    }

    function test_hoverNearTop(data) {
        const image = makeImage()
        GYCConstants.toprowForceVisible = !data.force
        // the first move only enters the area
        mouseMove(image, 100, 300)
        mouseMove(image, 101, data.y)
        compare(GYCConstants.toprowForceVisible, data.force)
    }

    function test_hoverIgnoredWhileMenuOpen() {
        const image = makeImage()
        GYCConstants.toprowForceVisible = false
        GYCConstants.menuIsOpen = true
        mouseMove(image, 100, 300)
        mouseMove(image, 101, 5)
        verify(!GYCConstants.toprowForceVisible)
    }
}
