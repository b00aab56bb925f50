import QtQuick
import QtQuick.Controls
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// An archive or comic book, one member image at a time. A comic book with
// several pages gets the page bar, any other archive with several members
// a list of its members; the page keys step through the members of both.
GYViewerItem {
    id: arc_top
    objectName: "GYArchive"

    content: imageitem

    // the path this viewer was made for: the archive, or one of its members
    property string openedAs: ""
    readonly property bool thisIsAComicBook: openedAs !== "" && GYCScriptsImages.isComicBook(openedAs)
    // the archive itself, and the member the path named ("" for none)
    readonly property string archivePath: {
        const at = openedAs.indexOf("::ARC::")
        return at >= 0 ? openedAs.slice(at + 7) : openedAs
    }
    readonly property string namedMember: {
        const at = openedAs.indexOf("::ARC::")
        return at >= 0 ? openedAs.slice(0, at) : ""
    }

    // the members in display order (once listed), and the index of the
    // shown one
    property bool listed: false
    property var fileList: []
    property int currentFile: 0
    readonly property int fileCount: fileList.length

    function memberUrl(member) {
        return "image://full/" + GYCScriptsFilesPaths.toPercentEncoding(member + "::ARC::" + archivePath)
    }

    // Asks for the member at currentFile (the member shown stays until it
    // is there).
    function updateSource() {
        if (currentFile < 0 || currentFile >= fileList.length)
            return
        imageitem.source = memberUrl(fileList[currentFile])
    }

    onCurrentFileChanged: updateSource()

    Component.onCompleted: {
        openedAs = GYCConstants.currentSource
        // the provider shows the named member, or the first of the listing,
        // while the listing here waits a moment
        imageitem.source = openedAs === "" ? "" : "image://full/" + GYCScriptsFilesPaths.toPercentEncoding(openedAs)
        if (openedAs !== "")
            listtimer.start()
    }

    GYViewerImage {
        id: imageitem
        objectName: "imageitem"
        windowFit: true
    }

    Timer {
        id: listtimer
        objectName: "listtimer"
        interval: 100
        repeat: false
        // (listed beside the interface)
        onTriggered: GYCScriptsImages.requestArchiveContent(arc_top.openedAs)
    }

    Connections {
        target: GYCScriptsImages
        function onArchiveContentReady(path, content) {
            if (path !== arc_top.openedAs || arc_top.listed)
                return
            arc_top.listed = true
            arc_top.fileList = content
            // the named member is already on its way: the same URL again
            // requests nothing
            if (arc_top.namedMember !== "")
                arc_top.currentFile = arc_top.fileList.indexOf(arc_top.namedMember)
        }
    }

    Connections {
        target: GYCNotify
        function onMainwindowKeyPress(modifiers, keycode) {
            if (Rules.isUnmodified(modifiers))
                arc_top.currentFile = Rules.pageKeyIndex(keycode, arc_top.currentFile, arc_top.fileCount)
        }
    }

    // the members of a plain archive, by name
    GYFloatingBar {
        id: archivelisting
        objectName: "archivelisting"
        imageParent: arc_top.imageParent
        needed: !arc_top.thisIsAComicBook && arc_top.fileCount > 1
        restingOpacity: 0.3
        acceptedButtons: Qt.LeftButton
        width: listing_combo.width + 20
        height: 40

        ComboBox {
            id: listing_combo
            objectName: "listing_combo"
            x: 10
            y: 5
            width: 200
            height: archivelisting.height - 10
            model: arc_top.fileList
            currentIndex: arc_top.currentFile
            onActivated: (index) => {
                GYCNotify.resetFocus()
                if (index !== arc_top.currentFile)
                    arc_top.currentFile = index
            }
        }
    }

    // the pages of a comic book
    GYPageBar {
        id: controlitem
        imageParent: arc_top.imageParent
        index: arc_top.currentFile
        count: arc_top.fileCount
        shown: arc_top.thisIsAComicBook && arc_top.fileCount > 1
        label: qsTr("Page")
        onIndexRequested: (newIndex) => arc_top.currentFile = newIndex
    }
}
