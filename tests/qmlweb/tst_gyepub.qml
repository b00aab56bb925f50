import QtQuick
import QtTest
import QtWebEngine
import Glimmora 1.0
import "../../qml/components/imageitems/GYEPUBRules.js" as Book

// The e-book reader: where a book opens, the remembered position, keys,
// links between chapters, the book's scripts, broken books, and the
// navigation and progress bars.
TestCase {
    id: testcase
    name: "GYEPUB"
    width: 600
    height: 500
    when: windowShown
    visible: true

    Component {
        id: epubComponent
        GYEPUB {}
    }

    SignalSpy { id: focusSpy; target: GYCNotify; signalName: "resetFocus" }

    function init() {
        GYCSettings.defaultWindowWidth = 500
        GYCSettings.defaultWindowHeight = 400
        GYCSettings.maximizeImageSizeAndAdjustWindow = true
        GYCConstants.imageAvailableSize = Qt.size(400, 300)
        GYCConstants.imageAvailableSizeDelay = Qt.size(400, 300)
        GYCConstants.mainwindowOverrideTitle = ""
        GYCConstants.imageStatus = Image.Loading
    }

    // A reader of the named book, with the given remembered position ("" for
    // none), while the book is still being unpacked.
    function openUnpacking(name, cached) {
        const path = gyBooks[name]
        verify(path !== undefined, name)
        GYCCache.setEntry(path, cached === undefined ? "" : cached)
        GYCConstants.currentSource = path
        const reader = createTemporaryObject(epubComponent, testcase, { imageParent: testcase })
        verify(reader !== null)
        return reader
    }

    // The same once the book is there.
    function open(name, cached) {
        const reader = openUnpacking(name, cached)
        tryVerify(() => reader.loaded, 20000, "book unpacked")
        return reader
    }

    function part(reader, name) {
        const item = findChild(reader, name)
        verify(item !== null, name)
        return item
    }

    // the titles of the chapter files: a page's title tells which one the
    // view holds, also while the address already names the next
    readonly property var chapterTitles: ({ "one.xhtml": "one", "two%20parts.xhtml": "two",
                                            "three.xhtml": "three", "s.xhtml": "quiet" })

    // Waits until the view shows chapter index, loaded and reported Ready.
    function waitForChapter(reader, index) {
        const view = part(reader, "view")
        const title = chapterTitles[reader.chapterPaths[index].split("/").pop()]
        tryVerify(() => Book.normalizedUrl(view.url) === Book.normalizedUrl(reader.chapterUrlOf(index))
                  && view.title === title && !view.loading && GYCConstants.imageStatus === Image.Ready
                  && view.contentsSize.height > view.height, 20000,
                  "chapter " + index + " shown")
        compare(reader.currentDocument, index)
        return view
    }

    function fraction(view) {
        return view.scrollPosition.y / (view.contentsSize.height - view.height)
    }

    // A click as a pointer makes it: moved there first, so that hovering
    // follows it in and out.
    function click(item, x, y) {
        if (x === undefined) {
            x = item.width / 2
            y = item.height / 2
        }
        mouseMove(item, x, y)
        mouseClick(item, x, y)
    }

    function key(key, modifiers) {
        GYCNotify.mainwindowKeyPress(modifiers === undefined ? Qt.NoModifier : modifiers, key)
    }

    // What must not happen is shown by something that comes only after it
    // would have: no check rests on a time left to pass.

    // A clock of the same animations as the reader's zoom, running longer
    // than that (50 ms): a zoom asked for before it starts has ended when
    // it stops.
    QtObject { id: clockHand; property real turn: 0 }
    NumberAnimation { id: zoomClock; target: clockHand; property: "turn"; from: 0; to: 1; duration: 150 }

    function waitPastZoom() {
        zoomClock.restart()
        tryVerify(() => !zoomClock.running, 10000, "zoom clock stopped")
    }

    // Runs script in the reader's world of the view and gives its answer,
    // which comes after that of every script run there before.
    function evaluate(view, script) {
        let answered = false
        let answer
        view.runJavaScript(script, WebEngineScript.ApplicationWorld, result => {
            answer = result
            answered = true
        })
        tryVerify(() => answered, 10000, "answer to " + script)
        return answer
    }

    // Waits until the reader has handled the end of the load of the page
    // titled title: the script it runs right after reporting a finished
    // load has made that page's text unselectable.
    function waitForLoadHandled(view, title) {
        const wanted = title + " none"
        let seen = ""
        for (let i = 0; i < 200 && seen !== wanted; ++i) {
            if (i > 0)
                wait(50)
            seen = evaluate(view, "document.title + ' ' + getComputedStyle(document.body).webkitUserSelect")
        }
        compare(seen, wanted)
    }

    // Loads url in the view and waits until that load has ended: every load
    // asked of the view before has ended by then.
    function loadAfter(view, url) {
        let ended = false
        const seen = request => {
            if (Book.normalizedUrl(request.url) === Book.normalizedUrl(url)
                    && request.status !== WebEngineView.LoadStartedStatus)
                ended = true
        }
        view.loadingChanged.connect(seen)
        view.url = url
        tryVerify(() => ended, 20000, "load of " + url + " ended")
        view.loadingChanged.disconnect(seen)
    }

    // the reader destroyed last, until it is gone
    property Item leftReader: null

    // Destroys the reader; waitUntilGone() waits until it is, and with it
    // what it stores as it goes.
    function destroyReader(reader) {
        leftReader = reader
        reader.destroy()
    }
    function waitUntilGone() {
        tryVerify(() => leftReader === null, 10000, "reader gone")
    }

    // Waits until the work beside the interface has ended and the answers
    // it posted have come.
    function waitForDetachedWork() {
        tryVerify(() => gyDetachedWork.stillRunning() === 0, 20000, "work beside the interface ended")
        let delivered = false
        gyDetachedWork.afterPosted(() => { delivered = true })
        tryVerify(() => delivered, 10000, "answers delivered")
    }

    // ---- where a book opens

    function test_opensAt_data() {
        return [
            { tag: "cover, nothing remembered", book: "covered", cached: "", chapter: -1 },
            { tag: "no cover, nothing remembered", book: "plain", cached: "", chapter: 0 },
            { tag: "no cover, cover remembered", book: "plain", cached: "-1", chapter: 0 },
            { tag: "cover remembered", book: "covered", cached: "-1::0.5::2", chapter: -1 }
        ]
    }

    function test_opensAt(data) {
        focusSpy.clear()
        const reader = open(data.book, data.cached)
        compare(reader.currentDocument, data.chapter)
        compare(GYCConstants.mainwindowOverrideTitle, data.book === "covered" ? "A Covered Book" : "A Plain Book")
        compare(reader.documentCount, 3)
        compare(GYCConstants.imageAsynchronous, false)
        const cover = part(reader, "coverimage")
        const view = part(reader, "view")
        if (data.chapter === -1) {
            tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
            verify(cover.visible)
            verify(!view.visible)
            compare(cover.status, Image.Ready)
            // the cover fits the reader with its shape kept (60 x 90)
            fuzzyCompare(cover.paintedHeight, 300, 1)
            fuzzyCompare(cover.paintedWidth, 200, 1)
            // and shows the cover's own dark red
            const shot = grabImage(cover)
            const middle = shot.pixel(Math.floor(shot.width / 2), Math.floor(shot.height / 2))
            verify(middle.r > 0.4 && middle.r < 0.6 && middle.g < 0.1 && middle.b < 0.1, String(middle))
            compare(reader.scrollToWhenSetup, -1)
        } else {
            waitForChapter(reader, data.chapter)
            verify(view.visible)
            verify(!cover.visible)
            compare(view.scrollPosition.y, 0)
        }
        // the main window's key item keeps taking the focus back
        tryVerify(() => focusSpy.count >= 2, 2000)
    }

    // The cover as the book hands it to the reader, at its own size (the
    // reader's image decodes it at the size it shows).
    function handedCover(cover) {
        verify(cover.source.toString().startsWith("data:image/jpeg;base64,"), cover.source.toString().slice(0, 40))
        const whole = createTemporaryQmlObject("import QtQuick; Image {}", testcase)
        whole.source = cover.source
        tryCompare(whole, "status", Image.Ready, 10000)
        return whole
    }

    // A cover larger than every screen reaches the reader fitted into the
    // largest, its shape kept: no larger than it can ever be shown.
    function test_coverFittedToTheScreen() {
        const reader = open("largecover", "")
        compare(reader.currentDocument, -1)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 20000)
        const cover = part(reader, "coverimage")
        compare(cover.status, Image.Ready)
        let width = 0
        let height = 0
        const screens = Qt.application.screens
        for (let i = 0; i < screens.length; ++i) {
            width = Math.max(width, screens[i].width * screens[i].devicePixelRatio)
            height = Math.max(height, screens[i].height * screens[i].devicePixelRatio)
        }
        verify(width > 0 && width < 4000 && height > 0 && height < 3000, width + "x" + height)
        const handed = handedCover(cover)
        const shown = handed.implicitWidth + "x" + handed.implicitHeight + " for " + width + "x" + height
        verify(handed.implicitWidth <= width && handed.implicitHeight <= height, shown)
        // fitted, not cut: one side as long as the screen's, 4:3 kept
        verify(handed.implicitWidth === width || handed.implicitHeight === height, shown)
        fuzzyCompare(handed.implicitWidth / handed.implicitHeight, 4 / 3, 0.01)
    }

    // A bitmap cover shows the colours of its file, as the picture would
    // show by itself: red over blue.
    function test_bitmapCover() {
        const reader = open("bitmapcover", "")
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 20000)
        const cover = part(reader, "coverimage")
        compare(cover.status, Image.Ready)
        const handed = handedCover(cover)
        compare(Qt.size(handed.implicitWidth, handed.implicitHeight), Qt.size(64, 64))
        const shot = grabImage(cover)
        const left = (cover.width - cover.paintedWidth) / 2
        const top = (cover.height - cover.paintedHeight) / 2
        for (const [fy, red] of [[0.03, true], [0.2, true], [0.8, false], [0.97, false]]) {
            const c = shot.pixel(Math.floor(left + cover.paintedWidth / 2), Math.floor(top + cover.paintedHeight * fy))
            verify(red ? (c.r > 0.8 && c.g < 0.2 && c.b < 0.2) : (c.b > 0.8 && c.r < 0.2 && c.g < 0.2),
                   fy + ": " + String(c))
        }
    }

    // ---- while the book is unpacked

    SignalSpy { id: answerSpy; target: GYCScriptsImages; signalName: "epubReady" }

    // The book is unpacked beside the interface: until it is there the
    // status stays Loading, the keys do nothing and nothing is stored.
    function test_whileUnpacking() {
        const reader = openUnpacking("covered", "")
        verify(!reader.loaded)
        compare(reader.book.length, 0)
        compare(GYCConstants.imageStatus, Image.Loading)
        compare(GYCConstants.mainwindowOverrideTitle, "")
        const view = part(reader, "view")
        for (const k of [Qt.Key_Right, Qt.Key_Space, Qt.Key_Left, Qt.Key_Plus, Qt.Key_End, Qt.Key_PageDown])
            key(k)
        compare(reader.currentDocument, 0)
        compare(String(view.url), "")
        waitPastZoom()
        compare(view.zoomFactor, 1)
        // then it opens at its cover, as it would have at once
        tryVerify(() => reader.loaded, 20000, "book unpacked")
        compare(GYCConstants.mainwindowOverrideTitle, "A Covered Book")
        compare(reader.currentDocument, -1)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        compare(view.zoomFactor, 1)
        // the keys work now
        key(Qt.Key_Right)
        waitForChapter(reader, 0)
    }

    // A reader that is gone, because the area shows another file, before
    // its book is there takes no answer: nothing of the book is shown and
    // nothing is stored.
    function test_answerAfterTheReaderIsGone() {
        answerSpy.clear()
        const reader = openUnpacking("plain", "1::0.5::1.5")
        destroyReader(reader)
        GYCConstants.currentSource = ""
        answerSpy.wait(20000)
        compare(answerSpy.signalArguments[0][0], gyBooks.plain)
        // only a reader takes the answer: once it is gone, nothing it could
        // have begun is left to come
        waitUntilGone()
        compare(GYCConstants.imageStatus, Image.Loading)
        compare(GYCConstants.mainwindowOverrideTitle, "")
        compare(GYCCache.getEntry(gyBooks.plain), "1::0.5::1.5")
    }

    // The folder holds one book: of two requests, only the later one is
    // answered (with an earlier answer a reader would show chapters that the
    // later book has replaced).
    function test_onlyTheLatestRequestIsAnswered() {
        answerSpy.clear()
        GYCScriptsImages.requestEPUB(gyBooks.plain)
        GYCScriptsImages.requestEPUB(gyBooks.covered)
        answerSpy.wait(20000)
        // an answer to the earlier request would have come by now
        waitForDetachedWork()
        compare(answerSpy.count, 1)
        compare(answerSpy.signalArguments[0][0], gyBooks.covered)
        compare(answerSpy.signalArguments[0][1][0], "A Covered Book")
    }

    // ---- the remembered position

    function test_restore_data() {
        return [
            { tag: "chapter", cached: "1", chapter: 1, fraction: 0, zoom: 1 },
            { tag: "chapter and scroll", cached: "2::0.5", chapter: 2, fraction: 0.5, zoom: 1 },
            { tag: "chapter, scroll and zoom", cached: "1::0.25::1.5", chapter: 1, fraction: 0.25, zoom: 1.5 },
            { tag: "zoom out of range", cached: "1::0.25::9", chapter: 1, fraction: 0.25, zoom: 1 },
            { tag: "zoom no number", cached: "0::0.75::nan", chapter: 0, fraction: 0.75, zoom: 1 },
            { tag: "scroll no number", cached: "2::nan::1", chapter: 2, fraction: 0, zoom: 1 }
        ]
    }

    function test_restore(data) {
        const reader = open("covered", data.cached)
        const view = waitForChapter(reader, data.chapter)
        tryCompare(view, "zoomFactor", data.zoom, 5000)
        tryVerify(() => Math.abs(fraction(view) - data.fraction) < 0.02, 5000,
                  "scrolled to " + data.fraction + ", is at " + fraction(view))
        tryCompare(reader, "scrollToWhenSetup", -1)
        // the next chapter opens at its top
        key(Qt.Key_Right)
        const next = waitForChapter(reader, Math.min(data.chapter + 1, 2))
        if (data.chapter < 2)
            tryCompare(next.scrollPosition, "y", 0)
    }

    function test_storeTiming() {
        // closed within the first second: the cache keeps what it had
        let reader = open("plain", "")
        key(Qt.Key_Right)
        compare(reader.currentDocument, 1)
        destroyReader(reader)
        waitUntilGone()
        compare(GYCCache.getEntry(gyBooks.plain), "")

        // later, the last position is stored at once, also within 250 ms
        // of the last change
        reader = open("plain", "")
        waitForChapter(reader, 0)
        tryCompare(reader, "startup", false, 3000)
        key(Qt.Key_Right)
        const view = waitForChapter(reader, 1)
        key(Qt.Key_End)
        tryVerify(() => fraction(view) > 0.99, 5000, "at " + view.scrollPosition.y + " of " + view.contentsSize.height + " in " + view.height)
        for (let i = 0; i < 3; ++i) {
            key(Qt.Key_Plus)
            tryCompare(view, "zoomFactor", 1 + 0.1 * (i + 1), 3000)
            wait(60)
        }
        destroyReader(reader)
        waitUntilGone()
        const stored = GYCCache.getEntry(gyBooks.plain).split("::")
        compare(stored.length, 3)
        compare(stored[0], "1")
        verify(Math.abs(Number(stored[1]) - 1) < 0.05, stored.join("::"))
        compare(stored[2], "1.3")
    }

    function test_storeDebounced() {
        const reader = open("plain", "2::0::1")
        const view = waitForChapter(reader, 2)
        tryCompare(reader, "startup", false, 3000)
        key(Qt.Key_PageDown)
        tryVerify(() => view.scrollPosition.y > 0, 5000)
        // written 250 ms after the last change, while the reader lives on
        tryVerify(() => GYCCache.getEntry(gyBooks.plain) !== "2::0::1", 3000)
        const stored = Book.parsePosition(GYCCache.getEntry(gyBooks.plain))
        compare(stored.chapter, 2)
        verify(Math.abs(stored.fraction - fraction(view)) < 0.01)
    }

    // ---- keys

    function test_keys_data() {
        // bottom: contents height minus view height
        return [
            { tag: "Right", key: Qt.Key_Right, chapter: 2 },
            { tag: "Space", key: Qt.Key_Space, chapter: 2 },
            { tag: "Left", key: Qt.Key_Left, chapter: 0 },
            { tag: "Plus", key: Qt.Key_Plus, zoom: 1.1 },
            { tag: "Equal", key: Qt.Key_Equal, zoom: 1.1 },
            { tag: "Ctrl+Plus", key: Qt.Key_Plus, mods: Qt.ControlModifier, zoom: 1.1 },
            { tag: "Minus", key: Qt.Key_Minus, zoom: 0.9 },
            { tag: "Ctrl+Minus", key: Qt.Key_Minus, mods: Qt.ControlModifier, zoom: 0.9 },
            { tag: "Ctrl+0", before: [Qt.Key_Plus, Qt.Key_Plus], key: Qt.Key_0, mods: Qt.ControlModifier, zoom: 1 },
            { tag: "0 alone", before: [Qt.Key_Plus], key: Qt.Key_0, zoom: 1.1 },
            { tag: "Ctrl+Shift+0", before: [Qt.Key_Plus], key: Qt.Key_0,
              mods: Qt.ControlModifier | Qt.ShiftModifier, zoom: 1.1 },
            { tag: "End", key: Qt.Key_End, scroll: (bottom, h) => bottom },
            { tag: "Home", before: [Qt.Key_End], key: Qt.Key_Home, scroll: (bottom, h) => 0 },
            { tag: "Page Down", key: Qt.Key_PageDown, scroll: (bottom, h) => 0.9 * h },
            { tag: "Page Up", before: [Qt.Key_End], key: Qt.Key_PageUp, scroll: (bottom, h) => bottom - 0.9 * h },
            { tag: "Down", key: Qt.Key_Down, scroll: (bottom, h) => 20 },
            { tag: "Up", before: [Qt.Key_End], key: Qt.Key_Up, scroll: (bottom, h) => bottom - 20 },
            { tag: "unbound key", key: Qt.Key_A }
        ]
    }

    function test_keys(data) {
        const reader = open("plain", "1")
        const view = waitForChapter(reader, 1)
        for (const earlier of (data.before || [])) {
            const y = view.scrollPosition.y
            const zoom = view.zoomFactor
            key(earlier)
            tryVerify(() => view.scrollPosition.y !== y || view.zoomFactor !== zoom, 5000)
            tryVerify(() => Math.abs(view.zoomFactor * 10 - Math.round(view.zoomFactor * 10)) < 1e-6, 3000)
        }
        const y = view.scrollPosition.y
        // neither scrolls nor changes the chapter
        const still = data.scroll === undefined && data.chapter === undefined
        const pageY = still ? evaluate(view, "window.scrollY") : 0
        key(data.key, data.mods)
        const bottom = view.contentsSize.height - view.height
        if (data.scroll !== undefined)
            tryVerify(() => Math.abs(view.scrollPosition.y - data.scroll(bottom, view.height)) < 1.5, 5000,
                      "scrolled to " + data.scroll(bottom, view.height) + ", is at " + view.scrollPosition.y)
        if (data.zoom !== undefined)
            tryVerify(() => Math.abs(view.zoomFactor - data.zoom) < 1e-6, 3000, "zoom " + view.zoomFactor)
        const chapter = data.chapter === undefined ? 1 : data.chapter
        compare(reader.currentDocument, chapter)
        if (data.chapter !== undefined)
            waitForChapter(reader, chapter)
        if (data.zoom === undefined) {
            waitPastZoom()
            compare(view.zoomFactor, 1)
        }
        if (still) {
            // the page answers after the scrolling the key would have asked of it
            compare(evaluate(view, "window.scrollY"), pageY)
            compare(view.scrollPosition.y, y)
        }
    }

    function test_chapterLimits() {
        // back from the cover and next from the last chapter change nothing
        let reader = open("covered", "")
        key(Qt.Key_Left)
        compare(reader.currentDocument, -1)
        key(Qt.Key_Right)
        compare(reader.currentDocument, 0)
        key(Qt.Key_Left)
        compare(reader.currentDocument, -1)
        verify(part(reader, "coverimage").visible)
        // the area holds one reader at a time
        reader.destroy()

        reader = open("plain", "2")
        waitForChapter(reader, 2)
        key(Qt.Key_Right)
        compare(reader.currentDocument, 2)
        key(Qt.Key_Left)
        key(Qt.Key_Left)
        key(Qt.Key_Left)
        compare(reader.currentDocument, 0)
    }

    // A reader that lingers while the area shows another file (its chapter
    // ends loading late) does not report the status of the file shown.
    function test_leftReaderReportsNothing() {
        const reader = open("plain", "0")
        const view = waitForChapter(reader, 0)
        GYCConstants.currentSource = gyBooks.covered
        GYCConstants.imageStatus = Image.Loading
        reader.goToNextChapter()
        tryVerify(() => view.title === "two" && !view.loading, 20000, "next chapter loaded")
        waitForLoadHandled(view, "two")
        compare(GYCConstants.imageStatus, Image.Loading)
    }

    // ---- links and scripts

    function test_linkClickFollowsChapter() {
        const reader = open("covered", "0")
        const view = waitForChapter(reader, 0)
        // the link fills the top of the first chapter
        mouseClick(view, 100, 100)
        const shown = waitForChapter(reader, 1)
        // shown from its top: the chapter is loaded anew without the fragment
        tryCompare(shown.scrollPosition, "y", 0, 5000)
        verify(String(shown.url).indexOf("#") < 0, shown.url)
        compare(part(reader, "counter").text, "3 / 4")
    }

    function test_bookScriptDoesNotRun() {
        const reader = open("scripted", "")
        const view = waitForChapter(reader, 0)
        // the page's title, read in it after its load: the script would
        // have changed it while the page was parsed
        compare(evaluate(view, "document.title"), "quiet")
        compare(view.title, "quiet")
        // the reader's own scripts still run: no text can be selected
        let userSelect = ""
        view.runJavaScript("getComputedStyle(document.body).webkitUserSelect", WebEngineScript.ApplicationWorld,
                           result => { userSelect = String(result) })
        tryVerify(() => userSelect === "none", 5000, "user-select: " + userSelect)

        // the chapter's script is a working one: with scripts on, it runs
        view.settings.javascriptEnabled = true
        view.reload()
        tryCompare(view, "title", "script ran", 10000)
    }

    // ---- broken books

    function test_chapterOutOfRange_data() {
        return [
            { tag: "past the end", book: "plain", cached: "3::0.5::1" },
            { tag: "far past the end", book: "covered", cached: "70" },
            { tag: "below the cover", book: "covered", cached: "-4" }
        ]
    }

    function test_chapterOutOfRange(data) {
        const reader = open(data.book, data.cached)
        tryCompare(GYCConstants, "imageStatus", Image.Error, 20000)
        verify(reader.currentDocument >= reader.documentCount)
        // the chapters stay reachable
        key(Qt.Key_Left)
        waitForChapter(reader, 2)
    }

    function test_brokenBooks_data() {
        return [
            { tag: "no chapters", book: "empty", count: 0, title: "Nothing Inside" },
            { tag: "not a zip", book: "notzip", count: 1, title: "" }
        ]
    }

    function test_brokenBooks(data) {
        if (data.book === "notzip")
            ignoreWarning(new RegExp(".*"))
        const reader = open(data.book, "")
        tryCompare(GYCConstants, "imageStatus", Image.Error, 20000)
        compare(reader.documentCount, data.count)
        compare(GYCConstants.mainwindowOverrideTitle, data.title)
        // keys and buttons do no harm
        for (const k of [Qt.Key_Right, Qt.Key_Left, Qt.Key_End, Qt.Key_Plus, Qt.Key_Space])
            key(k)
        click(part(reader, "nextbuttonicon"))
        // a load asked after theirs: no load they began is left to follow
        loadAfter(part(reader, "view"), reader.chapterUrlOf(99))
        verify(reader.currentDocument <= 0)
        reader.destroy()
    }

    // ---- the bars

    // a guide names places in the book: it takes no chapter away, also where
    // the chapters' ids are their files' names
    function test_guideKeepsChapters() {
        const reader = open("guided", "")
        waitForChapter(reader, 0)
        compare(reader.chapterPaths.length, 2)
        compare(part(reader, "counter").text, "1 / 2")
        click(part(reader, "nextbuttonicon"))
        waitForChapter(reader, 1)
        compare(part(reader, "counter").text, "2 / 2")
    }

    function test_barButtons() {
        const reader = open("plain", "")
        const view = waitForChapter(reader, 0)
        const counter = part(reader, "counter")
        compare(counter.text, "1 / 3")
        click(part(reader, "nextbuttonicon"))
        compare(reader.currentDocument, 1)
        compare(counter.text, "2 / 3")
        click(part(reader, "backbuttonicon"))
        compare(reader.currentDocument, 0)
        click(part(reader, "plusbuttonicon"))
        tryVerify(() => Math.abs(view.zoomFactor - 1.1) < 1e-6, 3000)
        click(part(reader, "minusbuttonicon"))
        tryVerify(() => Math.abs(view.zoomFactor - 1.0) < 1e-6, 3000)
        // the zoom-out button's 5-pixel margin belongs to the bar
        const minus = part(reader, "minusbutton")
        click(minus, 2, 2)
        waitPastZoom()
        verify(Math.abs(view.zoomFactor - 1.0) < 1e-6)
        verify(!part(reader, "minusmouse").containsMouse)
        tryCompare(minus, "color", Qt.color("transparent"), 1000)
        verify(part(reader, "bgmouse").containsMouse)
        // over the icon the button lights up
        mouseMove(part(reader, "minusbuttonicon"), 7, 7)
        tryCompare(minus, "color", Qt.color("#88444444"), 1000)

        // the bar rises after a chapter change, then fades again
        const nav = part(reader, "navcont")
        mouseMove(testcase, 550, 450)
        tryCompare(nav, "opacity", 0.1, 3000)
        key(Qt.Key_Right)
        verify(nav.docChanged)
        tryCompare(nav, "opacity", 0.8, 1000)
        tryCompare(nav, "opacity", 0.1, 3000)

        // the progress box follows the scrolling
        const progress = part(reader, "progressTxt")
        waitForChapter(reader, 1)
        compare(progress.text, "0%")
        key(Qt.Key_End)
        tryCompare(progress, "text", "100%", 5000)
        verify(part(reader, "progressCont").textHasChanged)
    }

    function test_paintedSize() {
        const reader = open("covered", "")
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        // the cover's painted size (60 x 90 fitted into 400 x 300)
        compare(GYCConstants.imagePaintedSize, Qt.size(200, 300))
        key(Qt.Key_Right)
        const view = waitForChapter(reader, 0)
        tryCompare(GYCConstants.imagePaintedSize, "height", view.contentsSize.height)
    }

    // ---- the rules as functions

    function test_progressText_data() {
        return [
            { tag: "top", y: 0, c: 1300, h: 300, text: "0%" },
            { tag: "bottom", y: 1000, c: 1300, h: 300, text: "100%" },
            { tag: "beyond the bottom", y: 1200, c: 1300, h: 300, text: "100%" },
            { tag: "99.5 rounds up", y: 995, c: 1300, h: 300, text: "100%" },
            { tag: "37.4", y: 374, c: 1300, h: 300, text: "37%" },
            { tag: "0.49", y: 4.9, c: 1300, h: 300, text: "0%" },
            { tag: "just below zero", y: -4, c: 1300, h: 300, text: "0%" },
            { tag: "-2.5", y: -25, c: 1300, h: 300, text: "-2%" },
            { tag: "-3", y: -30, c: 1300, h: 300, text: "-3%" },
            { tag: "divisor zero", y: 10, c: 300, h: 300, text: "100%" }
        ]
    }

    function test_progressText(data) {
        compare(Book.progressText(data.y, data.c, data.h), data.text)
    }

    function test_counterText_data() {
        return [
            { tag: "cover of 12", current: -1, count: 12, cover: true, text: "1 / 13" },
            { tag: "last of 12 with cover", current: 11, count: 12, cover: true, text: "13 / 13" },
            { tag: "first of 12 without cover", current: 0, count: 12, cover: false, text: "1 / 12" },
            { tag: "third without cover", current: 2, count: 3, cover: false, text: "3 / 3" },
            { tag: "no chapters", current: 0, count: 0, cover: false, text: "1 / 0" }
        ]
    }

    function test_counterText(data) {
        compare(Book.counterText(data.current, data.count, data.cover), data.text)
    }

    function test_positionText_data() {
        return [
            { tag: "example", chapter: 3, fraction: 0.25, zoom: 1.1, text: "3::0.25::1.1" },
            { tag: "cover", chapter: -1, fraction: 0, zoom: 1, text: "-1::0::1" },
            { tag: "three zoom steps", chapter: 0, fraction: 1, zoom: 1 + 0.1 + 0.1 + 0.1, text: "0::1::1.3" },
            { tag: "six digits", chapter: 1, fraction: 1 / 3, zoom: 2, text: "1::0.333333::2" },
            { tag: "small", chapter: 1, fraction: 0.00001, zoom: 1, text: "1::1e-05::1" },
            { tag: "just not small", chapter: 1, fraction: 0.0001, zoom: 1, text: "1::0.0001::1" },
            { tag: "large", chapter: 1, fraction: 1234567, zoom: 1, text: "1::1.23457e+06::1" },
            { tag: "nan", chapter: 2, fraction: 0 / 0, zoom: 1, text: "2::nan::1" },
            { tag: "inf", chapter: 2, fraction: 1 / 0, zoom: 1, text: "2::inf::1" },
            { tag: "-inf", chapter: 2, fraction: -1 / 0, zoom: 1, text: "2::-inf::1" },
            { tag: "negative", chapter: 2, fraction: -0.5, zoom: 0.9, text: "2::-0.5::0.9" }
        ]
    }

    function test_positionText(data) {
        compare(Book.positionText(data.chapter, data.fraction, data.zoom), data.text)
    }

    function test_parsePosition_data() {
        return [
            { tag: "empty", text: "", want: null },
            { tag: "one part", text: "2", want: { chapter: 2 } },
            { tag: "two parts", text: "2::0.5", want: { chapter: 2, fraction: 0.5 } },
            { tag: "three parts", text: "-1::0.5::1.2", want: { chapter: -1, fraction: 0.5, zoom: 1.2 } },
            { tag: "zoom too large", text: "1::0::5.5", want: { chapter: 1, fraction: 0 } },
            { tag: "zoom too small", text: "1::0::0.2", want: { chapter: 1, fraction: 0 } },
            { tag: "zoom inf", text: "1::0::inf", want: { chapter: 1, fraction: 0 } },
            { tag: "zoom at the limits", text: "1::0::0.25", want: { chapter: 1, fraction: 0, zoom: 0.25 } }
        ]
    }

    function test_parsePosition(data) {
        compare(JSON.stringify(Book.parsePosition(data.text)), JSON.stringify(data.want))
    }

    function test_chapterIndexOf_data() {
        const paths = ["/c/epub/OEBPS/one.xhtml", "/c/epub/OEBPS/two%20parts.xhtml", "/c/epub/OEBPS/three.xhtml"]
        return [
            { tag: "decoded, three slashes", url: "file:///c/epub/OEBPS/two parts.xhtml", paths: paths, index: 1 },
            { tag: "escaped, with fragment", url: "file:///c/epub/OEBPS/two%20parts.xhtml#frag", paths: paths, index: 1 },
            { tag: "four slashes", url: "file:////c/epub/OEBPS/three.xhtml", paths: paths, index: 2 },
            { tag: "not a chapter", url: "file:///c/epub/OEBPS/notes.xhtml", paths: paths, index: 0 },
            { tag: "outside page", url: "https://example.org/one.xhtml", paths: paths, index: 0 },
            { tag: "stray percent", url: "file:///c/epub/100%.xhtml", paths: ["/c/epub/100%.xhtml"], index: 0 }
        ]
    }

    function test_chapterIndexOf(data) {
        // current chapter 0 unless another matches; the stray percent case
        // finds chapter 0 by its undecoded name
        compare(Book.chapterIndexOf(data.url, data.paths, 0), data.index)
        compare(Book.chapterIndexOf(data.url, data.paths, 7), data.tag === "not a chapter" || data.tag === "outside page"
                ? 7 : data.index)
    }
}
