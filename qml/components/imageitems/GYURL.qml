import QtQuick
import Glimmora 1.0

// A web page or an online video. A local page, or a web address while
// stream processing is off, shows at once in a web view. Otherwise yt-dlp
// is asked whether the address holds a video: if so its stream plays in the
// video player under the stream's title, and every problem on the way is
// told by a notice and leaves the web page.
Item {
    id: url_top
    objectName: "GYURL"

    property Item imageParent: null
    // the address shown in the web view, "" for none
    property string isWebsite: ""
    // the direct stream address being played, "" for none
    property string isVideo: ""

    // The address this viewer is about, as the image area stored it.
    readonly property string src: GYCConstants.currentSource

    // The runner's answers name no address, and an answer can still come
    // for the file shown before. Each kind of answer is taken only once
    // this viewer has asked that question itself: asking again replaces
    // (and silences) an earlier question of the same kind.
    property bool askedSupport: false
    property bool askedStream: false
    property bool askedTitle: false

    x: 0
    y: 0
    width: GYCConstants.imageAvailableSize.width
    height: GYCConstants.imageAvailableSize.height

    function showWebsite(address) {
        isVideo = ""
        isWebsite = address
    }

    function showVideo(address) {
        isWebsite = ""
        isVideo = address
    }

    function requestStream() {
        askedTitle = true
        askedStream = true
        GYCScriptsExternalTools.ytdlpRequestStreamTitle(src)
        GYCScriptsExternalTools.ytdlpRequestStreamURL(src)
    }

    function noticeForError(err) {
        switch (err) {
        case "no_stream_found":
            return qsTr("No stream at that URL was found, showing normal website.")
        case "signin_bot":
            return qsTr("You need to sign in to YouTube. Are you connected to a VPN? Showing normal website.")
        case "plugin_error":
            return qsTr("The relevant yt-dlp plugin seems to have some issues, showing normal website.")
        default:
            return qsTr("The video stream could not be determined, showing normal website.")
        }
    }

    Loader {
        id: websiteloader
        objectName: "websiteloader"
        anchors.fill: parent
        active: url_top.isWebsite !== ""
        // a web engine that cannot start would end the program
        sourceComponent: GYCWebViews.startProblem() === "" ? websiteview : unavailable
    }

    Component {
        id: websiteview
        GYWebsiteView {
            url: url_top.isWebsite
        }
    }

    Component {
        id: unavailable
        GYWebUnavailable {
            imageParent: url_top.imageParent
        }
    }

    Text {
        id: loadingtext
        objectName: "loadingtext"
        anchors.centerIn: parent
        visible: url_top.isWebsite === "" && url_top.isVideo === ""
        text: qsTr("Loading...")
        color: "white"
        font.bold: true
        font.pointSize: 12
    }

    Image {
        id: musicnote
        objectName: "musicnote"
        readonly property int side: Math.floor(Math.min(200, url_top.width * 2 / 3, url_top.height * 2 / 3))
        x: (url_top.width - side) / 2
        y: (url_top.height - side) / 2
        width: side
        height: side
        sourceSize: Qt.size(Math.max(1, side), Math.max(1, side))
        opacity: 0.8
        visible: false
        source: "image://svg/:/musicnote.svg"
    }

    // The players take their own size and move onto the image area: a
    // loader with a size of its own would stretch them to it.
    Loader {
        id: videoloader
        objectName: "videoloader"
        active: url_top.isVideo !== "" && GYCScriptsConfig.isQtMultimediaEnabled()
        sourceComponent: GYVideoQt {
            imageParent: url_top.imageParent
            overrideSource: url_top.isVideo
            onIHaveAudio: musicnote.visible = true
        }
    }

    Loader {
        id: mpvloader
        objectName: "mpvloader"
        active: url_top.isVideo !== "" && GYCScriptsConfig.isMPVEnabled()
        sourceComponent: GYVideoMpv {
            imageParent: url_top.imageParent
            overrideSource: url_top.isVideo
            onIHaveAudio: musicnote.visible = true
        }
    }

    Timer {
        id: giveTimeToReactToFinished
        objectName: "giveTimeToReactToFinished"
        interval: 500
        repeat: false
        onTriggered: {
            if (url_top.isWebsite !== "" || url_top.isVideo !== "")
                return
            GYCNotify.trayiconShowNotification(qsTr("No stream found"),
                                               qsTr("No stream at that URL was found, showing normal website."))
            url_top.showWebsite(url_top.src)
        }
    }

    Connections {
        target: GYCScriptsExternalTools

        function onYtdlpReceivedStreamSupported(supp) {
            if (!url_top.askedSupport)
                return
            console.debug("args: supp =", supp)
            if (supp)
                url_top.requestStream()
            else
                url_top.showWebsite(url_top.src)
        }

        function onYtdlpReceivedStreamURL(url) {
            if (!url_top.askedStream)
                return
            console.debug("args: url =", url)
            GYCConstants.currentStreamVideoDirectURL = url
            url_top.showVideo(url)
        }

        function onYtdlpReceivedStreamTitle(title) {
            if (!url_top.askedTitle)
                return
            console.debug("args: title =", title)
            GYCConstants.mainwindowOverrideTitle = title
        }

        function onYtdlpReceivedStreamError(err) {
            if (!url_top.askedStream)
                return
            console.debug("args: err =", err)
            GYCNotify.trayiconShowNotification(qsTr("Stream error"), url_top.noticeForError(err))
            if (err !== "")
                url_top.showWebsite(url_top.src)
        }

        function onYtdlpFinished() {
            if (!url_top.askedStream)
                return
            console.debug("")
            giveTimeToReactToFinished.restart()
        }
    }

    Component.onCompleted: {
        GYCConstants.imagePaintedSize = Qt.binding(() => Qt.size(url_top.width, url_top.height))
        if (GYCScriptsImages.isLocalURL(src)) {
            showWebsite(GYCScriptsFilesPaths.toFileUrl(src))
        } else if (!GYCSettings.processUrlWithYtdlp) {
            showWebsite(src)
        } else {
            askedSupport = true
            GYCScriptsExternalTools.ytdlpRequestIsSupportedStream(src)
        }
    }

    Component.onDestruction: {
        GYCConstants.mainwindowOverrideTitle = ""
        GYCConstants.currentStreamVideoDirectURL = ""
    }
}
