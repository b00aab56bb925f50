import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// A paged document, one page at a time, rendered for the settled size of
// the image area. The page bar and the page keys turn the pages; a document
// opened by its own path reopens at the page last shown, as long as the
// file has not changed since.
GYViewerItem {
    id: doc_top
    objectName: "GYDocument"

    content: imageitem

    // the shown page, counted from 0
    property int currentPage: 0
    // number of pages; 0 when the document cannot be read
    property int pageCount: 0

    // the path this viewer was made for, the document itself, and whether
    // that path named one of its pages
    property string openedAs: ""
    property string documentPath: ""
    readonly property bool openedAtPage: openedAs.indexOf("::PDF::") >= 0

    function pageUrl(page) {
        return "image://full/" + GYCScriptsFilesPaths.toPercentEncoding(page + "::PDF::" + documentPath)
    }

    // The page the position cache remembers, or 0 when it has none that
    // this document has.
    function rememberedPage() {
        const entry = GYCCache.getEntry(documentPath)
        if (!/^[0-9]+$/.test(entry))
            return 0
        const page = Number(entry)
        return page < pageCount ? page : 0
    }

    // Asks for the current page (the page shown stays until it is there),
    // then remembers it.
    function showPage() {
        if (documentPath === "") {
            imageitem.source = ""
            return
        }
        imageitem.source = pageUrl(currentPage)
        // a page path names no file of its own: nothing to remember
        if (!openedAtPage)
            GYCCache.setEntry(documentPath, String(currentPage))
    }

    onCurrentPageChanged: showPage()

    // The page to start at, until it is asked for: a page is rendered for
    // the settled size of the image area, which the area publishes when it
    // is complete, and the file of the command line comes before that.
    property int startPage: -1
    readonly property bool requestSized: imageitem.sourceSize.width > 0 && imageitem.sourceSize.height > 0
    // (once the image has taken the size in full: it loads again itself
    // right after it told of the change)
    onRequestSizedChanged: Qt.callLater(showStartPage)

    function showStartPage() {
        if (startPage < 0 || !requestSized)
            return
        const start = startPage
        startPage = -1
        // a start page other than 0 is asked for by the page change
        if (start !== 0)
            currentPage = start
        else
            imageitem.source = pageUrl(0)
    }

    Component.onCompleted: {
        openedAs = GYCConstants.currentSource
        if (openedAs === "")
            return
        const at = openedAs.indexOf("::PDF::")
        documentPath = at >= 0 ? openedAs.slice(at + 7) : openedAs
        // the decoder counts the pages beside the interface
        GYCScriptsImages.requestDocumentPageCount(documentPath)
    }

    Connections {
        target: GYCScriptsImages
        function onDocumentPageCountReady(path, count) {
            if (path === doc_top.documentPath && !doc_top.counted)
                doc_top.begin(count)
        }
    }

    // the pages are counted (and the start page chosen)
    property bool counted: false

    // Shows the start page once the pages are counted: the page the path
    // named, else the one the position cache remembers. A count that did
    // not come in time (-1) shows the error icon: the pages would not come
    // either.
    function begin(count) {
        counted = true
        if (count < 0) {
            GYCConstants.imageStatus = Image.Error
            imageitem.source = Rules.errorIcon
            return
        }
        pageCount = count
        const at = openedAs.indexOf("::PDF::")
        let start = 0
        if (at >= 0) {
            const named = parseInt(openedAs.slice(0, at), 10)
            start = isFinite(named) && named >= 0 ? named : 0
            // a page past the end is shown as the last one
            if (pageCount > 0 && start >= pageCount) {
                console.warn("Page", start + 1, "does not exist, the document has", pageCount, "pages: showing the last")
                start = pageCount - 1
            }
        } else {
            start = rememberedPage()
        }
        startPage = start
        showStartPage()
    }

    GYViewerImage {
        id: imageitem
        objectName: "imageitem"
        windowFit: false
    }

    Connections {
        target: GYCNotify
        function onMainwindowKeyPress(modifiers, keycode) {
            if (Rules.isUnmodified(modifiers))
                doc_top.currentPage = Rules.pageKeyIndex(keycode, doc_top.currentPage, doc_top.pageCount)
        }
    }

    GYPageBar {
        id: controlitem
        imageParent: doc_top.imageParent
        index: doc_top.currentPage
        count: doc_top.pageCount
        shown: doc_top.pageCount > 1
        label: qsTr("Page")
        onIndexRequested: (newIndex) => doc_top.currentPage = newIndex
    }
}
