import QtQuick
import QtTest
import QtMultimedia
import Glimmora 1.0

// The audio player as the image area makes it, on generated MP3 files.
TestCase {
    id: testcase
    name: "GYAudio"
    width: 600
    height: 500
    when: windowShown
    visible: true

    readonly property string mediaDir: gyMediaDir

    Component {
        id: imageComponent
        GYImage {}
    }

    property Item area: null

    function init() {
        // the fixtures say what they lacked to make it
        if (mediaDir === "")
            fail("no media fixtures: " + gyMediaMissing)
        GYCSettings.maximizeImageSizeAndAdjustWindow = true
        GYCConstants.mainwindowIsFullscreen = false
        GYCConstants.menuIsOpen = false
        GYCConstants.currentSource = ""
        GYCConstants.imageStatus = 0
        GYCConstants.mainwindowOverrideTitle = ""
        setArea(490, 350)
        area = createTemporaryObject(imageComponent, testcase)
        verify(area !== null)
    }

    // the image area's size follows the window's
    function setArea(w, h) {
        GYCSettings.topBarAutoHide = false
        GYCConstants.mainwindowWidth = w + 10
        GYCConstants.mainwindowHeight = h + 50
    }

    function cleanup() {
        if (area)
            GYCNotify.loadNewFile("")
    }

    // the player is made once the file's content has been looked at
    function load(name) {
        GYCNotify.loadNewFile(mediaDir + "/" + name)
        const loader = findChild(area, "imageloader")
        tryVerify(() => loader.item !== null, 10000)
        const viewer = loader.item
        compare(viewer.objectName, "GYAudio")
        return viewer
    }

    function loadReady(name) {
        const viewer = load(name)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        return viewer
    }

    function test_readyThenTitle() {
        const viewer = loadReady("tagged.mp3")
        compare(GYCConstants.mediainfoIsAudio, true)
        tryCompare(viewer.player, "playbackState", MediaPlayer.PlayingState, 5000)
        tryCompare(GYCConstants, "mediainfoTitle", "Morning Song", 5000)
        // the album artist comes before the contributing artist
        compare(GYCConstants.mediainfoArtist, "The Band")
        compare(GYCConstants.mainwindowOverrideTitle, "Morning Song | The Band")
        compare(GYCConstants.mediainfoAlbum, "First Album")
        compare(GYCConstants.mediainfoAudioTrack, "3")
        compare(GYCConstants.mediainfoGenre, "Jazz")
        compare(GYCConstants.mediainfoCopyright, "Nobody")
        verify(GYCConstants.mediainfoAudioCodec !== "")
        // the video texts are never written by the audio player
        compare(GYCConstants.mediainfoVideoCodec, "")
        compare(GYCConstants.mediainfoIsVideo, false)
    }

    function test_titleFromFileName() {
        loadReady("intro.part1.mp3")
        tryCompare(GYCConstants, "mediainfoTitle", "intro", 5000)
        compare(GYCConstants.mediainfoArtist, "A Guest")
        compare(GYCConstants.mainwindowOverrideTitle, "intro | A Guest")
        compare(GYCConstants.mediainfoAlbum, "")
    }

    function test_volumeSteps() {
        const viewer = loadReady("tagged.mp3")
        const output = viewer.player.audioOutput
        const expected = [1.0, 0.8, 0.45, 0, 1.0]
        compare(output.volume, 1.0)
        const icon = findChild(viewer, "volumeicon")
        for (let i = 1; i < expected.length; ++i) {
            mouseClick(icon)
            fuzzyCompare(output.volume, expected[i], 0.001)
        }
        GYCNotify.mainwindowKeyPress(Qt.ControlModifier, Qt.Key_M)
        compare(output.volume, 0)
        GYCNotify.mainwindowKeyPress(Qt.ControlModifier, Qt.Key_M)
        compare(output.volume, 1.0)
    }

    function test_clicks() {
        const viewer = loadReady("tagged.mp3")
        const player = viewer.player
        tryCompare(player, "playbackState", MediaPlayer.PlayingState, 5000)
        const fullSpy = createTemporaryObject(spyComponent, testcase, { target: GYCNotify, signalName: "mainwindowShowFullscreen" })
        mouseClick(viewer, viewer.width / 2, 50)
        tryCompare(player, "playbackState", MediaPlayer.PausedState, 5000)
        GYCNotify.mainwindowKeyPress(Qt.NoModifier, Qt.Key_Space)
        tryCompare(player, "playbackState", MediaPlayer.PlayingState, 5000)
        // the first click of a double-click toggles once
        mouseDoubleClickSequence(viewer, viewer.width / 2, 50)
        compare(fullSpy.count, 1)
        tryCompare(player, "playbackState", MediaPlayer.PausedState, 5000)
        // a click on the bar's text reaches neither the player nor the area
        const controls = findChild(viewer, "controls")
        mouseClick(findChild(controls, "elapsed"))
        wait(300)
        compare(player.playbackState, MediaPlayer.PausedState)
    }

    // a colour within what JPEG keeps of it
    function near(colour, r, g, b) {
        return Math.abs(colour.r - r) < 0.1 && Math.abs(colour.g - g) < 0.1 && Math.abs(colour.b - b) < 0.1
    }

    function test_coversInARow() {
        let viewer = loadReady("one/red cover.mp3")
        let cover = findChild(viewer, "coverImage")
        tryVerify(() => cover.visible && cover.status === Image.Ready, 10000)
        verify(findChild(viewer, "musicImage").visible === false)
        let shot = grabImage(cover)
        verify(near(shot.pixel(cover.width / 2, cover.height / 2), 1, 0, 0))

        // the second file's cover goes to the same temporary name
        viewer = loadReady("two/green cover.mp3")
        cover = findChild(viewer, "coverImage")
        tryVerify(() => cover.visible && cover.status === Image.Ready, 10000)
        shot = grabImage(cover)
        verify(near(shot.pixel(cover.width / 2, cover.height / 2), 0, 1, 0),
               "cover colour " + shot.pixel(cover.width / 2, cover.height / 2))
    }

    function test_coverBeside() {
        const viewer = loadReady("beside/plain.mp3")
        const cover = findChild(viewer, "coverImage")
        tryVerify(() => cover.cover !== "", 10000)
        compare(cover.cover, mediaDir + "/beside/Cover.PNG")
    }

    // a cover photo beside the file shows upright, by its orientation tag
    function test_coverBesideUpright() {
        const viewer = loadReady("turned/plain.mp3")
        const cover = findChild(viewer, "coverImage")
        tryVerify(() => cover.visible && cover.status === Image.Ready, 10000)
        // stored 64 x 32, turned a quarter
        verify(cover.implicitHeight > cover.implicitWidth, cover.implicitWidth + " x " + cover.implicitHeight)
    }

    function test_brokenFileShowsError() {
        const viewer = load("not audio.mp3")
        tryCompare(GYCConstants, "imageStatus", Image.Error, 10000)
        const note = findChild(viewer, "musicImage")
        compare(String(note.source), "image://svg/:/errorimage.svg")
        verify(note.visible)
        compare(GYCConstants.mediainfoIsAudio, false)
        compare(findChild(viewer, "elapsed").text, "0")
    }

    function test_geometry_data() {
        return [
            { tag: "default window", w: 490, h: 350, cover: [105, 10, 280], note: [145, 75, 200] },
            { tag: "smallest window", w: 290, h: 150, cover: [105, 10, 80], note: [95, 25, 100] }
        ]
    }

    function test_geometry(data) {
        setArea(data.w, data.h)
        compare(area.width, data.w)
        const viewer = load("tagged.mp3")
        compare(viewer.width, data.w)
        compare(viewer.height, data.h)
        const cover = findChild(viewer, "coverImage")
        compare([cover.x, cover.y, cover.width], data.cover)
        compare(cover.height, data.cover[2])
        const note = findChild(viewer, "musicImage")
        compare([note.x, note.y, note.width], data.note)
        compare(note.opacity, 0.8)
        const controls = findChild(viewer, "controls")
        compare([controls.x, controls.y, controls.width, controls.height], [0, data.h - 50, data.w, 50])
    }

    function test_destructionEmptiesMediaInfo() {
        loadReady("tagged.mp3")
        tryCompare(GYCConstants, "mediainfoTitle", "Morning Song", 5000)
        GYCNotify.loadNewFile("")
        tryCompare(GYCConstants, "mediainfoTitle", "", 5000)
        compare(GYCConstants.mediainfoArtist, "")
        compare(GYCConstants.mediainfoAudioCodec, "")
        compare(GYCConstants.mediainfoIsAudio, false)
        compare(GYCConstants.mainwindowOverrideTitle, "")
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
