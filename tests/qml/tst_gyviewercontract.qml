import QtQuick
import QtTest
import Glimmora 1.0
import "qrc:/qt/qml/Glimmora/qml/components/imageitems/GYViewerRules.js" as Rules

// The rules every viewer item shares, shown on the still-image viewer and
// on a bare floating bar.
TestCase {
    id: testcase
    name: "GYViewerContract"
    width: 600
    height: 500
    when: windowShown
    visible: true

    Component {
        id: imageComponent
        GYImage {}
    }
    Component {
        id: areaComponent
        Item {}
    }
    Component {
        id: barComponent
        GYFloatingBar {
            width: 120
            height: 40
            restingOpacity: 0.3
        }
    }

    SignalSpy { id: requestFileSpy; target: GYCNotify; signalName: "requestNewFile" }

    function init() {
        GYCSettings.topBarAutoHide = false
        GYCSettings.maximizeImageSizeAndAdjustWindow = true
        GYCSettings.defaultWindowWidth = 500
        GYCSettings.defaultWindowHeight = 400
        GYCConstants.mainwindowWidth = 500
        GYCConstants.mainwindowHeight = 400
        GYCConstants.mainwindowIsMaximized = false
        GYCConstants.mainwindowIsFullscreen = false
        GYCConstants.mainwindowManuallyResized = false
        GYCConstants.menuIsOpen = false
        GYCConstants.currentSource = ""
        GYCConstants.imageStatus = 0
        GYCConstants.imageRotation = 0
        requestFileSpy.clear()
    }

    // A still-image viewer in an image area of 490 x 350, once the area
    // made it (after the file's head has been read).
    function makeViewer() {
        const area = createTemporaryObject(imageComponent, testcase)
        GYCNotify.loadNewFile(gyTestImage)
        const loader = findChild(area, "imageloader")
        tryVerify(() => loader.item !== null, 10000)
        return loader.item
    }

    function test_rotation_data() {
        return [
            { tag: "-180", rotation: -180, swapped: false },
            { tag: "-90", rotation: -90, swapped: true },
            { tag: "0", rotation: 0, swapped: false },
            { tag: "90", rotation: 90, swapped: true },
            { tag: "360", rotation: 360, swapped: false },
            { tag: "450", rotation: 450, swapped: true },
        ]
    }

    function test_rotation(data) {
        const viewer = makeViewer()
        GYCNotify.addRotation(data.rotation)
        const inner = findChild(viewer, "imageitem")
        compare(inner.rotation, data.rotation)
        compare(Rules.isQuarterTurn(data.rotation), data.swapped)
        const size = data.swapped ? [350, 490] : [490, 350]
        compare([inner.width, inner.height], size)
        // centred, so that the turned image covers the area exactly
        compare([viewer.width, viewer.height], size)
        compare([viewer.x, viewer.y], [(490 - size[0]) / 2, (350 - size[1]) / 2])
        const covered = inner.mapToItem(viewer.imageParent, 0, 0, inner.width, inner.height)
        compare([covered.x, covered.y, covered.width, covered.height], [0, 0, 490, 350])
    }

    function test_requestedSize_data() {
        return [
            { tag: "window follows the content", expected: Qt.size(500, 400) },
            { tag: "small default size", defaultWidth: 20, defaultHeight: 30, expected: Qt.size(50, 50) },
            { tag: "quarter turn", rotation: 90, expected: Qt.size(400, 500) },
            { tag: "maximized", maximized: true, expected: Qt.size(490, 350) },
            { tag: "full screen", fullscreen: true, expected: Qt.size(490, 350) },
            { tag: "resized by hand", manual: true, expected: Qt.size(490, 350) },
            { tag: "setting off", settingOff: true, expected: Qt.size(490, 350) },
            { tag: "settled size, quarter turn", maximized: true, rotation: -90, expected: Qt.size(350, 490) },
            { tag: "settled-size rule", windowFit: false, expected: Qt.size(490, 350) },
            { tag: "settled-size rule, quarter turn", windowFit: false, rotation: 270, expected: Qt.size(350, 490) },
        ]
    }

    function test_requestedSize(data) {
        const viewer = makeViewer()
        const inner = findChild(viewer, "imageitem")
        inner.windowFit = data.windowFit ?? true
        GYCSettings.defaultWindowWidth = data.defaultWidth ?? 500
        GYCSettings.defaultWindowHeight = data.defaultHeight ?? 400
        GYCSettings.maximizeImageSizeAndAdjustWindow = !data.settingOff
        GYCConstants.mainwindowIsMaximized = data.maximized ?? false
        GYCConstants.mainwindowIsFullscreen = data.fullscreen ?? false
        GYCConstants.mainwindowManuallyResized = data.manual ?? false
        GYCNotify.addRotation(data.rotation ?? 0)
        compare(inner.sourceSize, data.expected)
    }

    function test_requestedSizeFollowsSettledSize() {
        const viewer = makeViewer()
        const inner = findChild(viewer, "imageitem")
        GYCConstants.mainwindowIsMaximized = true
        GYCConstants.mainwindowWidth = 700
        // not during the resize, only once the size settled
        compare(inner.sourceSize, Qt.size(490, 350))
        tryCompare(inner, "sourceSize", Qt.size(690, 350), 1500)
    }

    // A new request (a turn, the settled size) loads beside the interface,
    // and the picture stays on screen, and counts as shown, until the new
    // one is there: no empty frame between the two.
    function test_newRequestKeepsThePicture_data() {
        return [
            { tag: "quarter turn", change: () => GYCNotify.addRotation(90) },
            { tag: "settled size", change: () => {
                GYCConstants.mainwindowIsMaximized = true
                GYCConstants.mainwindowWidth = 700
            } },
        ]
    }

    function test_newRequestKeepsThePicture(data) {
        const viewer = makeViewer()
        const area = viewer.imageParent
        const inner = findChild(viewer, "imageitem")
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        const centre = () => grabImage(area).pixel(area.width / 2, area.height / 2)
        const shown = centre()
        verify(!Qt.colorEqual(shown, grabImage(area).pixel(2, 2)), "the picture is in the middle")
        gyNative.clearProviderRequests()
        gyNative.holdProviderRequests(true)
        try {
            data.change()
            tryCompare(inner, "status", Image.Loading, 5000)
            compare(centre(), shown)
            compare(GYCConstants.imageStatus, Image.Ready)
        } finally {
            gyNative.holdProviderRequests(false)
        }
        tryCompare(inner, "status", Image.Ready, 10000)
        compare(centre(), shown)
        compare(gyNative.providerRequests().length, 1)
        compare(gyNative.providerRequestsOnGuiThread(), [])
    }

    function test_barPosition_data() {
        return [
            { tag: "300 high, bar 40", areaHeight: 300, barHeight: 40, y: 250 },
            { tag: "600 high, bar 30", areaHeight: 600, barHeight: 30, y: 540 },
            { tag: "1000 high, bar 40", areaHeight: 1000, barHeight: 40, y: 900 },
            { tag: "2000 high, bar 40", areaHeight: 2000, barHeight: 40, y: 1900 },
        ]
    }

    function test_barPosition(data) {
        const area = createTemporaryObject(areaComponent, testcase, { width: 400, height: data.areaHeight })
        const bar = createTemporaryObject(barComponent, testcase, { imageParent: area, height: data.barHeight })
        compare(bar.parent, area)
        compare(bar.y, data.y)
        compare(Rules.barY(data.areaHeight, data.barHeight), data.y)
        compare(bar.x, 140)
        compare(bar.radius, 5)
        verify(Qt.colorEqual(bar.color, "#88000000"))
    }

    function test_barEatsClicksAndFades() {
        const area = createTemporaryObject(imageComponent, testcase)
        const bar = createTemporaryObject(barComponent, testcase, { imageParent: area })
        // nothing loaded: a click on the empty area asks for a file
        mouseClick(area, 10, 10)
        compare(requestFileSpy.count, 1)
        // a click on the bar stays there
        mouseClick(bar)
        compare(requestFileSpy.count, 1)

        mouseMove(area, 10, 10)
        tryCompare(bar, "opacity", 0.3, 1000)
        mouseMove(bar, 5, 5)
        tryCompare(bar, "opacity", 1, 1000)

        // a bar that is not needed fades out and lets the clicks through
        bar.needed = false
        tryCompare(bar, "opacity", 0, 1000)
        verify(!bar.visible)
        verify(!bar.enabled)
        mouseClick(area, bar.x + 5, bar.y + 5)
        compare(requestFileSpy.count, 2)
    }

    function test_wrapIndex_data() {
        return [
            { tag: "inside", index: 2, count: 5, expected: 2 },
            { tag: "past the end", index: 5, count: 5, expected: 0 },
            { tag: "before the start", index: -1, count: 5, expected: 4 },
            { tag: "no entries", index: 3, count: 0, expected: 0 },
            { tag: "no entries, going back", index: -1, count: 0, expected: 0 },
            { tag: "no number", index: NaN, count: 4, expected: 0 },
            { tag: "unknown count", index: 1, count: undefined, expected: 0 },
        ]
    }

    function test_wrapIndex(data) {
        compare(Rules.wrapIndex(data.index, data.count), data.expected)
    }

    function test_pageKeyIndex_data() {
        return [
            { tag: "left steps back", key: Qt.Key_Left, index: 3, count: 12, expected: 2 },
            { tag: "left on the first wraps", key: Qt.Key_Left, index: 0, count: 12, expected: 11 },
            { tag: "right steps on", key: Qt.Key_Right, index: 3, count: 12, expected: 4 },
            { tag: "right on the last wraps", key: Qt.Key_Right, index: 11, count: 12, expected: 0 },
            { tag: "space acts as right", key: Qt.Key_Space, index: 11, count: 12, expected: 0 },
            { tag: "right from past the end", key: Qt.Key_Right, index: 50, count: 12, expected: 3 },
            { tag: "left from past the end", key: Qt.Key_Left, index: 50, count: 12, expected: 1 },
            { tag: "right from no member", key: Qt.Key_Right, index: -1, count: 5, expected: 0 },
            { tag: "left from no member", key: Qt.Key_Left, index: -1, count: 5, expected: 3 },
            { tag: "home", key: Qt.Key_Home, index: 7, count: 12, expected: 0 },
            { tag: "end", key: Qt.Key_End, index: 2, count: 12, expected: 11 },
            { tag: "one page, right", key: Qt.Key_Right, index: 0, count: 1, expected: 0 },
            { tag: "one page, left", key: Qt.Key_Left, index: 0, count: 1, expected: 0 },
            { tag: "no pages, right", key: Qt.Key_Right, index: 0, count: 0, expected: 0 },
            { tag: "no pages, left", key: Qt.Key_Left, index: 0, count: 0, expected: 0 },
            { tag: "no pages, end", key: Qt.Key_End, index: 0, count: 0, expected: -1 },
            { tag: "other key", key: Qt.Key_Up, index: 4, count: 12, expected: 4 },
        ]
    }

    function test_pageKeyIndex(data) {
        compare(Rules.pageKeyIndex(data.key, data.index, data.count), data.expected)
    }

    function test_modifierTests_data() {
        return [
            { tag: "none", modifiers: Qt.NoModifier, unmodified: true, control: false },
            { tag: "keypad", modifiers: Qt.KeypadModifier, unmodified: false, control: false },
            { tag: "shift", modifiers: Qt.ShiftModifier, unmodified: false, control: false },
            { tag: "control", modifiers: Qt.ControlModifier, unmodified: false, control: true },
            { tag: "control and shift", modifiers: Qt.ControlModifier | Qt.ShiftModifier, unmodified: false, control: false },
        ]
    }

    function test_modifierTests(data) {
        compare(Rules.isUnmodified(data.modifiers), data.unmodified)
        compare(Rules.isExactlyControl(data.modifiers), data.control)
    }
}
