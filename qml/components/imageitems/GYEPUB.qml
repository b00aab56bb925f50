import QtQuick
import QtWebEngine
import Glimmora 1.0
import "GYViewerRules.js" as Rules
import "GYEPUBRules.js" as Book

// An EPUB book: its cover, or one chapter at a time in a web view, with
// chapter navigation, zoom and scrolling on keys. The book reopens at the
// chapter, scroll position and zoom it was left at. The book's own scripts
// never run; the reader's scripts run in a world of their own.
Item {
    id: epub_top
    objectName: "GYEPUB"

    // the image area; nothing is placed on it
    property Item imageParent: null

    // true until a second after the book is there, when nothing is
    // remembered yet
    property bool startup: true
    // the book is unpacked (or found broken); until then the status stays
    // Loading and the keys do nothing
    property bool loaded: false
    // the book asked for
    property string bookPath: ""
    // number of chapters
    property int documentCount: 1
    // the shown chapter, from 0; -1 shows the cover
    property int currentDocument: 0
    // the title, the cover as Base64 JPEG, then the chapter paths
    property var book: []
    // scroll fraction to restore once the first chapter has loaded
    property real scrollToWhenSetup: -1

    readonly property bool hasCover: book.length > 1 && book[1] !== ""
    readonly property var chapterPaths: book.length > 2 ? book.slice(2) : []

    // the position as last seen, kept here so that the store at
    // destruction does not read a view that is being torn down
    property real keptFraction: 0
    property real keptZoom: 1

    x: (GYCConstants.imageAvailableSize.width - width) / 2
    y: (GYCConstants.imageAvailableSize.height - height) / 2
    width: GYCConstants.imageAvailableSize.width
    height: GYCConstants.imageAvailableSize.height

    function chapterUrlOf(index) {
        if (index >= 0 && index < chapterPaths.length)
            return Book.chapterUrl(chapterPaths[index])
        // names no file: the load fails and reports Error
        return Book.chapterUrl("/nonexistent/glimmora-epub/missing-chapter-" + index + ".xhtml")
    }

    function loadBook() {
        if (currentDocument === -1)
            return
        view.url = chapterUrlOf(currentDocument)
    }

    // Follows a link to another chapter, so that the counter and the
    // remembered position name the chapter shown.
    function checkUrlChange() {
        const url = view.url.toString()
        if (Book.normalizedUrl(url) === Book.normalizedUrl(chapterUrlOf(currentDocument)))
            return
        currentDocument = Book.chapterIndexOf(url, chapterPaths, currentDocument)
    }

    function goToPreviousChapter() {
        currentDocument = Book.previousChapter(currentDocument, hasCover)
    }
    function goToNextChapter() {
        currentDocument = Book.nextChapter(currentDocument, documentCount)
    }
    function zoomIn() { view.zoomFactor = view.zoomFactor + 0.1 }
    function zoomOut() { view.zoomFactor = view.zoomFactor - 0.1 }
    function resetZoom() { view.zoomFactor = 1.0 }

    // Runs one of the reader's own scripts; the book's scripts are off.
    function runScript(script) {
        view.runJavaScript(script, WebEngineScript.ApplicationWorld)
    }
    function scrollBy(pixels) {
        runScript("window.scrollBy(0,%1);".arg(Book.formatReal(pixels)))
    }

    function keepPosition() {
        keptFraction = view.scrollPosition.y / (view.contentsSize.height - view.height)
        keptZoom = view.zoomFactor
    }

    // the progress box restarts the store on scrolling, as the reader does
    function restartStore() { storePagePos.restart() }

    function storePosition() {
        if (startup || book.length === 0)
            return
        GYCCache.setEntry(GYCConstants.currentSource, Book.positionText(currentDocument, keptFraction, keptZoom))
    }

    onCurrentDocumentChanged: {
        loadBook()
        storePagePos.restart()
    }
    onWidthChanged: storePagePos.restart()
    onHeightChanged: storePagePos.restart()

    Component.onCompleted: {
        // the chapters read only the files of the unpacked book
        GYCWebViews.prepare()
        GYCConstants.imagePaintedSize = Qt.binding(() => {
            const cover = coverimage.source.toString() !== ""
            return Qt.size(Math.max(view.contentsSize.width, cover ? coverimage.paintedWidth : epub_top.width),
                           Math.max(view.contentsSize.height, cover ? coverimage.paintedHeight : epub_top.height))
        })
        GYCConstants.imageAsynchronous = false

        // unpacked beside the interface, which goes on answering
        bookPath = GYCConstants.currentSource
        GYCScriptsImages.requestEPUB(bookPath)
    }

    Connections {
        target: GYCScriptsImages
        // (an answer that comes after the area has moved on is no longer
        // this reader's)
        function onEpubReady(path, result) {
            if (path === epub_top.bookPath && path === GYCConstants.currentSource && !epub_top.loaded)
                epub_top.begin(result)
        }
    }

    // The status of this book; a reader that lingers while the area shows
    // another file (a chapter load that ends late) no longer reports.
    function report(status) {
        if (bookPath === GYCConstants.currentSource)
            GYCConstants.imageStatus = status
    }

    // Shows the book once it is unpacked: the title, the cover, and the
    // start chapter the position cache remembers.
    function begin(result) {
        loaded = true
        // the set-up that follows restarts the store many times: nothing is
        // stored before the remembered position has been applied
        startuptimer.start()
        book = result
        if (book.length < 2) {
            // the book could not be unpacked: nothing to show
            console.warn("Unable to open e-book:", GYCConstants.currentSource)
            epub_top.report(Image.Error)
            return
        }
        GYCConstants.mainwindowOverrideTitle = book[0]
        documentCount = book.length - 2

        const cached = Book.parsePosition(GYCCache.getEntry(GYCConstants.currentSource))
        let start = -1
        if (cached !== null) {
            start = isFinite(cached.chapter) ? Math.trunc(cached.chapter) : 0
            // a chapter the book does not have (changed book, damaged cache)
            // fails to load and reports Error; one step back is the last chapter
            if (start < -1 || start > documentCount)
                start = documentCount
            if (cached.zoom !== undefined)
                view.zoomFactor = cached.zoom
        }

        // a change of the chapter loads it; only chapter 0 needs loading here
        const before = currentDocument
        if (hasCover) {
            coverimage.source = "data:image/jpeg;base64," + book[1]
            currentDocument = start
        } else {
            coverimage.source = ""
            currentDocument = start === -1 ? 0 : start
        }

        if (currentDocument !== -1) {
            if (currentDocument === before)
                loadBook()
            if (cached !== null && cached.fraction !== undefined)
                scrollToWhenSetup = cached.fraction
        }
    }

    Component.onDestruction: {
        storePagePos.stop()
        storePosition()
    }

    WebEngineView {
        id: view
        objectName: "view"

        width: epub_top.width
        height: epub_top.height
        visible: epub_top.currentDocument > -1

        settings.javascriptEnabled: false

        Behavior on zoomFactor { NumberAnimation { duration: 50; easing.type: Easing.Linear } }

        onUrlChanged: epub_top.checkUrlChange()

        onLoadingChanged: loadRequest => {
            if (loadRequest.status === WebEngineView.LoadSucceededStatus && view.url.toString() !== "") {
                epub_top.report(Image.Ready)
                epub_top.runScript("var head = document.head;"
                                   + "var node= document.createElement('style');"
                                   + "var textnode = document.createTextNode('body {-webkit-user-select: none !important;}');"
                                   + "node.appendChild(textnode);head.appendChild(node);")
                // the page may have reached its size before the load was
                // complete, and not change it again
                contentsSettled()
            } else if (loadRequest.status === WebEngineView.LoadFailedStatus) {
                epub_top.report(Image.Error)
            }
        }

        // The page has its size: a position still to be restored is
        // restored a moment later, once the size has settled.
        function contentsSettled() {
            if (loadProgress !== 100 || contentsSize.height <= 0 || loadInitiScrollWithDelay.running)
                return
            if (epub_top.scrollToWhenSetup !== -1)
                loadInitiScrollWithDelay.restart()
            storePagePos.restart()
        }

        onContentsSizeChanged: {
            epub_top.keepPosition()
            contentsSettled()
        }
        onScrollPositionChanged: {
            epub_top.keepPosition()
            storePagePos.restart()
        }
        onHeightChanged: epub_top.keepPosition()
        onZoomFactorChanged: {
            epub_top.keepPosition()
            storePagePos.restart()
        }

        // no menu of the web view
        onContextMenuRequested: request => { request.accepted = true }

        Timer {
            id: loadInitiScrollWithDelay
            objectName: "loadInitiScrollWithDelay"
            interval: 50
            repeat: false
            onTriggered: {
                const fraction = epub_top.scrollToWhenSetup
                // a fraction that is no number (a chapter as tall as the view) scrolls nowhere
                if (isFinite(fraction))
                    epub_top.scrollBy(fraction * (view.contentsSize.height - view.height) / view.zoomFactor)
                epub_top.scrollToWhenSetup = -1
            }
        }
    }

    Image {
        id: coverimage
        objectName: "coverimage"

        readonly property bool windowAdapts: Rules.windowAdapts(GYCSettings.maximizeImageSizeAndAdjustWindow,
                                                                GYCConstants.mainwindowIsMaximized,
                                                                GYCConstants.mainwindowIsFullscreen,
                                                                GYCConstants.mainwindowManuallyResized)
        readonly property size defaultRequest: Rules.defaultRequest(GYCSettings.defaultWindowWidth,
                                                                    GYCSettings.defaultWindowHeight)

        width: epub_top.width
        height: epub_top.height
        visible: epub_top.currentDocument === -1
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        sourceSize: windowAdapts ? defaultRequest : GYCConstants.imageAvailableSizeDelay

        onStatusChanged: {
            if (status === Image.Ready)
                epub_top.report(Image.Ready)
        }
    }

    Timer {
        id: storePagePos
        objectName: "storePagePos"
        interval: 250
        repeat: false
        onTriggered: epub_top.storePosition()
    }

    Timer {
        id: startuptimer
        objectName: "startuptimer"
        interval: 1000
        repeat: false
        onTriggered: epub_top.startup = false
    }

    // the web view takes the focus on clicks; the main window wants it back
    Timer {
        id: focustimer
        objectName: "focustimer"
        interval: 250
        running: true
        repeat: true
        onTriggered: GYCNotify.resetFocus()
    }

    Connections {
        target: GYCNotify
        function onMainwindowKeyPress(modifiers, keycode) {
            epub_top.handleKey(modifiers, keycode)
        }
    }

    function handleKey(modifiers, keycode) {
        if (!loaded)
            return
        switch (keycode) {
        case Qt.Key_Left:
            goToPreviousChapter()
            break
        case Qt.Key_Right:
        case Qt.Key_Space:
            goToNextChapter()
            break
        case Qt.Key_Home:
            scrollBy(-view.scrollPosition.y)
            break
        case Qt.Key_End:
            scrollBy(view.contentsSize.height)
            break
        case Qt.Key_PageDown:
            scrollBy(0.9 * view.height)
            break
        case Qt.Key_PageUp:
            scrollBy(-(view.height * 0.9))
            break
        case Qt.Key_Down:
            runScript("window.scrollBy(0, 20);")
            break
        case Qt.Key_Up:
            runScript("window.scrollBy(0, -20);")
            break
        case Qt.Key_Plus:
        case Qt.Key_Equal:
            zoomIn()
            break
        case Qt.Key_Minus:
            zoomOut()
            break
        case Qt.Key_0:
            if (Rules.isExactlyControl(modifiers))
                resetZoom()
            break
        }
    }

    GYEPUBBars {
        id: bars
        objectName: "bars"
        reader: epub_top
        webView: view
        anchors.fill: parent
    }
}
