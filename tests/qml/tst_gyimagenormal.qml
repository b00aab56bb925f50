import QtQuick
import QtTest
import QtMultimedia
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYImageNormal"
    width: 600
    height: 500
    when: windowShown
    visible: true

    // made with the fixtures; "" when a tool for videos was missing
    readonly property string motionDir: gyMotionDir

    function requireMotionPhotos() {
        if (motionDir === "")
            fail("no motion-photo fixtures: " + gyMotionMissing)
    }

    Component {
        id: imageComponent
        GYImage {}
    }

    SignalSpy { id: windowSizeSpy; target: GYCNotify; signalName: "updateWindowSize" }

    // every value imageStatus takes, in order
    property var statuses: []
    Connections {
        target: GYCConstants
        function onImageStatusChanged() { testcase.statuses.push(GYCConstants.imageStatus) }
    }

    property Item area: null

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
        windowSizeSpy.clear()
        area = createTemporaryObject(imageComponent, testcase)
        verify(area !== null)
    }

    // Loads path into the area and returns its viewer, which is made once
    // the file's head has been read.
    function load(path) {
        statuses = []
        GYCNotify.loadNewFile(path)
        const loader = findChild(area, "imageloader")
        tryVerify(() => loader.item !== null, 10000)
        const viewer = loader.item
        compare(viewer.objectName, "GYImageNormal")
        return viewer
    }

    // Loads path once what its head tells is known, so that the viewer is
    // made at once and its first moments can be watched.
    function loadLooked(path) {
        GYCScriptsImages.lookAt(path)
        tryVerify(() => GYCScriptsImages.lookAt(path), 10000)
        statuses = []
        GYCNotify.loadNewFile(path)
        const viewer = findChild(area, "imageloader").item
        verify(viewer !== null)
        compare(viewer.objectName, "GYImageNormal")
        return viewer
    }

    function loadReady(path) {
        const viewer = load(path)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        return viewer
    }

    // the colour in the middle of the image area, as drawn
    function centreColour() {
        const shot = grabImage(area)
        return shot.pixel(area.width / 2, area.height / 2)
    }

    function test_stillImage() {
        const viewer = load(gyTestImage)
        const inner = findChild(viewer, "imageitem")
        // the first decode runs on the loading thread
        verify(inner.asynchronous)
        // the path travels percent-encoded, its slashes included
        const source = String(inner.source)
        verify(source.startsWith("image://full/%2F") && source.endsWith("%2Fpicture one.png"), source)
        verify(!inner.cache)
        verify(!inner.smooth)
        verify(!inner.mipmap)
        compare(inner.fillMode, Image.PreserveAspectFit)

        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        compare(statuses, [Image.Loading, Image.Ready])
        // later decodes of this viewer run on the loading thread too
        verify(inner.asynchronous)
        // 200 x 100 fitted into the area of 490 x 350
        compare(GYCConstants.imagePaintedSize, Qt.size(490, 245))
        compare(windowSizeSpy.count, 1)
        compare(Array.from(windowSizeSpy.signalArguments[0]), [500, 255])
        compare([viewer.x, viewer.y, viewer.width, viewer.height], [0, 0, 490, 350])
    }

    function test_brokenFileShowsErrorIcon_data() {
        return [
            // (no text either: a refused picture whose content is text
            // shows as text)
            { tag: "garbage", name: "broken.png", content: "\u0001\u0002\u0003 this is no picture at all \u0004" },
            { tag: "missing", name: "nowhere.jpg", content: null },
        ]
    }

    function test_brokenFileShowsErrorIcon(data) {
        const path = gyTestDir + "/" + data.name
        if (data.content !== null)
            gyNative.writeFile(path, data.content)
        const viewer = load(path)
        const inner = findChild(viewer, "imageitem")
        tryCompare(inner, "source", "image://svg/:/errorimage.svg", 5000)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 5000)
        // the area's Loading, Error, then the error icon's own load (whose
        // Loading is not reported when the icon is at hand at once)
        compare(statuses.slice(0, 2), [Image.Loading, Image.Error])
        compare(statuses[statuses.length - 1], Image.Ready)
        verify(statuses.length === 3 || statuses[2] === Image.Loading, JSON.stringify(statuses))
        verify(GYCConstants.imagePaintedSize.width > 0)
        compare(windowSizeSpy.count, 1)
        compare(Array.from(windowSizeSpy.signalArguments[0]),
                [GYCConstants.imagePaintedSize.width + 10, GYCConstants.imagePaintedSize.height + 10])
    }

    function test_reloadShowsNewPixels() {
        const path = gyTestDir + "/changing.png"
        verify(gyNative.saveImage(path, "#ff0000", 80, 40))
        loadReady(path)
        tryVerify(() => Qt.colorEqual(centreColour(), "#ff0000"), 3000)

        verify(gyNative.saveImage(path, "#0000ff", 80, 40))
        loadReady(path)
        tryVerify(() => Qt.colorEqual(centreColour(), "#0000ff"), 3000)
    }

    function test_plainPictureIsNoMotionPhoto() {
        requireMotionPhotos()
        // a QuickTime file of the same name lies beside it all the same
        const viewer = loadLooked(motionDir + "/plain.png")
        const timer = findChild(viewer, "motiontimer")
        verify(timer.running)
        tryVerify(() => !timer.running, 10000)
        const loader = findChild(viewer, "videoloader")
        verify(!loader.active)
        compare(loader.mediaSrc, "")
        compare(loader.item, null)
    }

    // A FIFO of the video's name beside a photo is no video: nothing plays
    // it (reading it would wait for a writer).
    function test_fifoBesideIsNoMotionVideo() {
        const photo = gyTestDir + "/fifo beside.jpg"
        verify(gyNative.saveImage(photo, "#ff0000", 80, 40))
        verify(gyNative.makeFifo(gyTestDir + "/fifo beside.mov"))
        compare(GYCScriptsImages.isMotionPhoto(photo), 0)
        const viewer = loadLooked(photo)
        const timer = findChild(viewer, "motiontimer")
        tryVerify(() => !timer.running, 10000)
        const loader = findChild(viewer, "videoloader")
        verify(!loader.active)
        compare(loader.mediaSrc, "")
    }

    // The address of a video file as the media player wants it.
    // the address a local video plays from
    function mediaUrl(path) {
        return "glimmora-file://" + path.split("/").map(encodeURIComponent).join("/")
    }

    function test_videoFound_data() {
        return [
            { tag: "QuickTime file beside the photo", photo: "IMG_1.jpg", video: "IMG_1.mov" },
            { tag: "base name up to the first dot", photo: "a.b.jpg", video: "a.mov" },
        ]
    }

    function test_videoFound(data) {
        requireMotionPhotos()
        const viewer = loadLooked(motionDir + "/" + data.photo)
        const loader = findChild(viewer, "videoloader")
        verify(!loader.active)
        // the video is looked for beside the interface
        tryVerify(() => loader.active, 10000)
        compare(loader.mediaSrc, mediaUrl(motionDir + "/" + data.video))
        verify(loader.mediaSrc.indexOf("motion%20photos") > 0)
    }

    function test_embeddedVideo() {
        requireMotionPhotos()
        const viewer = load(motionDir + "/embedded.jpg")
        const loader = findChild(viewer, "videoloader")
        tryVerify(() => loader.active, 10000)
        verify(loader.mediaSrc.startsWith("glimmora-file:///"))
        const video = decodeURIComponent(loader.mediaSrc.substring("glimmora-file://".length))
        verify(video.indexOf("/motionphotos/") > 0, video)
        verify(video.endsWith(".mp4"), video)
        verify(gyNative.exists(video))
        // the video starts with the box the extraction looks for
        compare(gyNative.readStart(video, 12).substring(4), "ftypmp42")
        compare(loader.forceRotation, 0)
        verify(!loader.forceMirror)
    }

    function test_exifOrientation_data() {
        return [
            { tag: "1", photo: "o1.jpg", rotation: 0, mirror: false },
            { tag: "2", photo: "o2.jpg", rotation: 0, mirror: true },
            { tag: "3", photo: "o3.jpg", rotation: 180, mirror: false },
            { tag: "4", photo: "o4.jpg", rotation: 180, mirror: true },
            { tag: "5", photo: "o5.jpg", rotation: 90, mirror: true },
            { tag: "6", photo: "o6.jpg", rotation: 90, mirror: false },
            { tag: "7", photo: "o7.jpg", rotation: 270, mirror: true },
            { tag: "8", photo: "o8.jpg", rotation: 270, mirror: false },
            { tag: "heic keeps its video upright", photo: "photo.heic", rotation: 0, mirror: false },
            { tag: "complete suffix edit.heic", photo: "photo.edit.heic", rotation: 90, mirror: false },
        ]
    }

    function test_exifOrientation(data) {
        requireMotionPhotos()
        const viewer = load(motionDir + "/" + data.photo)
        const loader = findChild(viewer, "videoloader")
        tryVerify(() => loader.active, 10000)
        compare(loader.forceRotation, data.rotation)
        compare(loader.forceMirror, data.mirror)
        tryVerify(() => loader.item !== null, 10000)
        const output = findChild(loader.item, "videooutput")
        compare(output.rotation, data.rotation)
        // a quarter turn makes the box as wide as the picture is high
        const inner = findChild(viewer, "imageitem")
        const margin = data.rotation % 180 !== 0 ? -(inner.height - inner.width) / 2 : 0
        compare(output.anchors.leftMargin, margin)
        compare(output.anchors.topMargin, margin)
    }

    function test_playPause() {
        requireMotionPhotos()
        const viewer = load(motionDir + "/IMG_1.jpg")
        const loader = findChild(viewer, "videoloader")
        tryVerify(() => loader.item !== null, 10000)
        const player = loader.item.player
        const button = findChild(area, "playpause")
        verify(button !== null)
        compare(button.parent, area)
        compare([button.x, button.y, button.width, button.height], [area.width - 40, area.height - 40, 30, 30])
        tryVerify(() => player.hasVideo, 10000)
        tryCompare(button, "visible", true, 2000)
        const icon = findChild(button, "playpauseicon")
        tryCompare(player, "playbackState", MediaPlayer.PlayingState, 5000)
        compare(icon.source, "image://svg/:/pause.svg")

        mouseClick(button)
        tryCompare(player, "playbackState", MediaPlayer.PausedState, 5000)
        compare(icon.source, "image://svg/:/play.svg")
        mouseClick(button)
        tryCompare(player, "playbackState", MediaPlayer.PlayingState, 5000)
        compare(icon.source, "image://svg/:/pause.svg")

        // the view's rotation turns the still image only
        GYCNotify.addRotation(90)
        const inner = findChild(viewer, "imageitem")
        compare(inner.rotation, 90)
        compare(findChild(loader.item, "videooutput").rotation, 0)
        compare([loader.item.width, loader.item.height], [inner.width, inner.height])
        compare([inner.width, inner.height], [350, 490])

        // everything goes with the next load: out of sight at once,
        // deleted soon after
        GYCNotify.loadNewFile("")
        verify(!button.visible)
        verify(!button.enabled)
        tryVerify(() => findChild(area, "playpause") === null, 2000)
    }
}
