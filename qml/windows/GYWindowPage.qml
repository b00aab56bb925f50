import QtQuick

// The scrolling page of texts of the Help and Welcome windows: it fills the
// window above its bottom strip, 5 pixels in from the other edges, clips
// what is scrolled out and sets its texts 10 pixels apart.
Flickable {
    id: page

    // the window it fills
    property Window pageWindow
    readonly property real columnWidth: width
    readonly property color textColor: pagepal.text
    default property alias content: pagecol.data

    x: 5
    y: 5
    width: pageWindow ? pageWindow.width - 10 : 0
    height: pageWindow ? pageWindow.height - 5 - 45 : 0
    clip: true
    contentWidth: width
    contentHeight: pagecol.height
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds

    SystemPalette {
        id: pagepal
        colorGroup: SystemPalette.Active
    }

    Column {
        id: pagecol
        objectName: "pagecol"
        width: page.width
        spacing: 10
    }
}
