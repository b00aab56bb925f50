import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules

// A still image. A motion photo (a photo with its video inside, or with a
// QuickTime file of the same name beside it) also plays its video once
// over the picture, with a small play/pause button in the corner.
GYViewerItem {
    id: img_top
    objectName: "GYImageNormal"

    content: imageitem

    GYViewerImage {
        id: imageitem
        objectName: "imageitem"
        windowFit: true
        source: GYCConstants.currentSource === ""
                ? "" : "image://full/" + GYCScriptsFilesPaths.toPercentEncoding(GYCConstants.currentSource)
    }

    // the video of a motion photo, once one was found; its component (and
    // with it the multimedia module) is loaded only then
    Loader {
        id: videoloader
        objectName: "videoloader"
        active: false
        asynchronous: true

        // address of the video, its clockwise turn and its horizontal flip
        property string mediaSrc: ""
        property int forceRotation: 0
        property bool forceMirror: false
    }

    // Looks for the video a little after the picture started loading; the
    // file path decides, whatever became of the picture itself.
    Timer {
        id: motiontimer
        objectName: "motiontimer"
        interval: 200
        running: true
        repeat: false
        onTriggered: img_top.findMotionVideo()
    }

    // clockwise turn and horizontal flip of each EXIF orientation
    readonly property var orientations: ({
        1: [0, false], 2: [0, true], 3: [180, false], 4: [180, true],
        5: [90, true], 6: [90, false], 7: [270, true], 8: [270, false]
    })

    function findMotionVideo() {
        if (!GYCScriptsConfig.isMotionPhotoSupportEnabled()) {
            videoloader.mediaSrc = ""
            return
        }

        const path = GYCConstants.currentSource
        const kind = GYCScriptsImages.isMotionPhoto(path)
        if (kind === 0)
            return
        // the video (taken out of the photo) and the photo's orientation
        // are read beside the interface
        GYCScriptsImages.requestMotionVideo(path, kind)
    }

    Connections {
        target: GYCScriptsImages
        function onMotionVideoReady(path, video, orientation) {
            if (path === GYCConstants.currentSource && video !== "")
                img_top.playMotionVideo(path, video, orientation)
        }
    }

    function playMotionVideo(path, video, orientation) {
        // HEIC videos come upright; the others follow the photo's orientation
        const suffix = GYCScriptsFilesPaths.getSuffix(path).toLowerCase()
        if (suffix !== "heic" && suffix !== "heif") {
            const turn = orientations[orientation] || orientations[1]
            videoloader.forceRotation = turn[0]
            videoloader.forceMirror = turn[1]
        }

        GYCPlayerTeardown.takeDownPlayersOf(videoloader.item)
        videoloader.active = false
        videoloader.mediaSrc = GYCScriptsFilesPaths.toMediaUrl(video)
        videoloader.setSource(Qt.resolvedUrl("GYMotionVideo.qml"), {
            picture: imageitem,
            area: img_top.imageParent,
            mediaSrc: videoloader.mediaSrc,
            forceRotation: videoloader.forceRotation,
            forceMirror: videoloader.forceMirror
        })
        videoloader.active = true
    }
}
