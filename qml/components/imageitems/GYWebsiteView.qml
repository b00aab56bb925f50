import QtQuick
import QtWebEngine
import Glimmora 1.0

// A web page in the web engine's default profile: navigation inside the
// page is the view's own.
// A local page reaches no network. The profile's request filter refuses
// every address of its requests but its own files (WebSocket included);
// what passes by no request is taken from it here: it opens no window, and
// its documents lose WebRTC and WebTransport (GYLocalPageGuard.js).
WebEngineView {
    id: websiteview
    objectName: "GYWebsiteView"
    anchors.fill: parent

    readonly property bool localPage: url.toString().startsWith("file:")

    settings.javascriptCanOpenWindows: !localPage
    settings.localContentCanAccessRemoteUrls: false
    settings.dnsPrefetchEnabled: false
    settings.hyperlinkAuditingEnabled: false
    // a web page keeps WebRTC as it comes
    settings.webRTCPublicInterfacesOnly: localPage

    Component.onCompleted: {
        // local pages read only the files beside them
        GYCWebViews.prepare()
        var guard = WebEngine.script()
        guard.name = "GYLocalPageGuard"
        guard.sourceUrl = Qt.resolvedUrl("GYLocalPageGuard.js")
        guard.injectionPoint = WebEngineScript.DocumentCreation
        guard.worldId = WebEngineScript.MainWorld
        guard.runsOnSubFrames = true
        userScripts.insert(guard)
    }
}
