import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYTopRow"
    width: 840
    height: 400
    when: windowShown
    visible: true

    // stands for the main window's content: the image area below the bar,
    // as the main window stacks them, with room above for the hidden bar
    Item {
        id: content
        x: 20
        y: 60
        width: 800
        height: 320
    }

    Component {
        id: imageComponent
        GYImage {}
    }
    Component {
        id: toprowComponent
        GYTopRow {}
    }

    SignalSpy { id: requestFileSpy; target: GYCNotify; signalName: "requestNewFile" }
    SignalSpy { id: subWindowSpy; target: GYCNotify; signalName: "showSubWindow" }
    SignalSpy { id: rotationSpy; target: GYCNotify; signalName: "addRotation" }
    SignalSpy { id: loadSpy; target: GYCNotify; signalName: "loadNewFile" }
    SignalSpy { id: closeMenusSpy; target: GYCNotify; signalName: "closeAllMenus" }
    SignalSpy { id: maximizeSpy; target: GYCNotify; signalName: "mainwindowToggleMaximized" }
    SignalSpy { id: moveSpy; target: GYCNotify; signalName: "mainwindowStartSystemMove" }
    SignalSpy { id: contextMenuSpy; target: GYCNotify; signalName: "showMainContextMenu" }
    SignalSpy { id: extNotSetSpy; target: GYCNotify; signalName: "showExtNotSet" }
    SignalSpy { id: closeSpy; target: GYCNotify; signalName: "mainwindowClose" }

    property var spies: [requestFileSpy, subWindowSpy, rotationSpy, loadSpy, closeMenusSpy, maximizeSpy, moveSpy,
                         contextMenuSpy, extNotSetSpy, closeSpy]

    function init() {
        GYCSettings.topBarAutoHide = false
        GYCSettings.defaultAppShortcut = "E"
        GYCConstants.mainwindowWidth = 800
        GYCConstants.mainwindowHeight = 320
        GYCConstants.toprowForceVisible = false
        GYCConstants.menuIsOpen = false
        GYCConstants.currentSource = ""
        GYCConstants.currentType = ""
        GYCConstants.currentStreamVideoDirectURL = ""
        mouseMove(testcase, 830, 390)
        for (const spy of spies)
            spy.clear()
    }

    function cleanup() {
        GYCNotify.closeAllMenus()
        GYCConstants.currentStreamVideoDirectURL = ""
    }

    function makeBar() {
        const bar = createTemporaryObject(toprowComponent, content)
        verify(bar !== null)
        settle(bar)
        return bar
    }

    // the rows have placed their buttons (and a pending menu-state change
    // has run its course, as before any click a person makes)
    function settle(bar) {
        tryVerify(() => !isPolishScheduled(findChild(bar, "leftrow")) && !isPolishScheduled(findChild(bar, "rightrow")))
        wait(10)
    }

    function button(bar, name) {
        const found = findChild(bar, name)
        verify(found !== null, name)
        return found
    }

    function shownButtons(row) {
        const names = []
        for (let i = 0; i < row.children.length; ++i)
            if (row.children[i].visible)
                names.push(row.children[i].objectName)
        return names
    }

    function test_geometry() {
        const bar = makeBar()
        compare([bar.x, bar.y, bar.width, bar.height], [-1, -1, 802, 40])
        compare(bar.color, Qt.color("#aa000000"))
        compare(bar.border.width, 1)
        compare(bar.border.color, Qt.color("white"))

        const left = button(bar, "leftrow")
        compare([left.x, left.y], [0, 1])
        const right = button(bar, "rightrow")
        compare([right.y, right.width, right.height], [0, 3 * 38, 38])
        compare(right.x + right.width, bar.width)

        // the last button ends at window column 800, just beyond the edge
        const exit = button(bar, "exitbut")
        compare(exit.mapToItem(content, exit.width, 0).x, 801)
        compare(exit.mapToItem(content, 0, 0).y, -1)
        compare(button(bar, "openbut").mapToItem(content, 0, 0).y, 0)

        // every button has its right line, the first of the right group its
        // left one too
        for (const name of ["openbut", "enterbut", "settingsbut", "openwithdefaultbut", "rotleftbut", "rotrightbut",
                            "downbut", "reloadbutton", "mediainfobutton", "aboutbut", "helpbut", "exitbut"]) {
            const b = button(bar, name)
            compare([b.width, b.height], [38, 38], name)
            verify(b.borderRight, name)
            compare(b.borderLeft, name === "aboutbut", name)
        }

        GYCConstants.mainwindowWidth = 500
        compare(bar.width, 502)
        compare(right.x + right.width, 502)
    }

    function test_shownButtons_data() {
        const always = ["openbut", "enterbut", "settingsbut", "openwithdefaultbut"]
        const rotate = always.concat(["rotleftbut", "rotrightbut"])
        const media = always.concat(["mediainfobutton"])
        const file = gyTestImage
        const web = "https://example.org/watch"
        return [
            { tag: "no file loaded", source: "", type: "", stream: "", shown: always },
            { tag: "unloaded after a picture", source: "", type: "img", stream: "", shown: always },
            { tag: "unloaded after audio", source: "", type: "aud", stream: "", shown: media },
            { tag: "unloaded after a video", source: "", type: "vid", stream: "", shown: media },
            { tag: "unloaded after a web page", source: "", type: "url", stream: "", shown: always },
            { tag: "picture", source: file, type: "img", stream: "", shown: rotate },
            { tag: "document", source: file, type: "doc", stream: "", shown: rotate },
            { tag: "archive", source: file, type: "arc", stream: "", shown: rotate },
            { tag: "animation", source: file, type: "ani", stream: "", shown: rotate },
            { tag: "svg", source: file, type: "svg", stream: "", shown: rotate },
            { tag: "video", source: file, type: "vid", stream: "", shown: media },
            { tag: "audio", source: file, type: "aud", stream: "", shown: media },
            { tag: "web page", source: web, type: "url", stream: "", shown: always.concat(["reloadbutton"]) },
            { tag: "online video", source: web, type: "url", stream: "https://cdn.example.org/v.mp4",
              shown: always.concat(["downbut", "reloadbutton"]) },
            { tag: "panorama", source: file, type: "sph", stream: "", shown: always },
            { tag: "text", source: file, type: "txt", stream: "", shown: always },
            { tag: "e-book", source: file, type: "bok", stream: "", shown: always },
        ]
    }

    function test_shownButtons(data) {
        const bar = makeBar()
        GYCConstants.currentSource = data.source
        GYCConstants.currentType = data.type
        GYCConstants.currentStreamVideoDirectURL = data.stream
        const left = button(bar, "leftrow")
        compare(shownButtons(left), data.shown)
        compare(shownButtons(button(bar, "rightrow")), ["aboutbut", "helpbut", "exitbut"])
        // hidden buttons take no room
        tryCompare(left, "width", 38 * data.shown.length)
        let x = 0
        for (let i = 0; i < left.children.length; ++i) {
            const b = left.children[i]
            if (!b.visible)
                continue
            compare(b.x, x, b.objectName)
            x += 38
        }
        // only the external-application button is dimmed, and only without
        // a file
        const external = button(bar, "openwithdefaultbut")
        compare(external.active, data.source !== "")
        for (let i = 0; i < left.children.length; ++i)
            if (left.children[i] !== external)
                verify(left.children[i].active)
    }

    function test_commands_data() {
        return [
            { tag: "open", name: "openbut", icon: "open", tooltip: "Open a file (Ctrl+O)", spy: "requestFile", args: [] },
            { tag: "enter path", name: "enterbut", icon: "textedit", tooltip: "Type in a path or URL (Ctrl+U)",
              spy: "subWindow", args: ["enterpath"] },
            { tag: "settings", name: "settingsbut", icon: "settings", tooltip: "Open settings (Ctrl+P)", spy: "subWindow",
              args: ["settings"] },
            { tag: "rotate left", name: "rotleftbut", icon: "rotateleft", tooltip: "Rotate image to the left",
              spy: "rotation", args: [-90] },
            { tag: "rotate right", name: "rotrightbut", icon: "rotateright", tooltip: "Rotate image to the right",
              spy: "rotation", args: [90] },
            { tag: "reload", name: "reloadbutton", icon: "reload", tooltip: "Reload website or online video", spy: "load",
              args: ["https://example.org/watch"], type: "url", source: "https://example.org/watch" },
            { tag: "media info", name: "mediainfobutton", icon: "info", tooltip: "Show media info", spy: "subWindow",
              args: ["mediainfo"], type: "vid" },
            { tag: "about", name: "aboutbut", icon: "about", tooltip: "About Glimmora (Ctrl+I)", spy: "subWindow",
              args: ["about"] },
            { tag: "help", name: "helpbut", icon: "help", tooltip: "Help (F1)", spy: "subWindow", args: ["help"] },
        ]
    }

    function test_commands(data) {
        const spyOf = { requestFile: requestFileSpy, subWindow: subWindowSpy, rotation: rotationSpy, load: loadSpy }
        const bar = makeBar()
        GYCConstants.currentSource = data.source || gyTestImage
        GYCConstants.currentType = data.type || "img"
        settle(bar)
        const b = button(bar, data.name)
        verify(b.visible)
        compare(b.source, "image://svg/:/" + data.icon + ".svg")
        compare(b.tooltip, data.tooltip)

        mouseClick(b)
        const spy = spyOf[data.spy]
        compare(spy.count, 1)
        compare(spy.signalArguments[0].length, data.args.length)
        for (let i = 0; i < data.args.length; ++i)
            compare(spy.signalArguments[0][i], data.args[i])
        // the click stays on the button
        compare(moveSpy.count, 0)
        compare(closeMenusSpy.count, 0)
    }

    function test_externalTooltipFollowsTheSetting() {
        const bar = makeBar()
        const external = button(bar, "openwithdefaultbut")
        compare(external.tooltip, "Open in external application (E)")
        GYCSettings.defaultAppShortcut = "Ctrl+Shift+E"
        compare(external.tooltip, "Open in external application (Ctrl+Shift+E)")
    }

    function test_externalWithoutFile() {
        const bar = makeBar()
        const external = button(bar, "openwithdefaultbut")
        verify(!external.active)
        for (const mouseButton of [Qt.LeftButton, Qt.RightButton])
            mouseClick(external, 19, 19, mouseButton)
        wait(100)
        // nothing at all: no command, no menu, no window move
        for (const spy of spies)
            compare(spy.count, 0, spy.signalName)
        verify(!GYCConstants.menuIsOpen)
        // the tooltip still explains it
        mouseMove(external, 19, 19)
        const tip = findChild(external, "tooltipitem")
        tryCompare(tip, "visible", true, 1500)
        compare(tip.text, "No file loaded")
    }

    function test_titleBar() {
        const bar = makeBar()
        const area = button(bar, "barmouse")
        // the empty part between the groups
        const x = 500
        const y = 20
        compare(area.cursorShape, Qt.ArrowCursor)

        // a press alone hands nothing to the window manager: the second
        // click of a double click must reach the bar
        mousePress(bar, x, y)
        compare(moveSpy.count, 0)
        compare(area.cursorShape, Qt.ClosedHandCursor)
        mouseMove(bar, x + 2, y + 1, -1, Qt.LeftButton)
        compare(moveSpy.count, 0)
        // moved a few pixels with the button held: the move starts, once
        mouseMove(bar, x + 6, y + 1, -1, Qt.LeftButton)
        compare(moveSpy.count, 1)
        mouseMove(bar, x + 12, y + 3, -1, Qt.LeftButton)
        compare(moveSpy.count, 1)
        mouseRelease(bar, x + 12, y + 3)
        compare(area.cursorShape, Qt.PointingHandCursor)

        mouseDoubleClickSequence(bar, x, y)
        compare(maximizeSpy.count, 1)
        mouseDoubleClickSequence(bar, x, y)
        compare(maximizeSpy.count, 2)
        // without moving the pointer a double click moves nothing
        compare(moveSpy.count, 1)

        // pointer movement without a held button moves nothing either
        mouseMove(bar, x + 40, y)
        compare(moveSpy.count, 1)

        // the right button moves nothing, dragged or not
        mousePress(bar, x, y, Qt.RightButton)
        mouseMove(bar, x + 20, y, -1, Qt.RightButton)
        mouseRelease(bar, x + 20, y, Qt.RightButton)
        compare(moveSpy.count, 1)
        compare(contextMenuSpy.count, 1)
        mouseClick(bar, x, y, Qt.RightButton)
        compare(contextMenuSpy.count, 2)
        compare(moveSpy.count, 1)

        // a right click on a button opens the button's menu instead
        mouseClick(button(bar, "openbut"), 19, 19, Qt.RightButton)
        compare(contextMenuSpy.count, 2)
        tryVerify(() => GYCConstants.menuIsOpen, 1000)
    }

    function test_clicksWhileMenuOpen() {
        const bar = makeBar()
        const open = button(bar, "openbut")
        GYCConstants.menuIsOpen = true

        // left clicks on a button or the background only close menus
        mouseClick(open)
        mouseClick(bar, 500, 20)
        compare(closeMenusSpy.count, 2)
        compare(requestFileSpy.count, 0)
        compare(moveSpy.count, 0)
        // right clicks pass
        mouseClick(bar, 500, 20, Qt.RightButton)
        compare(contextMenuSpy.count, 1)

        GYCConstants.menuIsOpen = false
        settle(bar)
        mouseClick(open)
        compare(requestFileSpy.count, 1)
        compare(closeMenusSpy.count, 2)
    }

    function test_clickBesideAnOpenButtonMenu() {
        const bar = makeBar()
        // a button's own menu is open ...
        const settings = button(bar, "settingsbut")
        mouseClick(settings, 19, 19, Qt.RightButton)
        const menu = findChild(settings, "buttonmenu")
        tryCompare(menu, "opened", true, 1000)
        verify(GYCConstants.menuIsOpen)
        // ... and a left click on another button closes it and does nothing else
        mouseClick(button(bar, "openbut"))
        tryCompare(menu, "visible", false, 1000)
        verify(!GYCConstants.menuIsOpen)
        compare(requestFileSpy.count, 0)
        compare(subWindowSpy.count, 0)
        // the next click counts
        settle(bar)
        mouseClick(button(bar, "openbut"))
        compare(requestFileSpy.count, 1)
    }

    function test_autoHide() {
        const image = createTemporaryObject(imageComponent, content)
        const bar = makeBar()
        compare(bar.y, -1)

        GYCSettings.topBarAutoHide = true
        tryCompare(bar, "y", -42, 500)

        // the pointer near the window's top edge brings it in, slowly at
        // first and fast at the end
        mouseMove(image, 200, 150)
        mouseMove(image, 200, 10)
        verify(GYCConstants.toprowForceVisible)
        wait(100)
        verify(bar.y < -35, bar.y)
        tryCompare(bar, "y", -1, 300)

        // lower down it slides out again
        mouseMove(image, 200, 150)
        verify(!GYCConstants.toprowForceVisible)
        tryCompare(bar, "y", -42, 500)

        // without auto-hide it stays
        GYCSettings.topBarAutoHide = false
        tryCompare(bar, "y", -1, 500)
        mouseMove(image, 200, 200)
        wait(300)
        compare(bar.y, -1)
    }

    function test_colours() {
        const bar = makeBar()
        GYCConstants.currentSource = gyTestImage
        GYCConstants.currentType = "img"
        settle(bar)
        wait(300)
        const shot = grabImage(content)
        // the bottom line of the border, at window row 38
        for (const x of [300, 500, 700])
            verify(Qt.colorEqual(shot.pixel(x, 38), "#ffffff"), shot.pixel(x, 38))
        // the white separators after each button of the left group (the bar
        // begins one column left of the window), and the idle buttons' dark
        // grey beside them
        for (let i = 1; i <= 6; ++i) {
            const line = 38 * i - 2
            verify(Qt.colorEqual(shot.pixel(line, 10), "#ffffff"), "line after button " + i)
            verify(Qt.colorEqual(shot.pixel(line - 3, 4), "#222222"), "button " + i + ": " + shot.pixel(line - 3, 4))
        }
    }
}
