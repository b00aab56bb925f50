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

    function init() {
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
        mouseClick(button)
        compare(startedSpy.count, 1)
        verify(GYCConstants.downloadInProgress)
        verify(part(button, "cancelmouse").enabled)
        compare(gyNative.proposedDownload().split("/").pop(), "My clip.mp4")

        tryCompare(finishedSpy, "count", 1, 5000)
        const ended = Date.now()
        verify(!GYCConstants.downloadInProgress)
        verify(!part(button, "cancelmouse").enabled)
        compare(bar.width, 37)
        verify(bar.showCheckmark)
        verify(!bar.downloadCancelled)
        tryCompare(checkmark, "opacity", 1, 400)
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

        // two seconds after the end it all fades out
        wait(1500)
        compare(bar.opacity, 1)
        tryCompare(bar, "opacity", 0, 1200)
        const gone = Date.now() - ended
        verify(gone >= 1900 && gone < 2700, gone)
        verify(greenAt(button, 3) < 0.02)
        // the bar keeps its width, hidden
        compare(bar.width, 37)
    }

    function test_halfThenSilence() {
        const button = makeButton("/half")
        const bar = part(button, "downloadProgress")
        mouseClick(button)
        // 500 of 1000 bytes: half of the 37 pixels
        tryCompare(bar, "width", 18.5, 3000)
        const lastReport = Date.now()
        wait(250)
        verify(greenAt(button, 5) > 0.4)
        verify(greenAt(button, 30) < 0.02)
        verify(GYCConstants.downloadInProgress)

        tryCompare(noticeSpy, "count", 1, 7000)
        const silent = Date.now() - lastReport
        verify(silent >= 4800 && silent < 6000, silent)
        compare(noticeSpy.signalArguments[0][0], "Timeout")
        compare(noticeSpy.signalArguments[0][1], "No content received for a little while. Cancelling download.")
        verify(!GYCConstants.downloadInProgress)
        compare(finishedSpy.count, 1)
        verify(bar.downloadCancelled)
        compare(part(button, "checkmark").opacity, 0)
        tryCompare(bar, "opacity", 0, 400)
    }

    function test_silenceWhileHidden() {
        const button = makeButton("/stall")
        const bar = part(button, "downloadProgress")
        mouseClick(button)
        verify(GYCConstants.downloadInProgress)
        const started = Date.now()
        // another file is loaded: the button hides, the transfer runs on
        GYCConstants.currentStreamVideoDirectURL = ""
        verify(!button.visible)
        tryCompare(noticeSpy, "count", 1, 7000)
        const silent = Date.now() - started
        verify(silent >= 4800 && silent < 6000, silent)
        compare(noticeSpy.signalArguments[0][0], "Timeout")
        verify(!GYCConstants.downloadInProgress)
        compare([startedSpy.count, cancelledSpy.count, finishedSpy.count], [1, 1, 1])
        tryCompare(bar, "opacity", 0, 400)
        compare(part(button, "checkmark").opacity, 0)
    }

    function test_clickCancelsAtOnce() {
        const button = makeButton("/half")
        const bar = part(button, "downloadProgress")
        const checkmark = part(button, "checkmark")
        mouseClick(button)
        tryCompare(bar, "width", 18.5, 3000)

        // the red X shows where a click cancels
        const redx = part(button, "redx")
        verify(!redx.visible)
        mouseMove(button, 19, 19)
        verify(redx.visible)
        const requests = gyHttp.requestCount()

        mouseClick(button)
        // everything has happened when the click returns
        verify(!GYCConstants.downloadInProgress)
        compare([startedSpy.count, cancelledSpy.count, finishedSpy.count], [1, 1, 1])
        verify(bar.downloadCancelled)
        verify(!redx.visible)
        compare(gyHttp.requestCount(), requests)
        // it fades out, and no checkmark shows on the way
        let brightest = 0
        for (let i = 0; i < 6; ++i) {
            brightest = Math.max(brightest, checkmark.opacity)
            wait(50)
        }
        compare(brightest, 0)
        tryCompare(bar, "opacity", 0, 300)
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
        tryCompare(menu, "opened", true, 1000)
        mouseClick(menu.itemAt(2))
        compare(startedSpy.count, 1)
        verify(GYCConstants.downloadInProgress)

        // ... and during one cancels it, never starting a second
        mouseClick(button, 19, 19, Qt.RightButton)
        tryCompare(menu, "opened", true, 1000)
        mouseClick(menu.itemAt(2))
        verify(!GYCConstants.downloadInProgress)
        compare([startedSpy.count, cancelledSpy.count, finishedSpy.count], [1, 1, 1])
        wait(200)
        compare(gyHttp.requestCount(), requests + 1)
        compare(part(button, "checkmark").opacity, 0)
    }

    function test_noContentLength() {
        const button = makeButton("/nolength")
        const bar = part(button, "downloadProgress")
        const widths = []
        const record = () => widths.push(bar.width)
        bar.widthChanged.connect(record)
        mouseClick(button)
        tryCompare(finishedSpy, "count", 1, 5000)
        bar.widthChanged.disconnect(record)

        verify(widths.length > 0)
        for (const w of widths)
            verify(isFinite(w) && w >= 0 && w <= 37, widths)
        // with no length to measure against the bar fills the button
        compare(bar.width, 37)
        verify(!bar.downloadCancelled)
        tryCompare(part(button, "checkmark"), "opacity", 1, 400)
        compare(gyNative.fileSize(target), 3000)
    }

    function test_failedTransferShowsNoCheckmark() {
        const button = makeButton("/missing")
        const bar = part(button, "downloadProgress")
        const checkmark = part(button, "checkmark")
        mouseClick(button)
        tryCompare(finishedSpy, "count", 1, 5000)
        compare(cancelledSpy.count, 1)
        verify(!GYCConstants.downloadInProgress)
        verify(bar.downloadCancelled)
        for (let i = 0; i < 6; ++i) {
            compare(checkmark.opacity, 0)
            wait(50)
        }
        tryCompare(bar, "opacity", 0, 300)
        // a broken transfer leaves no file behind
        verify(!gyNative.exists(target))
    }

    function test_dialogCancelled() {
        gyNative.chooseDownloadTarget("")
        const button = makeButton("/video")
        const bar = part(button, "downloadProgress")
        mouseClick(button)
        wait(300)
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
        tryCompare(finishedSpy, "count", 1, 5000)
        tryCompare(part(button, "checkmark"), "opacity", 1, 400)

        // a second one a second later: its bar stays, the checkmark goes
        wait(1000)
        GYCConstants.currentStreamVideoDirectURL = gyHttp.url("/half")
        gyNative.chooseDownloadTarget(gyTestDir + "/second.mp4")
        mouseClick(button)
        compare(startedSpy.count, 2)
        verify(!bar.showCheckmark)
        tryCompare(part(button, "checkmark"), "opacity", 0, 400)
        tryCompare(bar, "width", 18.5, 3000)
        wait(1500)
        compare(bar.opacity, 1)
        verify(GYCConstants.downloadInProgress)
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
