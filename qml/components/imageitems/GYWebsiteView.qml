import QtQuick
import QtWebEngine
import Glimmora 1.0

// A web page in the web engine's default profile, with its settings as
// they come: navigation inside the page is the view's own.
WebEngineView {
    id: websiteview
    objectName: "GYWebsiteView"
    anchors.fill: parent

    // local pages read only the files beside them
    Component.onCompleted: GYCWebViews.prepare()
}
