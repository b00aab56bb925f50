import QtQuick
import QtQuick.Controls
import Glimmora 1.0

// The context menu of the image area and the top bar, opened at the mouse
// pointer. The main window makes it the first time it is asked for.
Menu {
    id: contextmenu
    objectName: "maincontextmenu"

    // "Open externally" is the main window's to do; on closing, the main
    // window takes the keys back
    signal openExternally()

    readonly property bool hasFile: GYCConstants.currentSource !== ""
    readonly property bool canRotate: hasFile && ["doc", "arc", "ani", "svg", "img"].includes(GYCConstants.currentType)

    // As wide as the widest text of its entries needs, in whatever language
    // they are: no entry is cut off. The style's own width stays the least.
    contentWidth: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            widest = Math.max(widest, entry.implicitContentWidth + entry.leftPadding + entry.rightPadding)
        }
        return widest
    }

    MenuItem {
        objectName: "menuopenfile"
        text: qsTr("Open file")
        onTriggered: GYCNotify.requestNewFile()
    }
    MenuItem {
        objectName: "menuenterpath"
        text: qsTr("Type in a path or URL")
        onTriggered: GYCNotify.showSubWindow("enterpath")
    }
    MenuItem {
        objectName: "menusettings"
        text: qsTr("Settings")
        onTriggered: GYCNotify.showSubWindow("settings")
    }
    MenuSeparator {}
    MenuItem {
        objectName: "menuopenexternally"
        text: qsTr("Open externally")
        enabled: contextmenu.hasFile
        onTriggered: contextmenu.openExternally()
    }
    MenuItem {
        objectName: "menurotateleft"
        text: qsTr("Rotate left")
        enabled: contextmenu.canRotate
        onTriggered: GYCNotify.addRotation(-90)
    }
    MenuItem {
        objectName: "menurotateright"
        text: qsTr("Rotate right")
        enabled: contextmenu.canRotate
        onTriggered: GYCNotify.addRotation(90)
    }
    MenuItem {
        objectName: "menureload"
        text: qsTr("Reload")
        enabled: contextmenu.hasFile && GYCConstants.currentType === "url"
        onTriggered: GYCNotify.loadNewFile(GYCConstants.currentSource)
    }
    MenuItem {
        objectName: "menumediainfo"
        text: qsTr("Show media info")
        // also after unloading, for the last file played
        enabled: GYCConstants.currentType === "aud"
                 || (GYCConstants.currentType === "vid" && GYCScriptsConfig.isQtMultimediaEnabled())
        onTriggered: GYCNotify.showSubWindow("mediainfo")
    }
    MenuSeparator {}
    MenuItem {
        objectName: "menuabout"
        text: qsTr("About")
        onTriggered: GYCNotify.showSubWindow("about")
    }
    MenuItem {
        objectName: "menuhelp"
        text: qsTr("Help")
        onTriggered: GYCNotify.showSubWindow("help")
    }
    MenuItem {
        objectName: "menuquit"
        text: qsTr("Quit")
        onTriggered: Qt.quit()
    }

    onAboutToShow: GYCConstants.menuIsOpen = true
    onAboutToHide: GYCConstants.menuIsOpen = false
}
