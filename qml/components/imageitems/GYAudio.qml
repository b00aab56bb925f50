import QtQuick
import QtMultimedia
import Glimmora 1.0
import "GYMediaRules.js" as Media
import "GYViewerRules.js" as Rules

// An audio file, played once from the moment it has loaded, with its cover
// picture (embedded, or a cover file beside it) or else a music note, and
// the playback bar along the bottom edge.
Item {
    id: audio_top
    objectName: "GYAudio"

    // the image area; nothing of the player is placed on it
    property Item imageParent: null

    // output volume of each step, in percent
    readonly property var volumeList: [100, 80, 45, 0]
    readonly property var volumeIcon: Media.volumeIcon
    property alias volumeIndex: controls.volumeIndex
    readonly property alias player: musicPlayer

    x: 0
    y: 0
    width: GYCConstants.imageAvailableSize.width
    height: GYCConstants.imageAvailableSize.height

    // the medium cannot be played: the player found it invalid, or it
    // never started (see GYMediaStart)
    readonly property bool failed: starting.failed || musicPlayer.mediaStatus === MediaPlayer.InvalidMedia

    Image {
        id: musicImage
        objectName: "musicImage"
        readonly property int side: Math.floor(Math.min(200, audio_top.width * 2 / 3, audio_top.height * 2 / 3))
        x: (audio_top.width - side) / 2
        y: (audio_top.height - side) / 2
        width: side
        height: side
        sourceSize: Qt.size(Math.max(1, side), Math.max(1, side))
        opacity: 0.8
        visible: !coverImage.visible
        // the error icon takes the note's place
        source: audio_top.failed ? Rules.errorIcon : "image://svg/:/musicnote.svg"
    }

    Image {
        id: coverImage
        objectName: "coverImage"
        // path of the cover picture, "" for none
        property string cover: ""
        readonly property real side: Math.min(audio_top.width - 20, audio_top.height - 50 - 20)
        x: (audio_top.width - side) / 2
        y: (audio_top.height - 50 - side) / 2
        width: side
        height: side
        sourceSize: Qt.size(Math.max(1, side), Math.max(1, side))
        visible: cover !== ""
        // an embedded cover is always written to the same file name
        cache: false
        asynchronous: true
        // decoded as every picture is (upright by its orientation tag), so
        // that a cover whose reads stall holds nothing else
        source: cover === "" ? "" : "image://full/" + GYCScriptsFilesPaths.toPercentEncoding(cover)
    }

    GYMediaStart {
        id: starting
        objectName: "starting"
        player: musicPlayer
        path: GYCConstants.currentSource
    }

    Binding {
        target: GYCConstants
        property: "imageStatus"
        value: Image.Error
        when: audio_top.failed
        restoreMode: Binding.RestoreNone
    }

    MediaPlayer {
        id: musicPlayer
        objectName: "musicPlayer"
        source: starting.url
        audioOutput: AudioOutput {
            objectName: "audioOutput"
            volume: audio_top.volumeList[audio_top.volumeIndex] / 100
        }

        onMediaStatusChanged: {
            if (mediaStatus === MediaPlayer.LoadedMedia) {
                GYCConstants.imageStatus = Image.Ready
                play()
                GYCConstants.mediainfoIsAudio = true
            }
        }

        onMetaDataChanged: audio_top.readMetadata()
    }

    MouseArea {
        id: clickArea
        objectName: "clickArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: controls.toggle()
        onDoubleClicked: {
            if (GYCConstants.mainwindowIsFullscreen)
                GYCNotify.mainwindowShowNormal()
            else
                GYCNotify.mainwindowShowFullscreen()
        }
    }

    GYPlaybackBar {
        id: controls
        objectName: "controls"
        imageParent: audio_top
        floating: false
        player: musicPlayer
        // fractions of a second are kept
        onSeekRequested: (seconds) => { musicPlayer.position = seconds * 1000 }
    }

    function readMetadata() {
        Media.applyMetadata(GYCConstants, Media.metadataText(musicPlayer.metaData, MediaMetaData),
                            GYCScriptsFilesPaths.getBasename(GYCConstants.currentSource), false)

        let picture = musicPlayer.metaData.value(MediaMetaData.CoverArtImage)
        if (picture === undefined || picture === null)
            picture = musicPlayer.metaData.value(MediaMetaData.ThumbnailImage)
        if (picture === undefined || picture === null) {
            console.debug("no embedded cover image found, looing for cover file next to music file")
            // (looked for beside the interface)
            GYCScriptsImages.requestCoverImageNextToFile(GYCConstants.currentSource)
        } else {
            console.debug("found embedded cover file, attempting to save and display it")
            // the same file name for every cover: the old source must go
            // first, or the image would not load again
            coverImage.cover = ""
            coverImage.cover = GYCScriptsFilesPaths.saveImageToTempFile(picture)
        }
    }

    Connections {
        target: GYCScriptsImages
        function onCoverImageNextToFileReady(path, found) {
            if (path !== GYCConstants.currentSource)
                return
            console.debug("found separate cover image:", found)
            coverImage.cover = found
        }
    }

    Component.onCompleted: Media.resetMediaInfo(GYCConstants, false)
    Component.onDestruction: {
        GYCConstants.mainwindowOverrideTitle = ""
        Media.resetMediaInfo(GYCConstants, false)
    }
}
