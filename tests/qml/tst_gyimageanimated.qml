import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYImageAnimated"
    width: 820
    height: 500
    when: windowShown
    visible: true

    Component {
        id: imageComponent
        GYImage {}
    }
    Component {
        id: animatedComponent
        GYImageAnimated {}
    }

    // Hands key presses on as the main window's key item does.
    Item {
        id: keyitem
        focus: true
        Keys.onPressed: (event) => GYCNotify.mainwindowKeyPress(event.modifiers, event.key)
    }

    SignalSpy { id: resetFocusSpy; target: GYCNotify; signalName: "resetFocus" }

    // every value imageStatus takes, in order
    property var statuses: []
    Connections {
        target: GYCConstants
        function onImageStatusChanged() { testcase.statuses.push(GYCConstants.imageStatus) }
    }

    property Item area: null

    function init() {
        GYCSettings.topBarAutoHide = false
        GYCSettings.maximizeImageSizeAndAdjustWindow = true
        // a window that adapts to its content decodes for this size
        GYCSettings.defaultWindowWidth = 500
        GYCSettings.defaultWindowHeight = 400
        // an image area of 790 x 350
        GYCConstants.mainwindowWidth = 800
        GYCConstants.mainwindowHeight = 400
        GYCConstants.mainwindowIsMaximized = false
        GYCConstants.mainwindowIsFullscreen = false
        GYCConstants.menuIsOpen = false
        GYCConstants.currentSource = ""
        GYCConstants.imageStatus = 0
        GYCConstants.imageRotation = 0
        area = createTemporaryObject(imageComponent, testcase)
        verify(area !== null)
        keyitem.forceActiveFocus()
        resetFocusSpy.clear()
        statuses = []
    }

    // Loads the named file into the area and returns its viewer once ready
    // (the viewer is made once the file's frames have been looked at).
    function loadReady(name) {
        GYCNotify.loadNewFile(gyTestDir + "/" + name)
        const loader = findChild(area, "imageloader")
        tryVerify(() => loader.item !== null, 10000)
        const viewer = loader.item
        compare(viewer.objectName, "GYImageAnimated")
        compare(GYCConstants.currentType, "ani")
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        return viewer
    }

    // A viewer made for the named file directly, as the area would make it
    // (files of one frame or none are no animations to the area).
    function makeViewer(name) {
        GYCConstants.currentSource = name === "" ? "" : gyTestDir + "/" + name
        GYCConstants.imageStatus = Image.Loading
        const viewer = createTemporaryObject(animatedComponent, area, { imageParent: area })
        verify(viewer !== null)
        return viewer
    }

    function inner(viewer) { return findChild(viewer, "imageitem") }

    // Pauses the viewer and shows frame.
    function pauseAt(viewer, frame) {
        const anim = inner(viewer)
        keyClick(Qt.Key_Space)
        verify(!viewer.running)
        anim.currentFrame = frame
        tryCompare(anim, "currentFrame", frame, 1000)
    }

    function centreColour() {
        const shot = grabImage(area)
        return shot.pixel(area.width / 2, area.height / 2)
    }

    function test_plays() {
        const viewer = loadReady("eight frames.gif")
        const anim = inner(viewer)
        // read beside the interface, its path percent-encoded, its frames
        // fitted into the size a still picture is decoded for
        const source = String(anim.source)
        verify(/^beside:\/+%2F/.test(source) && source.endsWith("%2Feight frames.gif?fit=500x400"), source)
        // (the reader keeps the frames)
        verify(!anim.cache)
        verify(!anim.mipmap)
        verify(anim.asynchronous)
        compare(anim.fillMode, Image.PreserveAspectFit)
        compare(anim.frameCount, 8)
        verify(viewer.running)
        compare(statuses, [Image.Loading, Image.Ready])
        // 8 x 8 fitted into 790 x 350
        compare(GYCConstants.imagePaintedSize, Qt.size(350, 350))
        compare([viewer.x, viewer.y, viewer.width, viewer.height], [0, 0, 790, 350])

        // the frames go on by themselves
        const first = anim.currentFrame
        tryVerify(() => anim.currentFrame !== first, 2000)

        // the bar sits on the image area
        const bar = findChild(area, "controlbar")
        verify(bar !== null)
        compare(bar.parent, area)
        compare(bar.height, 30)
        compare(bar.width, findChild(bar, "controlrow").width + 10)
        compare(findChild(bar, "controlrow").width, 125)
        const slider = findChild(bar, "frameslider")
        compare([slider.from, slider.to], [0, 7])
        compare(findChild(bar, "playpause").source, "image://svg/:/pause.svg")
    }

    function test_frameKeys_data() {
        return [
            { tag: "Right steps on", file: "eight frames.gif", from: 3, key: Qt.Key_Right, to: 4 },
            { tag: "Right wraps to the first", file: "eight frames.gif", from: 7, key: Qt.Key_Right, to: 0 },
            { tag: "Left steps back", file: "eight frames.gif", from: 3, key: Qt.Key_Left, to: 2 },
            { tag: "Left wraps to the last", file: "eight frames.gif", from: 0, key: Qt.Key_Left, to: 7 },
            { tag: "Home", file: "eight frames.gif", from: 5, key: Qt.Key_Home, to: 0 },
            { tag: "End", file: "eight frames.gif", from: 2, key: Qt.Key_End, to: 7 },
            { tag: "other keys do nothing", file: "eight frames.gif", from: 4, key: Qt.Key_Up, to: 4 },
            { tag: "one frame, Left", file: "one frame.gif", from: 0, key: Qt.Key_Left, to: 0 },
            { tag: "one frame, Right", file: "one frame.gif", from: 0, key: Qt.Key_Right, to: 0 },
            { tag: "one frame, End", file: "one frame.gif", from: 0, key: Qt.Key_End, to: 0 },
        ]
    }

    function test_frameKeys(data) {
        const viewer = makeViewer(data.file)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        const anim = inner(viewer)
        const slider = findChild(area, "frameslider")
        compare(slider.to, anim.frameCount - 1)
        pauseAt(viewer, data.from)
        keyClick(data.key)
        compare(anim.currentFrame, data.to)
        // the shown frame and the slider follow
        const colour = gyNative.gifFrameColour(data.to, anim.frameCount)
        tryVerify(() => Qt.colorEqual(centreColour(), colour), 2000, centreColour() + " " + colour)
        compare(slider.value, data.to)
    }

    function test_spacePausesAndResumes() {
        const viewer = loadReady("eight frames.gif")
        const anim = inner(viewer)
        const icon = findChild(area, "playpause")
        pauseAt(viewer, 2)
        compare(icon.source, "image://svg/:/play.svg")
        // paused, it stays on its frame
        wait(400)
        compare(anim.currentFrame, 2)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(anim.currentFrame, 4)
        // resumes from the frame shown
        keyClick(Qt.Key_Space)
        verify(viewer.running)
        compare(icon.source, "image://svg/:/pause.svg")
        tryVerify(() => anim.currentFrame === 5, 1000)

        // the icon does the same
        mouseClick(icon)
        verify(!viewer.running)
        const held = anim.currentFrame
        wait(300)
        compare(anim.currentFrame, held)
        mouseClick(icon)
        verify(viewer.running)
        tryVerify(() => anim.currentFrame !== held, 1000)
    }

    function test_modifiersIgnored_data() {
        return [
            { tag: "Shift+Right", key: Qt.Key_Right, modifiers: Qt.ShiftModifier },
            { tag: "Ctrl+Left", key: Qt.Key_Left, modifiers: Qt.ControlModifier },
            { tag: "Alt+Home", key: Qt.Key_Home, modifiers: Qt.AltModifier },
            { tag: "keypad Right", key: Qt.Key_Right, modifiers: Qt.KeypadModifier },
            { tag: "Shift+Space", key: Qt.Key_Space, modifiers: Qt.ShiftModifier },
        ]
    }

    function test_modifiersIgnored(data) {
        const viewer = loadReady("eight frames.gif")
        const anim = inner(viewer)
        pauseAt(viewer, 3)
        keyClick(data.key, data.modifiers)
        compare(anim.currentFrame, 3)
        verify(!viewer.running)
    }

    // Smoothing compares the width of the frames as fitted with the width
    // the animation is drawn at. In a maximized window the frames are
    // fitted into the area itself (790 x 350, turned with the view), in a
    // window that adapts to its content into the default window size
    // (500 x 400).
    function test_smoothing_data() {
        return [
            { tag: "300 wide in 790", file: "wide300.gif", rotation: 0, maximized: true, frameWidth: 300, smooth: true },
            { tag: "750 wide in 790", file: "wide750.gif", rotation: 0, maximized: true, frameWidth: 750, smooth: false },
            { tag: "quarter turn, 300 wide in 350", file: "wide300.gif", rotation: 90, maximized: true, frameWidth: 300, smooth: false },
            { tag: "quarter turn, 750 fitted to 350", file: "wide750.gif", rotation: -90, maximized: true, frameWidth: 350, smooth: false },
            { tag: "half turn, 750 wide in 790", file: "wide750.gif", rotation: 180, maximized: true, frameWidth: 750, smooth: false },
            { tag: "750 fitted to 500, drawn in 790", file: "wide750.gif", rotation: 0, maximized: false, frameWidth: 500, smooth: true },
            { tag: "quarter turn, 750 fitted to 400, drawn in 350", file: "wide750.gif", rotation: 90, maximized: false, frameWidth: 400, smooth: false },
        ]
    }

    function test_smoothing(data) {
        GYCConstants.mainwindowIsMaximized = data.maximized
        const viewer = loadReady(data.file)
        const anim = inner(viewer)
        GYCNotify.addRotation(data.rotation)
        compare(anim.rotation, data.rotation)
        // a turn that changes the box loads the animation anew, fitted to it
        tryCompare(anim, "implicitWidth", data.frameWidth, 10000)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        compare(anim.sourceSize.width, data.frameWidth)
        compare(anim.smooth, data.smooth)
        verify(!anim.mipmap)
    }

    // The frames as the animation gets them: fitted into the box a still
    // picture is decoded for (the window-fit rule, turned with the view),
    // never enlarged. The box is in the address.
    function test_fittedSize_data() {
        return [
            { tag: "adapting window", file: "large.gif", rotation: 0, maximized: false, box: "500x400", size: Qt.size(500, 375) },
            { tag: "adapting window, quarter turn", file: "large.gif", rotation: 90, maximized: false, box: "400x500", size: Qt.size(400, 300) },
            { tag: "adapting window, quarter turn back", file: "large.gif", rotation: -90, maximized: false, box: "400x500", size: Qt.size(400, 300) },
            { tag: "adapting window, half turn", file: "large.gif", rotation: 180, maximized: false, box: "500x400", size: Qt.size(500, 375) },
            { tag: "maximized", file: "large.gif", rotation: 0, maximized: true, box: "790x350", size: Qt.size(466, 350) },
            { tag: "maximized, quarter turn", file: "large.gif", rotation: 270, maximized: true, box: "350x790", size: Qt.size(350, 262) },
            { tag: "small, never enlarged", file: "eight frames.gif", rotation: 90, maximized: true, box: "350x790", size: Qt.size(8, 8) },
        ]
    }

    function test_fittedSize(data) {
        GYCConstants.mainwindowIsMaximized = data.maximized
        const viewer = loadReady(data.file)
        const anim = inner(viewer)
        GYCNotify.addRotation(data.rotation)
        tryVerify(() => String(anim.source).endsWith("?fit=" + data.box), 10000, String(anim.source))
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        tryCompare(anim, "sourceSize", data.size, 10000)
        compare(Qt.size(anim.implicitWidth, anim.implicitHeight), data.size)
        verify(anim.frameCount > 1)
        // every frame comes so
        pauseAt(viewer, anim.frameCount - 1)
        compare(anim.sourceSize, data.size)
    }

    // A new box (a turn, a window resized by hand) loads the animation
    // anew, on the frame it showed; a paused one stays paused there.
    function test_newBoxKeepsTheFrame_data() {
        return [
            { tag: "quarter turn", turn: 90, byHand: false, box: "400x500" },
            { tag: "resized by hand", turn: 0, byHand: true, box: "790x350" },
        ]
    }

    function test_newBoxKeepsTheFrame(data) {
        const viewer = loadReady("eight frames.gif")
        const anim = inner(viewer)
        pauseAt(viewer, 5)
        const colour = gyNative.gifFrameColour(5, 8)
        tryVerify(() => Qt.colorEqual(centreColour(), colour), 2000, centreColour() + " " + colour)
        const before = String(anim.source)
        if (data.turn !== 0)
            GYCNotify.addRotation(data.turn)
        if (data.byHand)
            GYCConstants.mainwindowManuallyResized = true
        tryVerify(() => String(anim.source).endsWith("?fit=" + data.box), 5000, String(anim.source))
        verify(String(anim.source) !== before)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        tryCompare(anim, "currentFrame", 5, 5000)
        verify(!viewer.running)
        tryVerify(() => Qt.colorEqual(centreColour(), colour), 2000, centreColour() + " " + colour)
        // and steps on from it
        keyClick(Qt.Key_Right)
        compare(anim.currentFrame, 6)
        compare(findChild(area, "frameslider").value, 6)
    }

    function test_nothingLoadedIsSmoothed() {
        const viewer = makeViewer("")
        const anim = inner(viewer)
        compare(String(anim.source), "")
        compare(anim.width, 790)
        verify(anim.smooth)
        // no frames: the keys land on frame 0
        keyClick(Qt.Key_End)
        compare(anim.currentFrame, 0)
        keyClick(Qt.Key_Left)
        compare(anim.currentFrame, 0)
    }

    function test_corruptFileShowsErrorIcon_data() {
        return [
            { tag: "cut after the header", name: "gif_cut_after_header.gif" },
            { tag: "text named gif", name: "text_named.gif", content: "no pictures in here" },
            { tag: "missing", name: "nowhere.gif" },
        ]
    }

    function test_corruptFileShowsErrorIcon(data) {
        if (data.content)
            gyNative.writeFile(gyTestDir + "/" + data.name, data.content)
        const viewer = makeViewer(data.name)
        const errorimage = findChild(viewer, "erroritem")
        tryCompare(errorimage, "source", "image://svg/:/errorimage.svg", 5000)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        compare(statuses[0], Image.Loading)
        compare(statuses[1], Image.Error)
        compare(statuses[statuses.length - 1], Image.Ready)
        verify(errorimage.visible)
        verify(!inner(viewer).visible)
        // the icon's painted size is the content's
        verify(errorimage.paintedWidth > 0)
        compare(GYCConstants.imagePaintedSize, Qt.size(errorimage.paintedWidth, errorimage.paintedHeight))
        // the bar stays
        verify(findChild(area, "controlbar").visible)
    }

    function test_slider() {
        const viewer = loadReady("eight frames.gif")
        const anim = inner(viewer)
        const slider = findChild(area, "frameslider")
        // a playing animation moves the slider without taking the focus
        tryVerify(() => slider.value !== 0, 2000)
        const moved = slider.value
        tryVerify(() => slider.value !== moved, 2000)
        compare(resetFocusSpy.count, 0)

        keyClick(Qt.Key_Space)
        // pressed at the far end: the last frame, and the focus goes back
        mousePress(slider, slider.width - 2, slider.height / 2)
        tryCompare(anim, "currentFrame", 7, 1000)
        verify(resetFocusSpy.count > 0)
        // dragged to about 2.1 of 7: the frame is the value truncated
        const count = resetFocusSpy.count
        mouseMove(slider, slider.leftPadding + slider.availableWidth * 0.3, slider.height / 2)
        mouseRelease(slider, slider.leftPadding + slider.availableWidth * 0.3, slider.height / 2)
        compare(anim.currentFrame, Math.trunc(slider.value))
        verify(anim.currentFrame >= 1 && anim.currentFrame <= 3, anim.currentFrame)
        verify(resetFocusSpy.count > count)
    }

    function test_controlsLeaveWithTheViewer() {
        loadReady("eight frames.gif")
        const bar = findChild(area, "controlbar")
        verify(bar.visible)
        GYCNotify.loadNewFile("")
        verify(!bar.visible)
        verify(!bar.enabled)
        tryVerify(() => findChild(area, "controlbar") === null, 2000)
    }
}
