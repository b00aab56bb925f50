import QtQuick
import QtTest
import Glimmora 1.0

// The media information window with values set as the players would.
TestCase {
    id: testcase
    name: "GYMediaInfo"
    when: windowShown

    Component {
        id: windowComponent
        GYMediaInfo {}
    }

    SignalSpy { id: resetFocusSpy; target: GYCNotify; signalName: "resetFocus" }

    readonly property var texts: ["Title", "Artist", "Album", "Date", "Genre", "Copyright", "AudioTrack",
                                  "AudioBitRate", "AudioCodec", "VideoFrameRate", "VideoBitRate", "VideoCodec", "VideoHdr"]

    function clearMedia() {
        GYCConstants.mediainfoIsAudio = false
        GYCConstants.mediainfoIsVideo = false
        for (const name of texts)
            GYCConstants["mediainfo" + name] = ""
    }

    property var win: null

    function init() {
        clearMedia()
        GYCConstants.windowMediaInfoVisible = false
        win = createTemporaryObject(windowComponent, testcase)
        verify(win !== null)
        tryCompare(win, "visible", true)
        compare(GYCConstants.windowMediaInfoVisible, true)
        resetFocusSpy.clear()
    }

    function cleanup() {
        if (win)
            win.close()
        clearMedia()
    }

    function row(name) {
        const item = findChild(win.contentItem, "row" + name)
        verify(item !== null, name)
        return item
    }

    function test_window() {
        compare(win.title, "Media Info")
        compare(win.width, 400)
        compare(win.height, 300)
        compare(win.modality, Qt.ApplicationModal)
        const column = findChild(win.contentItem, "column")
        compare(column.width, 390)
        const label = findChild(row("Artist"), "label")
        const value = findChild(row("Artist"), "value")
        compare(label.width, 151)
        compare(value.width, 234)
        compare(label.horizontalAlignment, Text.AlignRight)
        const close = findChild(win.contentItem, "closebutton")
        const separator = findChild(win.contentItem, "separator")
        compare(close.y + close.height, 295)
        compare(separator.y + 1, close.y - 5)
        compare(separator.width, 400)
    }

    function test_rows_data() {
        return [
            { tag: "Artist", label: "Artist:", flag: "" },
            { tag: "Album", label: "Album:", flag: "" },
            { tag: "Date", label: "Date:", flag: "" },
            { tag: "Genre", label: "Genre:", flag: "" },
            { tag: "Copyright", label: "Copyright:", flag: "" },
            { tag: "AudioTrack", label: "Track number:", flag: "mediainfoIsAudio" },
            { tag: "AudioBitRate", label: "Bit Rate:", flag: "mediainfoIsAudio" },
            { tag: "AudioCodec", label: "Audio Codec:", flag: "mediainfoIsAudio" },
            { tag: "VideoFrameRate", label: "Frame Rate:", flag: "mediainfoIsVideo" },
            { tag: "VideoBitRate", label: "Bit Rate:", flag: "mediainfoIsVideo" },
            { tag: "VideoCodec", label: "Video Codec:", flag: "mediainfoIsVideo" },
            { tag: "VideoHdr", label: "HDR:", flag: "mediainfoIsVideo" }
        ]
    }

    function test_rows(data) {
        const r = row(data.tag)
        compare(findChild(r, "label").text, data.label)
        const value = findChild(r, "value")
        // an empty value reads "-" and copies as empty
        compare(value.text, "-")
        compare(r.visible, data.flag === "")
        if (data.flag !== "") {
            GYCConstants[data.flag] = true
            compare(r.visible, true)
        }
        GYCConstants["mediainfo" + data.tag] = "value of " + data.tag
        compare(value.text, "value of " + data.tag)
        waitForRendering(win.contentItem)

        const pos = value.mapToItem(win.contentItem, 2, value.height / 2)
        gyNative.setClipboardText("before")
        gyNative.mouseClick(win, pos.x, pos.y)
        tryVerify(() => gyNative.clipboardText() === "value of " + data.tag)

        GYCConstants["mediainfo" + data.tag] = ""
        compare(value.text, "-")
        gyNative.mouseClick(win, pos.x, pos.y)
        tryVerify(() => gyNative.clipboardText() === "")
    }

    function test_titleLine() {
        const title = findChild(win.contentItem, "titleline")
        compare(title.text, "")
        GYCConstants.mediainfoTitle = "A Title"
        compare(title.text, "A Title")
        compare(title.font.bold, true)
        compare(title.font.pointSize, 12)
    }

    function test_keysClose_data() {
        return [
            { tag: "escape", key: Qt.Key_Escape, mods: Qt.NoModifier, closes: true },
            { tag: "return", key: Qt.Key_Return, mods: Qt.NoModifier, closes: true },
            { tag: "keypad enter", key: Qt.Key_Enter, mods: Qt.KeypadModifier, closes: true },
            { tag: "letter", key: Qt.Key_A, mods: Qt.NoModifier, closes: false },
            { tag: "control q", key: Qt.Key_Q, mods: Qt.ControlModifier, closes: false }
        ]
    }

    function test_keysClose(data) {
        gyNative.keyClick(win, data.key, data.mods)
        if (data.closes) {
            tryCompare(win, "visible", false)
            compare(GYCConstants.windowMediaInfoVisible, false)
            compare(resetFocusSpy.count, 1)
            // shown again on a later request
            GYCNotify.showSubWindow("mediainfo")
            tryCompare(win, "visible", true)
            compare(GYCConstants.windowMediaInfoVisible, true)
        } else {
            wait(100)
            compare(win.visible, true)
            compare(resetFocusSpy.count, 0)
        }
    }

    function test_closeButton() {
        const close = findChild(win.contentItem, "closebutton")
        const pos = close.mapToItem(win.contentItem, close.width / 2, close.height / 2)
        gyNative.mouseClick(win, pos.x, pos.y)
        tryCompare(win, "visible", false)
        compare(resetFocusSpy.count, 1)
        compare(GYCConstants.windowMediaInfoVisible, false)
    }

    function test_longValueWraps() {
        const r = row("Artist")
        const before = r.height
        GYCConstants.mediainfoArtist = "x".repeat(400)
        tryVerify(() => r.height > before * 3)
        const flick = findChild(win.contentItem, "flick")
        GYCConstants.mediainfoAlbum = "y".repeat(800)
        tryVerify(() => flick.contentHeight > flick.height)
        verify(flick.clip)
    }
}
