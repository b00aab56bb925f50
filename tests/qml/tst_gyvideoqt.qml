import QtQuick
import QtTest
import QtMultimedia
import Glimmora 1.0

// The video player, as the image area makes it and on its own, on
// generated WebM videos.
TestCase {
    id: testcase
    name: "GYVideoQt"
    width: 800
    height: 600
    when: windowShown
    visible: true

    readonly property string mediaDir: gyMediaDir

    Component {
        id: imageComponent
        GYImage {}
    }

    Component {
        id: videoComponent
        GYVideoQt {}
    }

    // every value imageStatus takes
    property var statuses: []
    Connections {
        target: GYCConstants
        function onImageStatusChanged() { testcase.statuses.push(GYCConstants.imageStatus) }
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
        setArea(790, 550)
        area = createTemporaryObject(imageComponent, testcase)
        verify(area !== null)
        statuses = []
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

    // the player of the current file, once the image area made it (after
    // the file's head has been read)
    function load(name) {
        GYCNotify.loadNewFile(mediaDir + "/" + name)
        const loader = findChild(area, "imageloader")
        tryVerify(() => loader.item !== null, 10000)
        const viewer = loader.item
        compare(viewer.objectName, "GYVideoQt")
        return viewer
    }

    function test_fitsTheArea() {
        const video = load("smpte.webm")
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        compare(video.width, 320)
        compare(video.height, 240)
        compare(video.parent, area)
        fuzzyCompare(video.scale, Math.min(790 / 320, 550 / 240), 0.0001)
        compare(video.x, (790 - 320) / 2)
        compare(video.y, (550 - 240) / 2)
        compare(GYCConstants.imagePaintedSize, Qt.size(320, 240))
        compare(GYCConstants.mediainfoIsVideo, true)
        compare(GYCConstants.mediainfoIsAudio, false)
        // the muxer names its tracks; the title and the override follow
        tryVerify(() => GYCConstants.mediainfoTitle !== "", 5000)
        compare(GYCConstants.mainwindowOverrideTitle, GYCConstants.mediainfoTitle)
        verify(GYCConstants.mediainfoVideoCodec !== "")
        // not known to this Qt version
        compare(GYCConstants.mediainfoVideoHdr, "")
        // the bar floats on the area, with the volume icon for the sound
        const controls = findChild(video, "controls")
        compare(controls.parent, area)
        tryCompare(findChild(controls, "volumeicon"), "visible", true, 5000)
        fuzzyCompare(video.player.audioOutput.volume, 1.0, 0.001)
        GYCNotify.mainwindowKeyPress(Qt.ControlModifier, Qt.Key_M)
        compare(video.player.audioOutput.volume, 0)
    }

    function test_readyAbove15Pixels_data() {
        return [
            { tag: "15 high", file: "low.ogv", w: 32, h: 15, ready: false },
            { tag: "16 x 16", file: "small.ogv", w: 16, h: 16, ready: true }
        ]
    }

    function test_readyAbove15Pixels(data) {
        const video = load(data.file)
        tryCompare(video, "width", data.w, 10000)
        compare(video.height, data.h)
        compare(GYCConstants.imagePaintedSize, Qt.size(data.w, data.h))
        if (data.ready) {
            tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        } else {
            wait(500)
            compare(GYCConstants.imageStatus, Image.Loading)
            verify(!statuses.includes(Image.Ready))
        }
    }

    function test_loops() {
        const video = load("short.webm")
        tryCompare(video, "playbackState", MediaPlayer.PlayingState, 10000)
        tryVerify(() => video.duration > 0, 5000)
        // the position falls back to the start while playing goes on
        let highest = 0
        let wrapped = false
        tryVerify(() => {
            const position = video.position
            if (position < highest - 300)
                wrapped = true
            highest = Math.max(highest, position)
            return wrapped
        }, 10000)
        tryCompare(video, "playbackState", MediaPlayer.PlayingState, 5000)
    }

    // A video loaded anew after a stall plays in a new player (with an
    // output of its own), and goes on where it was, not from the start.
    function test_reloadGoesOnWhereItWas() {
        const video = load("smpte.webm")
        tryVerify(() => video.position >= 1500, 10000)
        const before = video.player
        const outputBefore = video.output
        video.reload()
        const at = video.resumeAt
        verify(at >= 1500, "resumes at " + at)
        const player = video.player
        verify(player !== before && player !== null)
        verify(video.output !== outputBefore && video.output !== null)
        compare(findChild(video, "mediaplayer"), player)
        let seen = []
        const record = () => seen.push(player.position)
        player.positionChanged.connect(record)
        tryCompare(video, "playbackState", MediaPlayer.PlayingState, 10000)
        tryVerify(() => video.position >= at + 300, 10000)
        player.positionChanged.disconnect(record)
        // from 0 straight to where it was
        compare(seen.filter(p => p > 300 && p < at - 300), [])
        compare(video.resumeAt, 0)
        compare(video.player, player)
    }

    function test_overrideSurvivesStopped() {
        GYCConstants.currentSource = "https://example.invalid/watch.html"
        const override = GYCScriptsFilesPaths.toFileUrl(mediaDir + "/short.webm")
        const video = createTemporaryObject(videoComponent, testcase,
                                            { imageParent: area, overrideSource: override })
        verify(video !== null)
        compare(String(video.source), override)
        tryCompare(video, "playbackState", MediaPlayer.PlayingState, 10000)
        video.player.stop()
        tryCompare(video, "playbackState", MediaPlayer.PlayingState, 10000)
        compare(String(video.source), override)
    }

    function test_unknownDurationDoesNotLoop() {
        // a stream whose length is not known seeks nowhere
        const video = createTemporaryObject(videoComponent, testcase, { imageParent: area })
        verify(video !== null)
        compare(video.duration, 0)
        compare(String(video.source), "")
        compare(video.playbackState, MediaPlayer.StoppedState)
    }

    Component {
        id: countingVideo
        GYVideoQt {
            property int videoOnly: 0
            property int both: 0
            property int audioOnly: 0
            onIHaveVideo: videoOnly++
            onIHaveAudioAndVideo: both++
            onIHaveAudio: audioOnly++
        }
    }

    function test_signalsOnce_data() {
        return [
            { tag: "video only", file: "small.ogv", counts: [1, 0, 0] },
            { tag: "audio and video", file: "smpte.webm", counts: [0, 1, 0] }
        ]
    }

    function test_signalsOnce(data) {
        GYCConstants.currentSource = mediaDir + "/" + data.file
        const video = createTemporaryObject(countingVideo, testcase, { imageParent: area })
        tryCompare(video, "checkedForAudioVideo", true, 10000)
        compare([video.videoOnly, video.both, video.audioOnly], data.counts)
        video.player.pause()
        tryCompare(video, "playbackState", MediaPlayer.PausedState, 5000)
        video.player.play()
        tryCompare(video, "playbackState", MediaPlayer.PlayingState, 5000)
        compare([video.videoOnly, video.both, video.audioOnly], data.counts)
    }

    function test_destructionEmptiesMediaInfo() {
        const video = load("smpte.webm")
        tryVerify(() => GYCConstants.mediainfoTitle !== "", 10000)
        GYCConstants.mediainfoAudioTrack = "7"
        const controls = findChild(video, "controls")
        GYCNotify.loadNewFile("")
        tryCompare(GYCConstants, "mediainfoTitle", "", 5000)
        for (const name of ["Artist", "Album", "Date", "Genre", "Copyright", "AudioTrack", "AudioBitRate",
                            "AudioCodec", "VideoFrameRate", "VideoBitRate", "VideoCodec", "VideoHdr"])
            compare(GYCConstants["mediainfo" + name], "", name)
        compare(GYCConstants.mediainfoIsVideo, false)
        compare(GYCConstants.mediainfoIsAudio, false)
        // nothing of the player is left on the area
        for (let i = 0; i < area.children.length; ++i) {
            const child = area.children[i]
            verify(!(child.objectName === "GYVideoQt" || child.objectName === "controls") || !child.visible)
        }
        tryVerify(() => findChild(area, "controls") === null, 5000)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
