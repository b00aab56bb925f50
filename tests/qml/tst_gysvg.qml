import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYSVG"
    width: 600
    height: 500
    when: windowShown
    visible: true

    Component {
        id: imageComponent
        GYImage {}
    }

    // Hands key presses on as the main window's key item does.
    Item {
        id: keyitem
        focus: true
        Keys.onPressed: (event) => GYCNotify.mainwindowKeyPress(event.modifiers, event.key)
    }

    SignalSpy { id: windowSizeSpy; target: GYCNotify; signalName: "updateWindowSize" }

    // every value imageStatus takes, in order
    property var statuses: []
    Connections {
        target: GYCConstants
        function onImageStatusChanged() { testcase.statuses.push(GYCConstants.imageStatus) }
    }

    property Item area: null

    // A drawing of 16 x 16: a red disc on a transparent ground.
    readonly property string smallDrawing:
        '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">' +
        '<circle cx="8" cy="8" r="8" fill="#ff0000"/></svg>'

    function init() {
        GYCSettings.topBarAutoHide = false
        // the window adapts to its content: still, the settled size counts
        GYCSettings.maximizeImageSizeAndAdjustWindow = true
        GYCSettings.defaultWindowWidth = 300
        GYCSettings.defaultWindowHeight = 200
        // an image area of 490 x 350
        GYCConstants.mainwindowWidth = 500
        GYCConstants.mainwindowHeight = 400
        GYCConstants.mainwindowIsMaximized = false
        GYCConstants.mainwindowIsFullscreen = false
        GYCConstants.mainwindowManuallyResized = false
        GYCConstants.menuIsOpen = false
        GYCConstants.currentSource = ""
        GYCConstants.imageStatus = 0
        GYCConstants.imageRotation = 0
        area = createTemporaryObject(imageComponent, testcase)
        verify(area !== null)
        keyitem.forceActiveFocus()
        windowSizeSpy.clear()
    }

    // Loads path into the area and returns its viewer, which is made once
    // the file's head has been read.
    function load(path) {
        statuses = []
        GYCNotify.loadNewFile(path)
        const loader = findChild(area, "imageloader")
        tryVerify(() => loader.item !== null, 10000)
        const viewer = loader.item
        compare(viewer.objectName, "GYSVG")
        compare(GYCConstants.currentType, "svg")
        return viewer
    }

    function test_drawnAtSettledSize() {
        const path = gyTestDir + "/small drawing.svg"
        gyNative.writeFile(path, smallDrawing)
        const viewer = load(path)
        const inner = findChild(viewer, "imageitem")
        const source = String(inner.source)
        verify(source.startsWith("image://full/%2F") && source.endsWith("%2Fsmall drawing.svg"), source)
        verify(!inner.cache)
        verify(!inner.smooth)
        verify(!inner.mipmap)
        compare(inner.fillMode, Image.PreserveAspectFit)
        verify(inner.asynchronous)
        // the settled size, not the default window size
        compare(inner.sourceSize, Qt.size(490, 350))

        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        compare(statuses, [Image.Loading, Image.Ready])
        // rendered at the size it is shown, not a 16 x 16 picture enlarged
        compare([inner.implicitWidth, inner.implicitHeight], [350, 350])
        compare(GYCConstants.imagePaintedSize, Qt.size(350, 350))
        // the window fits to the drawing as a window of the default size
        // shows it (an area of 290 x 150), whatever window it came into
        compare(Array.from(windowSizeSpy.signalArguments[0]), [160, 160])
        // Ready leaves asynchronous loading on
        verify(inner.asynchronous)
        const shot = grabImage(area)
        verify(Qt.colorEqual(shot.pixel(245, 175), "#ff0000"))
        // the corner of the disc's square stays clear
        verify(!Qt.colorEqual(shot.pixel(71, 1), "#ff0000"))
    }

    function test_resizeRendersOnceSettled() {
        const path = gyTestDir + "/resize.svg"
        gyNative.writeFile(path, smallDrawing)
        const viewer = load(path)
        const inner = findChild(viewer, "imageitem")
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        GYCConstants.mainwindowWidth = 700
        GYCConstants.mainwindowHeight = 600
        // not during the resize
        compare(inner.sourceSize, Qt.size(490, 350))
        tryCompare(inner, "sourceSize", Qt.size(690, 550), 1500)
        // still beside the GUI thread: the decoder may take up to its time limit
        verify(inner.asynchronous)
        tryCompare(inner, "implicitWidth", 550, 2000)
    }

    function test_suffixes_data() {
        return [
            { tag: "capital SVG", name: "drawing upper.SVG", zipped: false },
            { tag: "svgz", name: "drawing.svgz", zipped: true },
            { tag: "capital SVGZ", name: "drawing upper.SVGZ", zipped: true },
        ]
    }

    function test_suffixes(data) {
        const path = gyTestDir + "/" + data.name
        if (data.zipped)
            verify(gyNative.writeGzip(path, smallDrawing))
        else
            gyNative.writeFile(path, smallDrawing)
        const viewer = load(path)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        compare(GYCConstants.imagePaintedSize, Qt.size(350, 350))
        compare(String(findChild(viewer, "imageitem").source).indexOf("errorimage"), -1)
    }

    function test_rotationSwapsRequest_data() {
        return [
            { tag: "90", rotation: 90, request: Qt.size(350, 490) },
            { tag: "-90", rotation: -90, request: Qt.size(350, 490) },
            { tag: "180", rotation: 180, request: Qt.size(490, 350) },
            { tag: "450", rotation: 450, request: Qt.size(350, 490) },
        ]
    }

    function test_rotationSwapsRequest(data) {
        // wider than high, so that a turn changes what is drawn
        const path = gyTestDir + "/wide.svg"
        gyNative.writeFile(path, '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">' +
                                 '<rect width="40" height="20" fill="#00ff00"/></svg>')
        const viewer = load(path)
        const inner = findChild(viewer, "imageitem")
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        GYCNotify.addRotation(data.rotation)
        compare(inner.rotation, data.rotation)
        compare(inner.sourceSize, data.request)
        compare([inner.width, inner.height], [data.request.width, data.request.height])
        // rendered anew for the turned request
        tryCompare(inner, "implicitWidth", data.request.width, 2000)
    }

    function test_malformedShowsIcon_data() {
        return [
            { tag: "broken markup", name: "broken.svg", content: "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect" },
            { tag: "no drawing at all", name: "nothing.svg", content: "<?xml version=\"1.0\"?>\n<note>just some words</note>\n" },
            { tag: "drawing of no size", name: "nosize.svg", content: "<svg xmlns=\"http://www.w3.org/2000/svg\"/>" },
            { tag: "missing", name: "nowhere.svg", content: null },
        ]
    }

    function test_malformedShowsIcon(data) {
        const path = gyTestDir + "/" + data.name
        if (data.content !== null)
            gyNative.writeFile(path, data.content)
        const viewer = load(path)
        const inner = findChild(viewer, "imageitem")
        tryCompare(inner, "source", "image://svg/:/errorimage.svg", 5000)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        compare(statuses.slice(0, 2), [Image.Loading, Image.Error])
        compare(statuses[statuses.length - 1], Image.Ready)
        verify(GYCConstants.imagePaintedSize.width > 0)
    }

    function test_keysDoNothing() {
        const path = gyTestDir + "/keys.svg"
        gyNative.writeFile(path, smallDrawing)
        const viewer = load(path)
        const inner = findChild(viewer, "imageitem")
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        const before = [String(inner.source), inner.sourceSize, inner.rotation, GYCConstants.imagePaintedSize]
        statuses = []
        for (const key of [Qt.Key_Left, Qt.Key_Right, Qt.Key_Space, Qt.Key_Home, Qt.Key_End])
            keyClick(key)
        wait(100)
        compare([String(inner.source), inner.sourceSize, inner.rotation, GYCConstants.imagePaintedSize], before)
        compare(statuses, [])
        compare(findChild(area, "imageloader").item, viewer)
    }
}
