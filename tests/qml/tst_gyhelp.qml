import QtQuick
import QtTest
import Glimmora 1.0

// The Help window's page: its texts, its link, and wrapping and scrolling
// in a narrow window.
TestCase {
    id: testcase
    name: "GYHelp"
    when: windowShown

    Component {
        id: windowComponent
        GYHelp {}
    }

    property var win: null

    function init() {
        win = createTemporaryObject(windowComponent, testcase)
        verify(win !== null)
        tryCompare(win, "visible", true)
        waitForRendering(win.contentItem)
        gyNative.recordOpenedUrls()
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

    function test_texts_data() {
        return [
            { tag: "heading", start: "Help", wraps: false },
            { tag: "mainwindowkeys", start: "In the main application window, combining the Control modifier", wraps: true },
            { tag: "settingskeys", start: "In the settings window, Escape, Enter, and Return all close the window, and Ctrl+Tab switches between the two tabs.", wraps: true },
            { tag: "helpaboutkeys", start: "In both the Help and About window, either one of Escape, Enter, and Return close the window.", wraps: true },
            { tag: "viewerkeys", start: "When special formats like archives and documents are loaded", wraps: true },
            { tag: "morehelp", start: "Need more help? Then check out the website for Glimmora:", wraps: true },
            { tag: "websiteline", start: "https://", wraps: false }
        ]
    }

    function test_texts(data) {
        const text = child(data.tag)
        verify(text.text.startsWith(data.start), text.text)
        compare(text.width, win.width - 10)
        compare(text.wrapMode, data.wraps ? Text.WrapAtWordBoundaryOrAnywhere : Text.NoWrap)
        compare(text.textFormat === Text.RichText, false)
    }

    function test_page() {
        compare(win.title, "Help")
        compare(child("heading").font.pointSize, 20)
        verify(child("heading").font.bold)
        compare(child("heading").horizontalAlignment, Text.AlignHCenter)
        verify(child("websiteline").font.bold)
        const page = child("page")
        compare(page.x, 5)
        compare(page.y, 5)
        compare(page.height, win.height - 50)
        verify(page.clip)
        compare(child("pagecol").spacing, 10)
        compare(child("stripbutton").text, "Close")
    }

    function test_linkAcrossTheLine() {
        const line = child("websiteline")
        // beside the characters, near the left end of the line
        const pos = line.mapToItem(win.contentItem, 3, line.height / 2)
        gyNative.mouseClick(win, pos.x, pos.y)
        tryCompare(gyNative.openedUrls(), "length", 1)
        compare(gyNative.openedUrls()[0], line.text)
        compare(win.visible, true)
    }

    function test_narrowWindowScrolls() {
        const page = child("page")
        const paragraph = child("viewerkeys")
        const wide = paragraph.height
        win.width = 200
        tryVerify(() => paragraph.height > wide)
        tryVerify(() => page.contentHeight > page.height)
        // the strip stays at the bottom
        compare(child("stripline").y, win.height - 45)
        page.contentY = page.contentHeight - page.height
        verify(page.contentY > 0)
        win.width = 500
    }
}
