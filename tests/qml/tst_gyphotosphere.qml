import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYPhotoSphere"
    width: 800
    height: 650
    when: windowShown
    visible: true

    readonly property string panorama: gyTestDir + "/sphere.jpg"

    Component {
        id: imageComponent
        GYImage {}
    }

    // hands every key on, as the main window's key item does
    Item {
        id: keyitem
        focus: true
        Keys.onPressed: (event) => GYCNotify.mainwindowKeyPress(event.modifiers, event.key)
    }

    SignalSpy { id: windowSizeSpy; target: GYCNotify; signalName: "updateWindowSize" }
    SignalSpy { id: fullscreenSpy; target: GYCNotify; signalName: "mainwindowShowFullscreen" }
    SignalSpy { id: normalSpy; target: GYCNotify; signalName: "mainwindowShowNormal" }
    SignalSpy { id: contextMenuSpy; target: GYCNotify; signalName: "showMainContextMenu" }

    property Item area: null

    function init() {
        GYCSettings.topBarAutoHide = false
        GYCSettings.maximizeImageSizeAndAdjustWindow = true
        GYCSettings.defaultWindowWidth = 700
        GYCSettings.defaultWindowHeight = 500
        // an image area of 790 x 600
        GYCConstants.mainwindowWidth = 800
        GYCConstants.mainwindowHeight = 650
        GYCConstants.mainwindowIsMaximized = false
        GYCConstants.mainwindowIsFullscreen = false
        GYCConstants.menuIsOpen = false
        GYCConstants.currentSource = ""
        GYCConstants.imageStatus = 0
        for (const spy of [windowSizeSpy, fullscreenSpy, normalSpy, contextMenuSpy])
            spy.clear()
        area = createTemporaryObject(imageComponent, testcase)
        verify(area !== null)
        keyitem.forceActiveFocus()
    }

    // Loads the panorama once what its head tells is known, so that the
    // viewer is made at once and its first moments can be watched.
    function load() {
        GYCScriptsImages.lookAt(panorama)
        tryVerify(() => GYCScriptsImages.lookAt(panorama), 10000)
        GYCNotify.loadNewFile(panorama)
        compare(GYCConstants.currentType, "sph")
        const viewer = findChild(area, "imageloader").item
        verify(viewer !== null)
        compare(viewer.objectName, "GYPhotoSphere")
        return viewer
    }

    function sphereOf(viewer) {
        const sphere = findChild(viewer, "thesphere")
        verify(sphere !== null)
        return sphere
    }

    // Loads the panorama and waits until the intro swing has played out.
    function loadSettled() {
        const viewer = load()
        const swing = findChild(viewer, "leftrightani")
        tryCompare(swing, "running", true, 2000)
        tryCompare(swing, "running", false, 3000)
        const sphere = sphereOf(viewer)
        fuzzyCompare(sphere.azimuth, 180, 1e-6)
        return viewer
    }

    function waitForView(sphere, azimuth, elevation, fieldOfView) {
        const close = (a, b) => Math.abs(a - b) < 1e-3
        tryVerify(() => close(sphere.azimuth, azimuth) && close(sphere.elevation, elevation)
                  && close(sphere.fieldOfView, fieldOfView), 2000,
                  "view " + [sphere.azimuth, sphere.elevation, sphere.fieldOfView] + " instead of "
                  + [azimuth, elevation, fieldOfView])
    }

    // waits until none of the key animations runs
    function waitForKeySteps(viewer) {
        for (const name of ["animatedAzimuth", "animatedElevation", "animatedFieldOfView"])
            tryCompare(findChild(viewer, name), "running", false, 2000)
    }

    function press(key, modifiers) {
        keyClick(key, modifiers === undefined ? Qt.NoModifier : modifiers)
    }

    function test_start_data() {
        return [
            { tag: "top bar shown", autoHide: false, painted: Qt.size(690, 450), geometry: [-5, -5, 800, 610] },
            { tag: "top bar hides itself", autoHide: true, painted: Qt.size(690, 489), geometry: [-5, -5, 800, 650] },
        ]
    }

    function test_start(data) {
        GYCSettings.topBarAutoHide = data.autoHide
        const viewer = load()
        // on the image area, 5 pixels beyond it on every side
        compare(viewer.parent, area)
        compare([viewer.x, viewer.y, viewer.width, viewer.height], data.geometry)
        const sphere = sphereOf(viewer)
        compare([sphere.width, sphere.height], [data.geometry[2], data.geometry[3]])
        // handed over percent-encoded, kept decoded, once read beside the
        // interface
        tryCompare(sphere, "source", panorama, 10000)
        compare([sphere.azimuth, sphere.elevation, sphere.fieldOfView], [180, 0, 90])
        compare(GYCConstants.imagePaintedSize, data.painted)

        // ready after a moment, whatever the file holds; the window fits
        // itself to the default size
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 1000)
        compare(windowSizeSpy.count, 1)
        const fit = windowSizeSpy.signalArguments[0]
        compare([fit[0], fit[1]], [data.painted.width + 10, data.painted.height + 10])

        // the painted size follows the default window size
        GYCSettings.defaultWindowWidth = 600
        compare(GYCConstants.imagePaintedSize, Qt.size(590, data.painted.height))

        // then the swing: right and back to where it began
        const swing = findChild(viewer, "leftrightani")
        tryCompare(swing, "running", true, 1000)
        tryVerify(() => sphere.azimuth > 185, 1000)
        tryCompare(swing, "running", false, 2000)
        fuzzyCompare(sphere.azimuth, 180, 1e-6)
    }

    // Steps at a field of view of 90: a third of it sideways, a fifth up or
    // down, 10 degrees in or out. Modifiers make no difference.
    function test_keys_data() {
        return [
            { tag: "right", key: Qt.Key_Right, view: [210, 0, 90] },
            { tag: "left", key: Qt.Key_Left, view: [150, 0, 90] },
            { tag: "up", key: Qt.Key_Up, view: [180, 18, 90] },
            { tag: "down", key: Qt.Key_Down, view: [180, -18, 90] },
            { tag: "plus", key: Qt.Key_Plus, view: [180, 0, 80] },
            { tag: "plus with shift", key: Qt.Key_Plus, modifiers: Qt.ShiftModifier, view: [180, 0, 80] },
            { tag: "minus", key: Qt.Key_Minus, view: [180, 0, 100] },
            { tag: "left with control", key: Qt.Key_Left, modifiers: Qt.ControlModifier, view: [150, 0, 90] },
            { tag: "up on the keypad", key: Qt.Key_Up, modifiers: Qt.KeypadModifier, view: [180, 18, 90] },
            { tag: "equal does nothing", key: Qt.Key_Equal, view: [180, 0, 90] },
        ]
    }

    function test_keys(data) {
        const viewer = loadSettled()
        const sphere = sphereOf(viewer)
        press(data.key, data.modifiers)
        // over 200 ms, not at once
        const moving = data.view[0] !== 180 || data.view[1] !== 0 || data.view[2] !== 90
        if (moving)
            verify(findChild(viewer, "animatedAzimuth").running || findChild(viewer, "animatedElevation").running
                   || findChild(viewer, "animatedFieldOfView").running)
        wait(300)
        waitForKeySteps(viewer)
        waitForView(sphere, data.view[0], data.view[1], data.view[2])
    }

    function test_plusThreeTimes() {
        const viewer = loadSettled()
        const sphere = sphereOf(viewer)
        for (const expected of [80, 70, 60]) {
            press(Qt.Key_Plus)
            waitForKeySteps(viewer)
            fuzzyCompare(sphere.fieldOfView, expected, 1e-6)
        }
        // a step at 60 degrees turns by 20 sideways
        press(Qt.Key_Right)
        waitForKeySteps(viewer)
        fuzzyCompare(sphere.azimuth, 200, 1e-6)

        // 0 brings the start view back
        press(Qt.Key_Up)
        waitForKeySteps(viewer)
        press(Qt.Key_0)
        verify(findChild(viewer, "animatedAzimuth").running)
        verify(findChild(viewer, "animatedElevation").running)
        verify(findChild(viewer, "animatedFieldOfView").running)
        waitForKeySteps(viewer)
        waitForView(sphere, 180, 0, 90)
    }

    // The azimuth wraps around, so panning never ends.
    function test_azimuthWrap_data() {
        return [
            { tag: "left past 0", from: 10, key: Qt.Key_Left, expected: 340 },
            { tag: "right past 360", from: 350, key: Qt.Key_Right, expected: 20 },
        ]
    }

    function test_azimuthWrap(data) {
        const viewer = loadSettled()
        const sphere = sphereOf(viewer)
        sphere.azimuth = data.from
        waitForView(sphere, data.from, 0, 90)
        press(data.key)
        waitForKeySteps(viewer)
        waitForView(sphere, data.expected, 0, 90)
        verify(sphere.azimuth >= 0 && sphere.azimuth < 360)
    }

    function test_zoomLimits() {
        const viewer = loadSettled()
        const sphere = sphereOf(viewer)
        // out to 150, where it stops
        for (let i = 0; i < 7; ++i) {
            press(Qt.Key_Minus)
            waitForKeySteps(viewer)
        }
        fuzzyCompare(sphere.fieldOfView, 150, 1e-6)
        mouseWheel(findChild(viewer, "mousearea"), 100, 100, 0, -120)
        wait(150)
        fuzzyCompare(sphere.fieldOfView, 150, 1e-6)

        // in: 14 steps from 150 reach 10; the next stops inside the range
        for (let i = 0; i < 15; ++i) {
            press(Qt.Key_Plus)
            waitForKeySteps(viewer)
            if (i === 13)
                fuzzyCompare(sphere.fieldOfView, 10, 1e-6)
        }
        verify(sphere.fieldOfView >= 3 && sphere.fieldOfView < 10, "field of view " + sphere.fieldOfView)
    }

    function test_elevationLimits() {
        const viewer = loadSettled()
        const sphere = sphereOf(viewer)
        // five steps up reach the pole, a sixth stays there
        for (let i = 0; i < 6; ++i) {
            press(Qt.Key_Up)
            waitForKeySteps(viewer)
        }
        fuzzyCompare(sphere.elevation, 90, 1e-6)

        // dragging far beyond a pole stops at it
        const mouse = findChild(viewer, "mousearea")
        mousePress(mouse, 400, 20, Qt.LeftButton)
        mouseMove(mouse, 400, 590, -1, Qt.LeftButton)
        mouseMove(mouse, 400, 5, -1, Qt.LeftButton)
        mouseRelease(mouse, 400, 5, Qt.LeftButton)
        waitForView(sphere, 180, 90 - 128 * 15 / 600, 90)
        // each drag turns from where its press found the view
        const down = 90 - 128 * 15 / 600 - 128 * 585 / 600
        for (const expected of [down, -90]) {
            mousePress(mouse, 400, 590, Qt.LeftButton)
            mouseMove(mouse, 400, 5, -1, Qt.LeftButton)
            mouseRelease(mouse, 400, 5, Qt.LeftButton)
            waitForView(sphere, 180, expected, 90)
        }
    }

    // In an image area 600 high the view turns by 128 x tan(fov / 2) / 600
    // degrees per pixel: right lowers the azimuth, down raises the elevation.
    function test_drag_data() {
        const perPixel = fov => 128 * Math.tan(fov * Math.PI / 360) / 600
        return [
            { tag: "100 right at 90", fov: 90, dx: 100, dy: 0, view: [180 - 21.3333333, 0] },
            { tag: "100 left at 90", fov: 90, dx: -100, dy: 0, view: [180 + 21.3333333, 0] },
            { tag: "60 down at 90", fov: 90, dx: 0, dy: 60, view: [180, 12.8] },
            { tag: "diagonal at 60", fov: 60, dx: 150, dy: -90, view: [180 - 150 * perPixel(60), -90 * perPixel(60)] },
            { tag: "past 0", fov: 90, dx: 900, dy: 0, view: [180 - 192 + 360, 0] },
        ]
    }

    function test_drag(data) {
        const viewer = loadSettled()
        const sphere = sphereOf(viewer)
        if (data.fov !== 90) {
            sphere.fieldOfView = data.fov
            waitForView(sphere, 180, 0, data.fov)
        }
        const mouse = findChild(viewer, "mousearea")
        const sx = data.dx < 0 ? 700 : 20
        const sy = data.dy < 0 ? 500 : 100
        compare(viewer.glideDuration, 50)
        mousePress(mouse, sx, sy, Qt.LeftButton)
        // no glide while the button is held
        compare(viewer.glideDuration, 0)
        mouseMove(mouse, sx + data.dx / 2, sy + data.dy / 2, -1, Qt.LeftButton)
        mouseMove(mouse, sx + data.dx, sy + data.dy, -1, Qt.LeftButton)
        waitForView(sphere, data.view[0], data.view[1], data.fov)
        mouseRelease(mouse, sx + data.dx, sy + data.dy, Qt.LeftButton)
        compare(viewer.glideDuration, 50)
    }

    // One notch is 120 eighths of a degree.
    function test_wheel_data() {
        return [
            { tag: "notch away", dx: 0, dy: 120, modifiers: Qt.NoModifier, view: [180, 0, 84] },
            { tag: "notch towards", dx: 0, dy: -120, modifiers: Qt.NoModifier, view: [180, 0, 96] },
            { tag: "half notch away", dx: 0, dy: 60, modifiers: Qt.NoModifier, view: [180, 0, 87] },
            { tag: "notch away with control", dx: 0, dy: 120, modifiers: Qt.ControlModifier, view: [180, -6, 90] },
            { tag: "sideways with control", dx: 120, dy: 0, modifiers: Qt.ControlModifier, view: [192, 0, 90] },
            { tag: "both with control", dx: -240, dy: -120, modifiers: Qt.ControlModifier, view: [156, 6, 90] },
            { tag: "sideways without control", dx: 120, dy: 0, modifiers: Qt.NoModifier, view: [180, 0, 90] },
        ]
    }

    function test_wheel(data) {
        const viewer = loadSettled()
        const sphere = sphereOf(viewer)
        mouseWheel(findChild(viewer, "mousearea"), 300, 300, data.dx, data.dy, Qt.NoButton, data.modifiers)
        waitForView(sphere, data.view[0], data.view[1], data.view[2])
    }

    function test_pressStopsSwing() {
        const viewer = load()
        const sphere = sphereOf(viewer)
        const swing = findChild(viewer, "leftrightani")
        tryCompare(swing, "running", true, 1000)
        tryVerify(() => sphere.azimuth > 182, 1000)
        mousePress(findChild(viewer, "mousearea"), 300, 300, Qt.LeftButton)
        verify(!swing.running)
        // the view stays where the swing was stopped
        const stopped = sphere.azimuth
        wait(200)
        compare(sphere.azimuth, stopped)
        verify(stopped > 182)
        mouseRelease(findChild(viewer, "mousearea"), 300, 300, Qt.LeftButton)
    }

    function test_wheelLeavesSwing() {
        const viewer = load()
        const sphere = sphereOf(viewer)
        const swing = findChild(viewer, "leftrightani")
        tryCompare(swing, "running", true, 1000)
        mouseWheel(findChild(viewer, "mousearea"), 300, 300, 0, 120)
        verify(swing.running)
        tryCompare(sphere, "fieldOfView", 84, 1000)
        tryCompare(swing, "running", false, 2000)
        fuzzyCompare(sphere.azimuth, 180, 1e-6)
    }

    function test_keyStopsSwing() {
        const viewer = load()
        const sphere = sphereOf(viewer)
        const swing = findChild(viewer, "leftrightani")
        tryCompare(swing, "running", true, 1000)
        tryVerify(() => sphere.azimuth > 182, 1000)
        const before = sphere.azimuth
        press(Qt.Key_Down)
        verify(!swing.running)
        waitForKeySteps(viewer)
        compare(sphere.azimuth, before)
        fuzzyCompare(sphere.elevation, -18, 1e-6)
    }

    // Two fingers: the field of view shrinks as they spread, by the ratio
    // of the distances between them at the start and now.
    function test_pinch() {
        const viewer = load()
        const sphere = sphereOf(viewer)
        const swing = findChild(viewer, "leftrightani")
        tryCompare(swing, "running", true, 1000)
        const area = findChild(viewer, "pincharea")
        const touch = touchEvent(area)
        touch.press(0, area, 300, 300).press(1, area, 400, 300).commit()
        for (const spread of [10, 20, 30, 40, 50]) {
            touch.move(0, area, 300 - spread, 300).move(1, area, 400 + spread, 300).commit()
            wait(20)
        }
        verify(!swing.running)
        const stopped = sphere.azimuth
        // 100 apart at the start, 200 now: half the field of view
        tryVerify(() => Math.abs(sphere.fieldOfView - 45) < 1e-3, 1000, "field of view " + sphere.fieldOfView)
        touch.release(0, area, 250, 300).release(1, area, 450, 300).commit()
        compare(sphere.azimuth, stopped)
    }

    function test_doubleClick_data() {
        return [
            { tag: "window", fullscreen: false, toFullscreen: 1, toNormal: 0 },
            { tag: "full screen", fullscreen: true, toFullscreen: 0, toNormal: 1 },
        ]
    }

    function test_doubleClick(data) {
        const viewer = loadSettled()
        GYCConstants.mainwindowIsFullscreen = data.fullscreen
        mouseDoubleClickSequence(findChild(viewer, "mousearea"), 300, 300, Qt.LeftButton)
        compare(fullscreenSpy.count, data.toFullscreen)
        compare(normalSpy.count, data.toNormal)
    }

    // the panorama takes no right clicks: the area's context menu opens
    function test_rightClick() {
        const viewer = loadSettled()
        mouseClick(findChild(viewer, "mousearea"), 300, 300, Qt.RightButton)
        compare(contextMenuSpy.count, 1)
        mouseDoubleClickSequence(findChild(viewer, "mousearea"), 300, 300, Qt.RightButton)
        compare(fullscreenSpy.count + normalSpy.count, 0)
    }

    // the viewer lies on the area itself, and leaves it when unloaded
    function test_leavesWhenUnloaded() {
        const viewer = load()
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 1000)
        compare(viewer.parent, area)
        GYCNotify.loadNewFile("")
        verify(!viewer.visible || viewer.parent !== area)
        // its painted size no longer follows the settings
        GYCSettings.defaultWindowWidth = 400
        compare(GYCConstants.imagePaintedSize, Qt.size(690, 450))
        compare(GYCConstants.imageStatus, Image.Null)
    }

    function test_unknownDirections() {
        const viewer = loadSettled()
        const sphere = sphereOf(viewer)
        ignoreWarning(/unknown zoom direction: sideways/)
        viewer.zoom("sideways")
        ignoreWarning(/unknown view direction: backwards/)
        viewer.moveView("backwards")
        wait(250)
        compare([sphere.azimuth, sphere.elevation, sphere.fieldOfView], [180, 0, 90])
    }
}
