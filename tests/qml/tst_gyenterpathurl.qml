import QtQuick
import QtTest
import Glimmora 1.0

// The window for typing a path or URL: what it loads, what it refuses, and
// how it shows itself again.
TestCase {
    id: testcase
    name: "GYEnterPathUrl"
    when: windowShown

    Component {
        id: windowComponent
        GYEnterPathUrl {}
    }

    SignalSpy { id: loadSpy; target: GYCNotify; signalName: "loadNewFile" }
    SignalSpy { id: resetFocusSpy; target: GYCNotify; signalName: "resetFocus" }

    property var win: null
    readonly property string unsupported: gyTestDir + "/unknown bytes.qqz"
    readonly property string markdown: gyTestDir + "/READ ME.md"
    readonly property string log: gyTestDir + "/build.log"
    readonly property string missing: "The file does not exist."
    readonly property string notSupported: "Content not supported"

    function initTestCase() {
        // bytes of no known kind under an ending nobody lists
        gyNative.writeFile(unsupported, "\u0001\u0002\u0003\u0004\u0005\u0006\u0007\u000e\u000f")
        // text under endings no list holds
        gyNative.writeFile(markdown, "# Read me\n\nSome *text*.\n")
        gyNative.writeFile(log, "12:00:01 started\n")
    }

    function init() {
        GYCConstants.windowEnterPathVisible = false
        win = createTemporaryObject(windowComponent, testcase)
        verify(win !== null)
        tryCompare(win, "visible", true)
        compare(GYCConstants.windowEnterPathVisible, true)
        tryVerify(() => child("textinput").activeFocus)
        loadSpy.clear()
        resetFocusSpy.clear()
    }

    function cleanup() {
        if (win && win.visible)
            win.close()
    }

    function child(name) {
        const item = findChild(win.contentItem, name)
        verify(item !== null, name)
        return item
    }

    function clickOn(item) {
        const pos = item.mapToItem(win.contentItem, item.width / 2, item.height / 2)
        gyNative.mouseClick(win, pos.x, pos.y)
    }

    function test_window() {
        compare(win.title, "Enter a path or URL")
        compare(win.width, 250)
        compare(win.modality, Qt.ApplicationModal)
        const column = child("contcol")
        compare(column.y, 10)
        compare(win.height, Math.round(column.height + 15))
        compare(child("heading").text, "Enter a path or URL")
        compare(child("heading").font.pointSize, 12)
        verify(child("heading").font.bold)
        compare(child("errormsg").text, "The file does not exist.")
        compare(child("errormsg").color, Qt.color("red"))
        verify(!child("errormsg").visible)
        compare(child("loadbutton").text, "Load")
        compare(child("cancelbutton").text, "Cancel")
        verify(child("loadbutton").font.bold)
        const frame = child("inputframe")
        compare(frame.x, 2)
        compare(frame.width, 246)
        compare(frame.border.color, Qt.color("#88000000"))
        compare(frame.radius, 5)
        // no strip of its own: the buttons stand in the column
        verify(!child("stripbutton").visible)
        verify(!child("catchKeyPress").activeFocus)
    }

    // how the entry is handed in: Return, keypad Enter or a click on Load
    function accept(how) {
        if (how === "return")
            gyNative.keyClick(win, Qt.Key_Return, Qt.NoModifier)
        else if (how === "enter")
            gyNative.keyClick(win, Qt.Key_Enter, Qt.KeypadModifier)
        else
            clickOn(child("loadbutton"))
    }

    function test_accept_data() {
        // error: the error line's text when nothing loads
        const rows = [
            { tag: "existing supported file", text: gyTestImage, loads: true },
            { tag: "file URL of it", text: "file://" + gyTestImage, loads: true },
            { tag: "https address", text: "https://example.org/a page", loads: true },
            { tag: "markdown", text: markdown, loads: true },
            { tag: "log", text: log, loads: true },
            { tag: "blank before https", text: " https://example.org/a", loads: false, error: missing },
            { tag: "empty", text: "", loads: false, error: missing },
            { tag: "folder", text: gyTestDir, loads: false, error: notSupported },
            { tag: "tilde path", text: "~/x", loads: false, error: missing },
            { tag: "missing file", text: gyTestDir + "/gone.png", loads: false, error: missing },
            { tag: "missing markdown", text: gyTestDir + "/gone.md", loads: false, error: missing },
            { tag: "unsupported file", text: unsupported, loads: false, error: notSupported },
            { tag: "file URL of an unsupported file", text: "file://" + unsupported.replace(/ /g, "%20"), loads: false,
              error: notSupported }
        ]
        const table = []
        for (const how of ["return", "enter", "load button"])
            for (const row of rows)
                table.push({ tag: row.tag + " by " + how, text: row.text, loads: row.loads, error: row.error, how: how })
        return table
    }

    function test_accept(data) {
        const input = child("textinput")
        const error = child("errormsg")
        const shortHeight = win.height
        input.text = data.text
        accept(data.how)
        // (a file whose name does not tell is answered once its content
        // has been looked at)
        if (data.loads) {
            // sent exactly as typed, prefix and all
            tryCompare(loadSpy, "count", 1, 10000)
            compare(loadSpy.signalArguments[0][0], data.text)
            tryCompare(win, "visible", false)
            compare(GYCConstants.windowEnterPathVisible, false)
            verify(!error.visible)
        } else {
            tryVerify(() => error.visible, 10000)
            compare(loadSpy.count, 0)
            compare(error.text, data.error)
            compare(win.visible, true)
            compare(input.text, data.text)
            // the window grows by the error and its spacing
            tryCompare(win, "height", Math.round(shortHeight + error.height + 10))
        }
        // closing never hands the keys back
        compare(resetFocusSpy.count, 0)
    }

    function test_errorHiddenAtNextShow() {
        const input = child("textinput")
        const error = child("errormsg")
        const shortHeight = win.height
        input.text = gyTestDir + "/gone.png"
        gyNative.keyClick(win, Qt.Key_Return, Qt.NoModifier)
        verify(error.visible)
        // editing does not hide it
        gyNative.keyClick(win, Qt.Key_X, Qt.NoModifier)
        compare(input.text, gyTestDir + "/gone.pngx")
        verify(error.visible)
        // Esc closes without loading; the error stays until the next showing
        gyNative.keyClick(win, Qt.Key_Escape, Qt.NoModifier)
        tryCompare(win, "visible", false)
        compare(loadSpy.count, 0)
        compare(resetFocusSpy.count, 0)
        verify(error.visible)

        GYCNotify.showSubWindow("enterpath")
        tryCompare(win, "visible", true)
        verify(!error.visible)
        tryCompare(win, "height", shortHeight)
        verify(input.activeFocus)
        // the previous entry selected, so that typing replaces it
        compare(input.selectedText, gyTestDir + "/gone.pngx")
        gyNative.keyClick(win, Qt.Key_A, Qt.NoModifier)
        compare(input.text, "a")
    }

    // the error line tells about the entry of the last attempt
    function test_errorFollowsTheEntry() {
        const input = child("textinput")
        const error = child("errormsg")
        for (const [text, expected] of [[unsupported, notSupported], [gyTestDir + "/gone.png", missing],
                                        [unsupported, notSupported]]) {
            input.text = text
            gyNative.keyClick(win, Qt.Key_Return, Qt.NoModifier)
            // (each entry's error differs from the one before)
            tryCompare(error, "text", expected, 10000)
            verify(error.visible)
        }
        compare(loadSpy.count, 0)
    }

    function test_showAgainAfterLoad() {
        const input = child("textinput")
        input.text = gyTestImage
        gyNative.keyClick(win, Qt.Key_Return, Qt.NoModifier)
        tryCompare(win, "visible", false)
        GYCNotify.showSubWindow("settings")
        wait(20)
        compare(win.visible, false)
        GYCNotify.showSubWindow("enterpath")
        tryCompare(win, "visible", true)
        compare(input.selectedText, gyTestImage)
    }

    function test_cancelAndWindowManager() {
        child("textinput").text = gyTestImage
        clickOn(child("cancelbutton"))
        tryCompare(win, "visible", false)
        compare(loadSpy.count, 0)
        compare(GYCConstants.windowEnterPathVisible, false)
        GYCNotify.showSubWindow("enterpath")
        tryCompare(win, "visible", true)
        win.close()
        tryCompare(win, "visible", false)
        compare(GYCConstants.windowEnterPathVisible, false)
        compare(loadSpy.count, 0)
        compare(resetFocusSpy.count, 0)
    }
}
