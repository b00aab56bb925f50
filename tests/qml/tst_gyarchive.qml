import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYArchive"
    width: 600
    height: 500
    when: windowShown
    visible: true

    Component {
        id: imageComponent
        GYImage {}
    }

    SignalSpy { id: resetFocusSpy; target: GYCNotify; signalName: "resetFocus" }

    property Item area: null
    property int fileNumber: 0

    function init() {
        GYCSettings.topBarAutoHide = false
        GYCSettings.maximizeImageSizeAndAdjustWindow = true
        GYCSettings.defaultWindowWidth = 500
        GYCSettings.defaultWindowHeight = 400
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
        resetFocusSpy.clear()
    }

    // A new archive (in its own folder, under the given name) holding the
    // members in this order: a picture of pageColour(i) for the i-th name,
    // or the text given in broken for that name.
    function makeArchive(name, format, members, broken) {
        const path = gyTestDir + "/archive " + (++fileNumber) + "/" + name
        gyNative.makeArchive(path, format, members, broken || {})
        return path
    }

    function twelvePages() {
        const pages = []
        for (let i = 1; i <= 12; ++i)
            pages.push("page" + i + ".png")
        return pages
    }

    // the viewer is made once the archive's content has been looked at
    function load(path) {
        GYCNotify.loadNewFile(path)
        const loader = findChild(area, "imageloader")
        tryVerify(() => loader.item !== null, 10000)
        const viewer = loader.item
        compare(viewer.objectName, "GYArchive")
        return viewer
    }

    // loaded, shown and listed
    function loadListed(path) {
        const viewer = load(path)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        tryVerify(() => viewer.listed, 10000)
        return viewer
    }

    function sameColour(a, b) {
        return Math.abs(a.r - b.r) < 0.06 && Math.abs(a.g - b.g) < 0.06 && Math.abs(a.b - b.b) < 0.06
    }

    // whether the middle of the area shows the i-th picture made
    function shows(i) {
        const shot = grabImage(area)
        return sameColour(shot.pixel(area.width / 2, area.height / 2), gyNative.pageColour(i))
    }

    // what the newest viewer placed on the image area under that name
    function newestOnArea(name) {
        for (let i = area.children.length - 1; i >= 0; --i) {
            if (area.children[i].objectName === name)
                return area.children[i]
        }
        fail("nothing called " + name + " on the area")
    }

    function key(code) {
        GYCNotify.mainwindowKeyPress(Qt.NoModifier, code)
    }

    function test_naturalOrder_data() {
        return [
            { tag: "zip", name: "pictures.zip", format: "zip" },
            { tag: "tar", name: "pictures.tar", format: "ustar" },
        ]
    }

    // members with an ending nobody reads are left out; digits count by value
    function test_naturalOrder(data) {
        const made = ["b.png", "a10.png", "notes.zzq", "A2.png"]
        const viewer = loadListed(makeArchive(data.name, data.format, made))
        compare(viewer.fileList, ["A2.png", "a10.png", "b.png"])
        compare(viewer.currentFile, 0)
        verify(!findChild(viewer, "imageitem").cache)
        tryVerify(() => shows(3), 3000)
        compare(findChild(newestOnArea("archivelisting"), "listing_combo").currentIndex, 0)

        // the keys step through a plain archive too; the list follows
        key(Qt.Key_Right)
        compare(viewer.currentFile, 1)
        compare(findChild(newestOnArea("archivelisting"), "listing_combo").currentIndex, 1)
        tryVerify(() => shows(1), 3000)
        key(Qt.Key_Left)
        key(Qt.Key_Left)
        compare(viewer.currentFile, 2)
        tryVerify(() => shows(0), 3000)
    }

    function test_memberListVersusPageBar_data() {
        return [
            { tag: "zip", name: "pages.zip", format: "zip", comic: false },
            { tag: "tar", name: "pages.tar", format: "ustar", comic: false },
            { tag: "cbz", name: "book.cbz", format: "zip", comic: true },
            { tag: "CBZ in capitals", name: "BOOK.CBZ", format: "zip", comic: true },
            { tag: "cbt", name: "book.cbt", format: "ustar", comic: true },
        ]
    }

    function test_memberListVersusPageBar(data) {
        const viewer = loadListed(makeArchive(data.name, data.format, twelvePages()))
        compare(viewer.thisIsAComicBook, data.comic)
        compare(viewer.fileCount, 12)
        const pagebar = newestOnArea("controlitem")
        const listing = newestOnArea("archivelisting")
        tryCompare(data.comic ? pagebar : listing, "opacity", 0.3, 2000)
        compare((data.comic ? listing : pagebar).opacity, 0)
        verify(!(data.comic ? listing : pagebar).visible)
        if (data.comic) {
            compare(findChild(pagebar, "pagenumber").text, "1/12")
            compare(pagebar.label, "Page")
            // the bar's own buttons step the members
            mouseClick(findChild(pagebar, "previousbutton"))
            compare(viewer.currentFile, 11)
            compare(findChild(pagebar, "pagenumber").text, "12/12")
            tryVerify(() => shows(11), 3000)
        } else {
            compare(findChild(newestOnArea("archivelisting"), "listing_combo").count, 12)
        }
    }

    function test_comboChoosesMember() {
        const viewer = loadListed(makeArchive("pictures.zip", "zip", ["a.png", "b.png", "c.png"]))
        const combo = findChild(newestOnArea("archivelisting"), "listing_combo")
        tryVerify(() => newestOnArea("archivelisting").visible, 2000)
        // picked with the keyboard: every choice hands the focus back
        combo.forceActiveFocus()
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(viewer.currentFile, 2)
        compare(resetFocusSpy.count, 2)
        tryVerify(() => shows(2), 3000)
        key(Qt.Key_Right)
        compare(viewer.currentFile, 0)
        compare(combo.currentIndex, 0)
    }

    function test_namedMemberOpensAtItsIndex() {
        const path = makeArchive("book.cbz", "zip", twelvePages())
        gyNative.clearProviderRequests()
        const viewer = loadListed("page5.png::ARC::" + path)
        compare(viewer.currentFile, 4)
        compare(findChild(newestOnArea("controlitem"), "pagenumber").text, "5/12")
        tryVerify(() => shows(4), 3000)
        // one request for the member, none again after the listing
        wait(200)
        compare(gyNative.providerRequests().map(url => decodeURIComponent(url)), ["page5.png::ARC::" + viewer.archivePath])
    }

    function test_absentNamedMember() {
        const path = makeArchive("book.cbz", "zip", twelvePages())
        const viewer = loadListed("nothere.png::ARC::" + path)
        compare(viewer.currentFile, -1)
        compare(findChild(newestOnArea("controlitem"), "pagenumber").text, "0/12")
        key(Qt.Key_Left)
        compare(viewer.currentFile, 10)
        tryVerify(() => shows(10), 3000)
    }

    function test_corruptMemberBetweenGoodOnes() {
        const viewer = loadListed(makeArchive("book.cbz", "zip", ["p1.png", "p2.png", "p3.png"],
                                              { "p2.png": "not a picture at all" }))
        const inner = findChild(viewer, "imageitem")
        tryVerify(() => shows(0), 3000)
        key(Qt.Key_Right)
        compare(viewer.currentFile, 1)
        tryCompare(inner, "source", "image://svg/:/errorimage.svg", 5000)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        key(Qt.Key_Right)
        compare(viewer.currentFile, 2)
        compare(GYCConstants.imageStatus, Image.Ready)
        tryVerify(() => shows(2), 3000)
        compare(findChild(newestOnArea("controlitem"), "pagenumber").text, "3/3")
    }

    // A member that keeps the decoder busy (DevIL spins on this cut PNG
    // until the time limit) is decoded beside the interface: the window goes
    // on showing the member before and answering. Left for the next member,
    // its decode is given up and the next one shows at once; left alone, it
    // shows the error icon when its time is up.
    function test_stuckMember_data() {
        return [
            { tag: "left for the next member", limit: 60000, leave: true },
            { tag: "its time is up", limit: 3000, leave: false },
        ]
    }

    function test_stuckMember(data) {
        const limit = gyNative.decoderTimeLimit()
        gyNative.setDecoderTimeLimit(data.limit)
        try {
            const viewer = loadListed(makeArchive("book.cbz", "zip", ["1.png", "2.png", "3.png"],
                                                  { "2.png": gyNative.pngThatStallsDevil() }))
            const inner = findChild(viewer, "imageitem")
            tryVerify(() => shows(0), 3000)
            gyNative.clearProviderRequests()
            key(Qt.Key_Right)
            compare(viewer.currentFile, 1)
            compare(findChild(newestOnArea("controlitem"), "pagenumber").text, "2/3")
            compare(inner.status, Image.Loading)
            verify(shows(0), "the member before stays")
            compare(GYCConstants.imageStatus, Image.Ready)
            if (data.leave) {
                // long enough for the decoder to be at it
                tryVerify(() => gyNative.providerRequests().length > 0, 10000)
                key(Qt.Key_Right)
                compare(viewer.currentFile, 2)
                // well within the time limit
                tryVerify(() => shows(2), 30000)
            } else {
                tryCompare(inner, "source", "image://svg/:/errorimage.svg", 30000)
                tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
                key(Qt.Key_Right)
                tryVerify(() => shows(2), 10000)
            }
            compare(inner.status, Image.Ready)
            compare(gyNative.providerRequestsOnGuiThread(), [])
        } finally {
            gyNative.setDecoderTimeLimit(limit)
        }
    }

    function test_allMembersUnsupported() {
        const viewer = load(makeArchive("odd.zip", "zip", ["one.zzq", "two.zzq"]))
        const inner = findChild(viewer, "imageitem")
        tryCompare(inner, "source", "image://svg/:/errorimage.svg", 10000)
        tryVerify(() => viewer.listed, 10000)
        compare(viewer.fileCount, 0)
        verify(!newestOnArea("controlitem").visible)
        verify(!newestOnArea("archivelisting").visible)
        key(Qt.Key_End)
        compare(viewer.currentFile, -1)
        key(Qt.Key_Right)
        compare(viewer.currentFile, 0)
        compare(String(inner.source), "image://svg/:/errorimage.svg")
    }

    function test_oneMemberNoBar() {
        const viewer = loadListed(makeArchive("single.cbz", "zip", ["only.png"]))
        compare(viewer.fileCount, 1)
        verify(!newestOnArea("controlitem").visible)
        verify(!newestOnArea("archivelisting").visible)
        for (const code of [Qt.Key_Right, Qt.Key_Left, Qt.Key_Space, Qt.Key_End, Qt.Key_Home])
            key(code)
        compare(viewer.currentFile, 0)
    }

    function test_rotationKeptAcrossMembers() {
        const viewer = loadListed(makeArchive("book.cbz", "zip", ["p1.png", "p2.png"]))
        const inner = findChild(viewer, "imageitem")
        GYCConstants.imageRotation = 90
        key(Qt.Key_Right)
        compare(viewer.currentFile, 1)
        compare(inner.rotation, 90)
        compare(inner.sourceSize, Qt.size(400, 500))
        verify(inner.asynchronous)
    }
}
