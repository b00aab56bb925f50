import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYDocument"
    width: 600
    height: 500
    when: windowShown
    visible: true

    Component {
        id: imageComponent
        GYImage {}
    }

    // takes the keys as the main window's key item does
    Item {
        id: keyitem
        objectName: "keyitem"
        focus: true
        Keys.onPressed: (event) => GYCNotify.mainwindowKeyPress(event.modifiers, event.key)
        Connections {
            target: GYCNotify
            function onResetFocus() { keyitem.forceActiveFocus() }
        }
    }

    SignalSpy { id: resetFocusSpy; target: GYCNotify; signalName: "resetFocus" }
    SignalSpy { id: contextMenuSpy; target: GYCNotify; signalName: "showMainContextMenu" }
    SignalSpy { id: fullscreenSpy; target: GYCNotify; signalName: "mainwindowShowFullscreen" }
    SignalSpy { id: countSpy; target: GYCScriptsImages; signalName: "documentPageCountReady" }

    property Item area: null
    property int fileNumber: 0

    function init() {
        GYCSettings.topBarAutoHide = false
        GYCSettings.maximizeImageSizeAndAdjustWindow = true
        GYCConstants.mainwindowWidth = 500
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
        contextMenuSpy.clear()
        fullscreenSpy.clear()
    }

    function cleanup() {
        gyNative.holdProviderRequests(false)
    }

    // A new document of that many pages, each of its own colour.
    function makePdf(pages) {
        const path = gyTestDir + "/document " + (++fileNumber) + ".pdf"
        gyNative.makeColouredPdf(path, pages)
        return path
    }

    // the viewer is made once the document's content has been looked at
    function load(path) {
        GYCNotify.loadNewFile(path)
        const loader = findChild(area, "imageloader")
        tryVerify(() => loader.item !== null, 10000)
        const viewer = loader.item
        compare(viewer.objectName, "GYDocument")
        return viewer
    }

    function loadReady(path) {
        const viewer = load(path)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        return viewer
    }

    // the page bar, which lies on the image area but belongs to the viewer
    function bar(viewer) {
        return newestOnArea("controlitem")
    }

    // what the newest viewer placed on the image area under that name
    function newestOnArea(name) {
        for (let i = area.children.length - 1; i >= 0; --i) {
            if (area.children[i].objectName === name)
                return area.children[i]
        }
        fail("nothing called " + name + " on the area")
    }

    function pageText(viewer) {
        return findChild(bar(viewer), "pagenumber").text
    }

    function sameColour(a, b) {
        return Math.abs(a.r - b.r) < 0.06 && Math.abs(a.g - b.g) < 0.06 && Math.abs(a.b - b.b) < 0.06
    }

    // whether the middle of the area shows page i
    function showsPage(i) {
        const shot = grabImage(area)
        return sameColour(shot.pixel(area.width / 2, area.height / 2), gyNative.pageColour(i))
    }

    function key(code) {
        GYCNotify.mainwindowKeyPress(Qt.NoModifier, code)
    }

    function pageRequests() {
        return gyNative.providerRequests().map(url => decodeURIComponent(url)).filter(url => url.indexOf("::PDF::") >= 0)
    }

    function test_firstOpenThenRemembered() {
        const path = makePdf(12)
        let viewer = loadReady(path)
        compare(viewer.pageCount, 12)
        compare(viewer.currentPage, 0)
        compare(pageText(viewer), "1/12")
        verify(!findChild(viewer, "imageitem").cache)
        tryVerify(() => showsPage(0), 3000)
        const controls = bar(viewer)
        tryCompare(controls, "opacity", 0.3, 2000)
        // the bar sits at the bottom of the area: 350 high, so 10 above it
        compare(controls.y, 350 - 40 - 10)
        compare(controls.x, (area.width - controls.width) / 2)
        // only shown at its first page: nothing to remember
        compare(GYCCache.getEntry(path), "")

        for (let i = 0; i < 4; ++i)
            key(Qt.Key_Right)
        compare(viewer.currentPage, 4)
        compare(pageText(viewer), "5/12")
        verify(findChild(viewer, "imageitem").asynchronous)
        tryVerify(() => showsPage(4), 3000)
        compare(GYCCache.getEntry(path), "4")

        GYCNotify.loadNewFile(gyTestImage)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        gyNative.clearProviderRequests()
        viewer = load(path)
        // the page requested once
        tryCompare(viewer, "currentPage", 4, 10000)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        compare(pageRequests().length, 1)
        compare(pageRequests()[0], "4::PDF::" + viewer.documentPath)
        compare(pageText(viewer), "5/12")
        tryVerify(() => showsPage(4), 3000)
    }

    // Pages are decoded beside the interface: paged through faster than
    // they are decoded, the window goes on answering and shows the page it
    // has until the next one is there; the pages left before they were
    // asked for are never decoded, and it ends on the page last asked for.
    function test_pagingFasterThanDecoding() {
        const path = makePdf(12)
        const viewer = loadReady(path)
        const inner = findChild(viewer, "imageitem")
        tryVerify(() => showsPage(0), 3000)
        gyNative.clearProviderRequests()
        gyNative.holdProviderRequests(true)
        for (let i = 1; i <= 5; ++i) {
            key(Qt.Key_Right)
            compare(viewer.currentPage, i)
            compare(pageText(viewer), (i + 1) + "/12")
            compare(inner.status, Image.Loading)
            // no empty frame: the first page stays, and counts as shown
            verify(showsPage(0), "page " + i)
            compare(GYCConstants.imageStatus, Image.Ready)
        }
        gyNative.holdProviderRequests(false)
        tryVerify(() => showsPage(5), 10000)
        compare(inner.status, Image.Ready)
        compare(GYCConstants.imageStatus, Image.Ready)
        const asked = pageRequests().map(url => url.slice(0, url.indexOf("::PDF::")))
        // (one of them may have been under way already)
        verify(asked.indexOf("5") >= 0 && asked.filter(page => page !== "5").length <= 1, asked.join(" "))
        compare(gyNative.providerRequestsOnGuiThread(), [])
        // and the page shown is remembered
        compare(GYCCache.getEntry(path), "5")
    }

    function test_forgottenAfterFileChanged() {
        const path = makePdf(12)
        let viewer = loadReady(path)
        key(Qt.Key_End)
        compare(viewer.currentPage, 11)
        compare(GYCCache.getEntry(path), "11")

        gyNative.shiftModified(path, -3600)
        viewer = loadReady(path)
        compare(viewer.currentPage, 0)
        compare(pageText(viewer), "1/12")
        tryVerify(() => showsPage(0), 3000)
    }

    function test_rememberedPageOutOfRange_data() {
        return [
            { tag: "past the end", entry: "12" },
            { tag: "far past the end", entry: "4000" },
            { tag: "negative", entry: "-3" },
            { tag: "no number", entry: "seven" },
            { tag: "fraction", entry: "2.5" },
        ]
    }

    // an entry that this document cannot have counts as none
    function test_rememberedPageOutOfRange(data) {
        const path = makePdf(12)
        GYCCache.setEntry(path, data.entry)
        compare(GYCCache.getEntry(path), data.entry)
        const viewer = loadReady(path)
        compare(viewer.currentPage, 0)
        compare(decodeURIComponent(String(findChild(viewer, "imageitem").source)), "image://full/0::PDF::" + viewer.documentPath)
        tryVerify(() => showsPage(0), 3000)
    }

    function test_pagePathWritesNothing() {
        const path = makePdf(12)
        let viewer = loadReady("4::PDF::" + path)
        compare(viewer.currentPage, 4)
        compare(pageText(viewer), "5/12")
        tryVerify(() => showsPage(4), 3000)
        key(Qt.Key_Right)
        key(Qt.Key_Right)
        compare(viewer.currentPage, 6)
        tryVerify(() => showsPage(6), 3000)
        compare(GYCCache.getEntry(path), "")

        viewer = loadReady(path)
        compare(viewer.currentPage, 0)
    }

    // a page past the end shows the last page, never a count past the end
    function test_pageOutOfRangeThenNext() {
        const path = makePdf(12)
        gyNative.clearProviderRequests()
        const viewer = load("50::PDF::" + path)
        const inner = findChild(viewer, "imageitem")
        tryCompare(viewer, "currentPage", 11, 10000)
        compare(pageText(viewer), "12/12")
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        tryVerify(() => showsPage(11), 3000)
        // asked once
        compare(pageRequests(), ["11::PDF::" + viewer.documentPath])

        // a real click on the next button
        const next = findChild(bar(viewer), "nextbutton")
        tryVerify(() => bar(viewer).visible, 2000)
        mouseClick(next)
        compare(viewer.currentPage, 0)
        compare(decodeURIComponent(String(inner.source)), "image://full/0::PDF::" + viewer.documentPath)
        tryVerify(() => showsPage(0), 3000)
        compare(GYCConstants.imageStatus, Image.Ready)
    }

    function test_buttons_data() {
        return [
            { tag: "first", button: "firstbutton", pages: 6, from: 5, to: 0 },
            { tag: "previous", button: "previousbutton", pages: 6, from: 5, to: 4 },
            { tag: "previous wraps", button: "previousbutton", pages: 3, from: 0, to: 2 },
            { tag: "next", button: "nextbutton", pages: 3, from: 1, to: 2 },
            { tag: "next wraps", button: "nextbutton", pages: 3, from: 2, to: 0 },
            { tag: "last", button: "lastbutton", pages: 3, from: 0, to: 2 },
        ]
    }

    function test_buttons(data) {
        const viewer = loadReady(data.from + "::PDF::" + makePdf(data.pages))
        const controls = bar(viewer)
        tryVerify(() => controls.visible, 2000)
        mouseClick(findChild(controls, data.button))
        compare(viewer.currentPage, data.to)
        tryVerify(() => showsPage(data.to), 3000)
    }

    function test_onePageHidesBar() {
        const path = makePdf(1)
        const viewer = loadReady(path)
        compare(viewer.pageCount, 1)
        const controls = bar(viewer)
        compare(controls.opacity, 0)
        verify(!controls.visible)
        for (const code of [Qt.Key_Right, Qt.Key_Left, Qt.Key_Space, Qt.Key_End, Qt.Key_Home])
            key(code)
        compare(viewer.currentPage, 0)
        compare(GYCCache.getEntry(path), "")
        tryVerify(() => showsPage(0), 3000)
    }

    function test_corruptFile() {
        const path = gyTestDir + "/broken " + (++fileNumber) + ".pdf"
        gyNative.writeFile(path, "%PDF-1.4\nthis is not a document at all\n")
        const viewer = load(path)
        const inner = findChild(viewer, "imageitem")
        tryCompare(inner, "source", "image://svg/:/errorimage.svg", 10000)
        verify(viewer.counted)
        compare(viewer.pageCount, 0)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        verify(!bar(viewer).visible)
        key(Qt.Key_Right)
        compare(viewer.currentPage, 0)
        compare(String(inner.source), "image://svg/:/errorimage.svg")
    }

    // A count that did not come within the load time limit (the decoder
    // still waits on the file) shows the error icon at once, asks for no
    // page, and a count that comes after it changes nothing.
    function test_countTooLate() {
        const path = makePdf(3)
        // known for what it is: the viewer is made in step
        tryVerify(() => GYCScriptsImages.lookAt(path), 10000)
        gyNative.clearProviderRequests()
        countSpy.clear()
        GYCNotify.loadNewFile(path)
        const viewer = findChild(area, "imageloader").item
        compare(viewer.objectName, "GYDocument")
        // (before the real count, which is queued from beside the window)
        GYCScriptsImages.documentPageCountReady(path, -1)
        const inner = findChild(viewer, "imageitem")
        compare(String(inner.source), "image://svg/:/errorimage.svg")
        verify(viewer.counted)
        // the real count comes, and changes nothing
        tryCompare(countSpy, "count", 2, 10000)
        compare(countSpy.signalArguments[1][1], 3)
        tryVerify(() => GYCConstants.imageStatus !== Image.Loading, 5000)
        compare(pageRequests(), [])
        compare(viewer.pageCount, 0)
        verify(!bar(viewer).visible)
        compare(String(inner.source), "image://svg/:/errorimage.svg")
    }

    function test_modifiedKeysDoNothing_data() {
        return [
            { tag: "shift right", modifiers: Qt.ShiftModifier, key: Qt.Key_Right },
            { tag: "control home", modifiers: Qt.ControlModifier, key: Qt.Key_Home },
            { tag: "keypad left", modifiers: Qt.KeypadModifier, key: Qt.Key_Left },
        ]
    }

    function test_modifiedKeysDoNothing(data) {
        const viewer = loadReady("2::PDF::" + makePdf(5))
        GYCNotify.mainwindowKeyPress(data.modifiers, data.key)
        compare(viewer.currentPage, 2)
    }

    function test_spinBox_data() {
        return [
            { tag: "up, up, return", keys: [Qt.Key_Up, Qt.Key_Up, Qt.Key_Return], page: 4 },
            { tag: "keypad enter", keys: [Qt.Key_Down, Qt.Key_Enter], page: 1 },
            { tag: "escape", keys: [Qt.Key_Up, Qt.Key_Up, Qt.Key_Escape], page: 2 },
            { tag: "not past the last", keys: [Qt.Key_Up, Qt.Key_Up, Qt.Key_Up, Qt.Key_Up, Qt.Key_Return], page: 4 },
        ]
    }

    function test_spinBox(data) {
        const path = makePdf(5)
        const viewer = loadReady(path)
        key(Qt.Key_Right)
        key(Qt.Key_Right)
        compare(viewer.currentPage, 2)
        const controls = bar(viewer)
        tryVerify(() => controls.visible, 2000)
        const spin = findChild(controls, "pagenumberspin")
        verify(!spin.visible)

        mouseClick(findChild(controls, "pagenumber"))
        verify(spin.visible)
        verify(!findChild(controls, "pagenumberrow").visible)
        verify(spin.activeFocus)
        compare(spin.value, 3)

        // keys go to the spin box alone while it is open
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Space)
        compare(viewer.currentPage, 2)
        compare(resetFocusSpy.count, 0)

        for (const code of data.keys)
            keyClick(code)
        compare(viewer.currentPage, data.page)
        verify(!spin.visible)
        verify(findChild(controls, "pagenumberrow").visible)
        compare(resetFocusSpy.count, 1)
        verify(keyitem.activeFocus)
        tryVerify(() => showsPage(data.page), 3000)

        // the keys reach the viewer again
        keyClick(Qt.Key_Right)
        compare(viewer.currentPage, (data.page + 1) % 5)
        compare(resetFocusSpy.count, 1)
    }

    // the bar keeps left clicks from the area; the right button opens the
    // context menu through it
    function test_mouseOnBarBackground() {
        const viewer = loadReady(makePdf(3))
        const controls = bar(viewer)
        tryVerify(() => controls.visible, 2000)
        // the gap beside the separator holds no control
        const separator = findChild(controls, "separator")
        const gap = separator.mapToItem(controls, -5, separator.height / 2)
        mouseDoubleClickSequence(controls, gap.x, gap.y)
        compare(fullscreenSpy.count, 0)
        compare(viewer.currentPage, 0)
        mouseClick(controls, gap.x, gap.y, Qt.RightButton)
        compare(contextMenuSpy.count, 1)
    }

    function test_spinBoxDestroyedWhileOpen() {
        const viewer = loadReady(makePdf(3))
        const controls = bar(viewer)
        tryVerify(() => controls.visible, 2000)
        mouseClick(findChild(controls, "pagelabel"))
        verify(findChild(controls, "pagenumberspin").activeFocus)

        GYCNotify.loadNewFile(gyTestImage)
        tryCompare(resetFocusSpy, "count", 1, 3000)
        verify(keyitem.activeFocus)
        keyClick(Qt.Key_Right)
        wait(50)
        compare(resetFocusSpy.count, 1)
    }
}
