import QtQuick
import QtTest
import Glimmora 1.0

// The wrappers through which QML reaches the native services.
TestCase {
    name: "Wrappers"

    function test_invokables_data() {
        return [
            { tag: "GYCScriptsConfig", wrapper: GYCScriptsConfig, names: [
                "getConfigInfo", "getVersion", "isQtAtLeast6_5", "isMotionPhotoSupportEnabled", "isMPVEnabled",
                "isQtMultimediaEnabled", "amIOnWindows", "updateTranslation"] },
            { tag: "GYCScriptsFilesPaths", wrapper: GYCScriptsFilesPaths, names: [
                "cleanPath", "cleanPath_windows", "getBasename", "getFilename", "getDir", "getSuffix", "toPercentEncoding",
                "fromPercentEncoding", "isFileSupported", "fileExists", "openNewFile", "openInDefault", "deleteTemporaryFiles",
                "copyTextToClipboard", "saveImageToTempFile", "toFileUrl"] },
            { tag: "GYCScriptsImages", wrapper: GYCScriptsImages, names: [
                "isArchive", "isComicBook", "isEpub", "isTextDocument", "isTextContent", "isMpvVideo", "isQtVideo", "isPDFDocument", "isSVG",
                "isPhotoSphere", "isMotionPhoto", "isItAnimated", "isURL", "isLocalURL", "isAudio", "findCoverImageNextToFile",
                "getDocumentPageCount", "extractMotionPhoto", "getExifOrientation", "getTextFileContents",
                "getArchiveContent", "loadEPUB"] },
            { tag: "GYCScriptsOther", wrapper: GYCScriptsOther, names: [
                "keycodeToString", "fitSizeInsideSize", "getClipboardContents", "getStartupMessage", "startDownloadOfFile",
                "cancelDownloadOfFile", "getDomainOfUrl", "copyTextToClipboard", "convertSecondsToHumandFriendly",
                "isSystemTrayAvailable", "getAvailableScreenGeometry"] },
            { tag: "GYCScriptsExternalTools", wrapper: GYCScriptsExternalTools, names: [
                "ytdlpRequestIsSupportedStream", "ytdlpRequestStreamURL", "ytdlpRequestStreamTitle"] },
            { tag: "GYCTextProcessing", wrapper: GYCTextProcessing, names: ["prettifyJSON"] },
            { tag: "GYCCache", wrapper: GYCCache, names: ["getEntry", "setEntry"] },
        ]
    }

    function test_invokables(data) {
        verify(data.wrapper !== null && data.wrapper !== undefined)
        for (var i = 0; i < data.names.length; ++i)
            compare(typeof data.wrapper[data.names[i]], "function", data.names[i])
    }

    function test_signals() {
        var other = ["commandLineArgumentReceived", "downloadStarted", "downloadFinished", "downloadProgress", "downloadCancelled"]
        for (var i = 0; i < other.length; ++i)
            verify(GYCScriptsOther[other[i]] !== undefined && typeof GYCScriptsOther[other[i]].connect === "function", other[i])
        var tools = ["ytdlpReceivedStreamSupported", "ytdlpReceivedStreamURL", "ytdlpReceivedStreamTitle",
                     "ytdlpReceivedStreamError", "ytdlpFinished"]
        for (var j = 0; j < tools.length; ++j)
            verify(typeof GYCScriptsExternalTools[tools[j]].connect === "function", tools[j])
    }

    function test_overloads() {
        compare(GYCScriptsOther.convertSecondsToHumandFriendly(75), "1:15")
        compare(GYCScriptsOther.convertSecondsToHumandFriendly(75, 30), "75")
        compare(GYCScriptsConfig.getConfigInfo(), GYCScriptsConfig.getConfigInfo(true))
        verify(GYCScriptsConfig.getConfigInfo(false).indexOf("<b>") === -1)
        var members = GYCScriptsImages.getArchiveContent(gyTestZip)
        compare(members, ["p1.png::ARC::" + gyTestZip, "p2.png::ARC::" + gyTestZip, "p10.png::ARC::" + gyTestZip])
        compare(GYCScriptsImages.getArchiveContent(gyTestZip, true), ["p1.png", "p2.png", "p10.png"])
        // a member path lists the archive it names
        compare(GYCScriptsImages.getArchiveContent(members[1], true), ["p1.png", "p2.png", "p10.png"])
    }

    function test_conversions() {
        compare(GYCScriptsOther.keycodeToString(Qt.ControlModifier | Qt.AltModifier, Qt.Key_Delete), "Ctrl+Alt+Delete")
        compare(GYCScriptsOther.keycodeToString(Qt.NoModifier, Qt.Key_Escape), "Esc")
        compare(GYCScriptsFilesPaths.fromPercentEncoding("%2Fa%20b%C3%A4"), "/a bä")
        compare(GYCScriptsFilesPaths.toPercentEncoding("/a b"), "%2Fa%20b")
        var audio = GYCScriptsImages.isAudio("/x/song.mp3")
        compare(typeof audio, "number")
        compare(audio, 1)
        compare(GYCScriptsImages.isAudio("/x/picture.png"), 0)
        compare(GYCScriptsFilesPaths.toFileUrl("/a/b #1.png"), "file:///a/b%20%231.png")
        var size = GYCScriptsOther.fitSizeInsideSize(400, 300, 800, 600)
        compare(size.width, 800)
        compare(size.height, 600)
    }
}
