import QtQuick
import QtTest
import Glimmora 1.0

// Downloads from the test's own web server (gyHttp): "/video" 1000 bytes,
// "/nolength" 3000 bytes without a length, "/half" 500 of 1000 bytes and
// then silence, "/stall" nothing after the head, anything else a 404 page.
TestCase {
    id: testcase
    name: "GYTopRowDownloadButton"
    width: 200
    height: 100
    when: windowShown
    visible: true

    Rectangle {
        id: ground
        anchors.fill: parent
        color: "#000000"
    }

    Component {
        id: buttonComponent
        GYTopRowDownloadButton {
            x: 20
            y: 20
            height: 38
        }
    }

    SignalSpy { id: startedSpy; target: GYCScriptsOther; signalName: "downloadStarted" }
    SignalSpy { id: finishedSpy; target: GYCScriptsOther; signalName: "downloadFinished" }
    SignalSpy { id: cancelledSpy; target: GYCScriptsOther; signalName: "downloadCancelled" }
    SignalSpy { id: noticeSpy; target: GYCNotify; signalName: "trayiconShowNotification" }

    property int downloads: 0
    property string target: ""

    // Generous bounds for what takes real work (a transfer, a menu, an
    // animation) on a slow, busy machine.
    readonly property int transferMs: 60000
    readonly property int showMs: 10000

    // When the service last said that a transfer started, made progress,
    // was cancelled or finished, and when a notice was shown, by this
    // process's clock: the button's timers start and stop at these moments.
    property real startedAt: 0
    property real progressAt: 0
    property real cancelledAt: 0
    property real finishedAt: 0
    property real noticeAt: 0

    // (made before any button: these handlers run before the button's)
    Connections {
        target: GYCScriptsOther
        function onDownloadStarted() { testcase.startedAt = Date.now() }
        function onDownloadProgress() { testcase.progressAt = Date.now() }
        function onDownloadCancelled() { testcase.cancelledAt = Date.now() }
        function onDownloadFinished() { testcase.finishedAt = Date.now() }
    }
    Connections {
        target: GYCNotify
        function onTrayiconShowNotification() { testcase.noticeAt = Date.now() }
    }

    function init() {
        startedAt = 0
        progressAt = 0
        cancelledAt = 0
        finishedAt = 0
        noticeAt = 0
        downloads += 1
        target = gyTestDir + "/download " + downloads + ".mp4"
        gyNative.chooseDownloadTarget(target)
        GYCConstants.currentSource = "https://example.org/watch"
        GYCConstants.currentType = "url"
        GYCConstants.mainwindowOverrideTitle = "My clip"
        mouseMove(ground, 190, 90)
        for (const spy of [startedSpy, finishedSpy, cancelledSpy, noticeSpy])
            spy.clear()
    }

    function cleanup() {
        GYCNotify.closeAllMenus()
        if (GYCConstants.downloadInProgress)
            GYCScriptsOther.cancelDownloadOfFile()
        GYCConstants.currentStreamVideoDirectURL = ""
        GYCConstants.mainwindowOverrideTitle = ""
    }

    function makeButton(stream) {
        GYCConstants.currentStreamVideoDirectURL = gyHttp.url(stream)
        const button = createTemporaryObject(buttonComponent, ground)
        verify(button !== null)
        verify(button.visible)
        return button
    }

    function part(button, name) {
        const found = findChild(button, name)
        verify(found !== null, name)
        return found
    }

    // The moments the given timer of the button fired, from now on.
    function firings(button, name) {
        const moments = []
        part(button, name).triggered.connect(() => moments.push(Date.now()))
        return moments
    }

    // The moments the item's opacity went down, from now on.
    function dimmings(item) {
        const moments = []
        let last = item.opacity
        item.opacityChanged.connect(() => {
            if (item.opacity < last)
                moments.push(Date.now())
            last = item.opacity
        })
        return moments
    }

    // The highest opacity the item has from now on.
    function brightness(item) {
        const highest = { value: item.opacity }
        item.opacityChanged.connect(() => highest.value = Math.max(highest.value, item.opacity))
        return highest
    }

    // Waits until everything the end of a transfer sets off is over: the
    // bar has faded and its timer has run out.
    function waitForTheEnd(button) {
        tryCompare(part(button, "downloadProgress"), "opacity", 0, showMs)
        tryVerify(() => !part(button, "resetStatus").running, transferMs, "the bar's timer still runs")
    }

    // How long after the watchdog was last restarted (by the start or a
    // progress report) the notice came; it never fires early.
    function checkSilence() {
        const silent = noticeAt - Math.max(startedAt, progressAt)
        verify(silent >= 4800 && silent < 15000, silent)
    }

    // how much greener than grey the button is drawn at x, below the icon
    function greenAt(button, x) {
        const pixel = grabImage(button).pixel(x, 33)
        return pixel.g - pixel.r
    }

    function test_shownOnlyWithAStream_data() {
        return [
            { tag: "online video", type: "url", stream: "https://cdn.example.org/v.mp4", shown: true },
            { tag: "web page", type: "url", stream: "", shown: false },
            { tag: "another kind", type: "vid", stream: "https://cdn.example.org/v.mp4", shown: false },
        ]
    }

    function test_shownOnlyWithAStream(data) {
        const button = createTemporaryObject(buttonComponent, ground)
        GYCConstants.currentType = data.type
        GYCConstants.currentStreamVideoDirectURL = data.stream
        compare(button.visible, data.shown)
        compare(button.tooltip, "Download video")
        compare(button.source, "image://svg/:/download.svg")
        verify(button.active)
        const bar = part(button, "downloadProgress")
        compare([bar.width, bar.opacity], [0, 0])
        compare(bar.color, Qt.color("#8800ff00"))
    }

    function test_completed() {
        const button = makeButton("/video")
        const bar = part(button, "downloadProgress")
        const checkmark = part(button, "checkmark")
        const resets = firings(button, "resetStatus")
        const dims = dimmings(bar)
        mouseClick(button)
        compare(startedSpy.count, 1)
        verify(GYCConstants.downloadInProgress)
        verify(part(button, "cancelmouse").enabled)
        compare(gyNative.proposedDownload().split("/").pop(), "My clip.mp4")

        tryCompare(finishedSpy, "count", 1, transferMs)
        verify(!GYCConstants.downloadInProgress)
        verify(!part(button, "cancelmouse").enabled)
        compare(bar.width, 37)
        verify(bar.showCheckmark)
        verify(!bar.downloadCancelled)
        tryCompare(checkmark, "opacity", 1, showMs)
        compare(bar.opacity, 1)
        compare(gyNative.fileSize(target), 1000)

        // green across the button, the white checkmark over it, the right
        // border line still white
        const shot = grabImage(button)
        verify(shot.pixel(3, 33).g > 0.5 && shot.pixel(3, 33).r < 0.3, shot.pixel(3, 33))
        let white = 0
        for (let x = 5; x < 32; ++x)
            for (let y = 5; y < 33; ++y)
                white += shot.pixel(x, y).r > 0.9 && shot.pixel(x, y).g > 0.9 ? 1 : 0
        verify(white > 20, white)
        verify(Qt.colorEqual(shot.pixel(37, 20), "#ffffff"))

        // two seconds after the end it all fades out, not before
        tryCompare(bar, "opacity", 0, transferMs)
        compare(resets.length, 1)
        const shown = resets[0] - finishedAt
        verify(shown >= 1900 && shown < 12000, shown)
        verify(dims.length > 0 && dims[0] >= resets[0], "the bar faded before its time")
        verify(greenAt(button, 3) < 0.02)
        // the bar keeps its width, hidden
        compare(bar.width, 37)
    }

    function test_halfThenSilence() {
        const button = makeButton("/half")
        const bar = part(button, "downloadProgress")
        mouseClick(button)
        // 500 of 1000 bytes: half of the 37 pixels
        tryCompare(bar, "width", 18.5, transferMs)
        tryCompare(bar, "opacity", 1, showMs)
        verify(greenAt(button, 5) > 0.4)
        verify(greenAt(button, 30) < 0.02)
        verify(GYCConstants.downloadInProgress)

        tryCompare(noticeSpy, "count", 1, transferMs)
        checkSilence()
        compare(noticeSpy.signalArguments[0][0], "Timeout")
        compare(noticeSpy.signalArguments[0][1], "No content received for a little while. Cancelling download.")
        verify(!GYCConstants.downloadInProgress)
        compare(finishedSpy.count, 1)
        verify(bar.downloadCancelled)
        compare(part(button, "checkmark").opacity, 0)
        tryCompare(bar, "opacity", 0, showMs)
    }

    function test_silenceWhileHidden() {
        const button = makeButton("/stall")
        const bar = part(button, "downloadProgress")
        mouseClick(button)
        verify(GYCConstants.downloadInProgress)
        // another file is loaded: the button hides, the transfer runs on
        GYCConstants.currentStreamVideoDirectURL = ""
        verify(!button.visible)
        tryCompare(noticeSpy, "count", 1, transferMs)
        checkSilence()
        compare(noticeSpy.signalArguments[0][0], "Timeout")
        verify(!GYCConstants.downloadInProgress)
        compare([startedSpy.count, cancelledSpy.count, finishedSpy.count], [1, 1, 1])
        tryCompare(bar, "opacity", 0, showMs)
        compare(part(button, "checkmark").opacity, 0)
    }

    function test_clickCancelsAtOnce() {
        const button = makeButton("/half")
        const bar = part(button, "downloadProgress")
        const checkmark = part(button, "checkmark")
        mouseClick(button)
        tryCompare(bar, "width", 18.5, transferMs)

        // the red X shows where a click cancels
        const redx = part(button, "redx")
        verify(!redx.visible)
        mouseMove(button, 19, 19)
        verify(redx.visible)
        const requests = gyHttp.requestCount()
        const brightest = brightness(checkmark)

        mouseClick(button)
        // everything has happened when the click returns
        verify(!GYCConstants.downloadInProgress)
        compare([startedSpy.count, cancelledSpy.count, finishedSpy.count], [1, 1, 1])
        verify(bar.downloadCancelled)
        verify(!redx.visible)
        // it fades out, and no checkmark shows on the way, nor after
        waitForTheEnd(button)
        compare(brightest.value, 0)
        compare(gyHttp.requestCount(), requests)
        compare(noticeSpy.count, 0)
        verify(!part(button, "timeoutChecker").running)
        // what arrived stays where the user put it
        verify(gyNative.exists(target))
    }

    function test_triggerAction() {
        const button = makeButton("/stall")
        const requests = gyHttp.requestCount()

        // "Trigger action" while idle starts a transfer ...
        mouseClick(button, 19, 19, Qt.RightButton)
        const menu = part(button, "buttonmenu")
        tryCompare(menu, "opened", true, showMs)
        mouseClick(menu.itemAt(2))
        compare(startedSpy.count, 1)
        verify(GYCConstants.downloadInProgress)
        tryVerify(() => gyHttp.requestCount() === requests + 1, transferMs, "the transfer's request did not arrive")

        // ... and during one cancels it, never starting a second
        mouseClick(button, 19, 19, Qt.RightButton)
        tryCompare(menu, "opened", true, showMs)
        mouseClick(menu.itemAt(2))
        verify(!GYCConstants.downloadInProgress)
        compare([startedSpy.count, cancelledSpy.count, finishedSpy.count], [1, 1, 1])
        waitForTheEnd(button)
        compare([startedSpy.count, gyHttp.requestCount()], [1, requests + 1])
        compare(part(button, "checkmark").opacity, 0)
    }

    function test_noContentLength() {
        const button = makeButton("/nolength")
        const bar = part(button, "downloadProgress")
        const widths = []
        const record = () => widths.push(bar.width)
        bar.widthChanged.connect(record)
        mouseClick(button)
        tryCompare(finishedSpy, "count", 1, transferMs)
        bar.widthChanged.disconnect(record)

        verify(widths.length > 0)
        for (const w of widths)
            verify(isFinite(w) && w >= 0 && w <= 37, widths)
        // with no length to measure against the bar fills the button
        compare(bar.width, 37)
        verify(!bar.downloadCancelled)
        tryCompare(part(button, "checkmark"), "opacity", 1, showMs)
        compare(gyNative.fileSize(target), 3000)
    }

    function test_failedTransferShowsNoCheckmark() {
        const button = makeButton("/missing")
        const bar = part(button, "downloadProgress")
        const checkmark = part(button, "checkmark")
        const brightest = brightness(checkmark)
        mouseClick(button)
        tryCompare(finishedSpy, "count", 1, transferMs)
        compare(cancelledSpy.count, 1)
        verify(!GYCConstants.downloadInProgress)
        verify(bar.downloadCancelled)
        // no checkmark on the way out, nor after
        waitForTheEnd(button)
        compare(brightest.value, 0)
        // a broken transfer leaves no file behind
        verify(!gyNative.exists(target))
    }

    function test_dialogCancelled() {
        gyNative.chooseDownloadTarget("")
        GYCConstants.mainwindowOverrideTitle = "Not saved"
        const button = makeButton("/video")
        const bar = part(button, "downloadProgress")
        const requests = gyHttp.requestCount()
        mouseClick(button)
        // the save dialog was asked, and cancelled: nothing else happens
        const proposed = gyNative.proposedDownload()
        compare(proposed.substring(proposed.lastIndexOf("/") + 1), "Not saved.mp4")
        compare(gyHttp.requestCount(), requests)
        compare(startedSpy.count, 0)
        verify(!GYCConstants.downloadInProgress)
        compare([bar.width, bar.opacity], [0, 0])
        verify(!part(button, "timeoutChecker").running)
        verify(!part(button, "resetStatus").running)
        verify(!part(button, "cancelmouse").enabled)
    }

    function test_newTransferSoonAfterTheLast() {
        const button = makeButton("/video")
        const bar = part(button, "downloadProgress")
        mouseClick(button)
        tryCompare(finishedSpy, "count", 1, transferMs)
        tryCompare(part(button, "checkmark"), "opacity", 1, showMs)

        // a second one while the first one's end still shows: its bar
        // stays, the checkmark goes
        verify(part(button, "resetStatus").running)
        const resets = firings(button, "resetStatus")
        const dims = dimmings(bar)
        GYCConstants.currentStreamVideoDirectURL = gyHttp.url("/half")
        gyNative.chooseDownloadTarget(gyTestDir + "/second.mp4")
        mouseClick(button)
        compare(startedSpy.count, 2)
        verify(!bar.showCheckmark)
        tryCompare(part(button, "checkmark"), "opacity", 0, showMs)
        tryCompare(bar, "width", 18.5, transferMs)
        verify(GYCConstants.downloadInProgress)
        // the first one's two seconds are long over when the second one,
        // silent after half, is cancelled by the watchdog: the bar stayed
        // until then, and the transfer ran
        tryCompare(noticeSpy, "count", 1, transferMs)
        checkSilence()
        verify(cancelledAt > 0)
        compare(resets.filter(at => at < cancelledAt), [])
        compare(dims.filter(at => at < cancelledAt), [])
        compare(finishedSpy.count, 2)
    }

    function test_proposedName_data() {
        return [
            { tag: "title", title: "Concert: live", expected: "Concert: live.mp4" },
            { tag: "no title", title: "", expected: "video.mp4" },
            { tag: "slashes", title: "AC/DC", expected: "AC_DC.mp4" },
            { tag: "hidden", title: "..hidden", expected: "hidden.mp4" },
        ]
    }

    function test_proposedName(data) {
        gyNative.chooseDownloadTarget("")
        GYCConstants.mainwindowOverrideTitle = data.title
        const button = makeButton("/video")
        mouseClick(button)
        const proposed = gyNative.proposedDownload()
        compare(proposed.substring(proposed.lastIndexOf("/") + 1), data.expected)
        compare(startedSpy.count, 0)
    }
}
