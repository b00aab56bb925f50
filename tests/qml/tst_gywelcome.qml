import QtQuick
import QtTest
import Glimmora 1.0
import "../../qml/windows/GYProjectInfo.js" as ProjectInfo

// The Welcome window's page: shown only when asked to, its texts, and its
// ways of closing.
TestCase {
    id: testcase
    name: "GYWelcome"
    when: windowShown

    Component {
        id: windowComponent
        GYWelcome {}
    }

    SignalSpy { id: resetFocusSpy; target: GYCNotify; signalName: "resetFocus" }

    property var win: null

    function init() {
        GYCConstants.windowWelcomeVisible = false
        win = createTemporaryObject(windowComponent, testcase)
        verify(win !== null)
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

    function test_onlyShownWhenCalled() {
        wait(50)
        compare(win.visible, false)
        // it has no name to be requested by
        for (const name of ["welcome", "about", "help", ""])
            GYCNotify.showSubWindow(name)
        wait(50)
        compare(win.visible, false)
        compare(GYCConstants.windowWelcomeVisible, false)
        win.show()
        tryCompare(win, "visible", true)
        compare(GYCConstants.windowWelcomeVisible, true)
        verify(child("catchKeyPress").activeFocus)
    }

    function test_texts_data() {
        return [
            { tag: "heading", text: "Welcome to Glimmora", bold: true },
            { tag: "purpose", text: "Glimmora is a simple application for previewing all kinds of files.", bold: true },
            { tag: "lightweight", text: "It is optimized for speed and lightweight and thus does not have all the features one might expect from an image/document viewer. You can always pass on a file to an external application through a button and shortcut. The selection of external applications can be adjusted freely.", bold: false },
            { tag: "systemtray", text: "When not in use, Glimmora sits idle in the system tray, ready to be shown as instanteneously as possible.", bold: false },
            { tag: "contact", text: "Questions? Feedback? Send me an email: " + ProjectInfo.contact, bold: true },
            { tag: "website", text: "Also check out the website: " + ProjectInfo.website, bold: false }
        ]
    }

    function test_texts(data) {
        const text = child(data.tag)
        compare(text.text, data.text)
        compare(text.font.bold, data.bold)
        compare(text.width, win.width - 10)
        compare(text.wrapMode, data.tag === "heading" ? Text.NoWrap : Text.WrapAtWordBoundaryOrAnywhere)
    }

    function test_window() {
        compare(win.title, "Welcome to Glimmora")
        compare(win.width, 500)
        compare(win.height, 350)
        compare(child("heading").font.pointSize, 20)
        compare(child("stripbutton").text, "Get started")
        verify(child("page").clip)
    }

    function test_closing_data() {
        return [
            { tag: "get started" },
            { tag: "escape", key: Qt.Key_Escape, mods: Qt.NoModifier },
            { tag: "shift escape", key: Qt.Key_Escape, mods: Qt.ShiftModifier },
            { tag: "return", key: Qt.Key_Return, mods: Qt.NoModifier },
            { tag: "keypad enter", key: Qt.Key_Enter, mods: Qt.KeypadModifier },
            { tag: "window manager" }
        ]
    }

    function test_closing(data) {
        win.show()
        tryCompare(win, "visible", true)
        waitForRendering(win.contentItem)
        gyNative.keyClick(win, Qt.Key_Q, Qt.ControlModifier)
        compare(win.visible, true)
        if (data.key !== undefined) {
            gyNative.keyClick(win, data.key, data.mods)
        } else if (data.tag === "get started") {
            const button = child("stripbutton")
            const pos = button.mapToItem(win.contentItem, button.width / 2, button.height / 2)
            gyNative.mouseClick(win, pos.x, pos.y)
        } else {
            win.close()
        }
        tryCompare(win, "visible", false)
        compare(GYCConstants.windowWelcomeVisible, false)
        compare(resetFocusSpy.count, 1)
    }
}
