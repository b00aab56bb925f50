import QtQuick
import QtQuick.Controls
import Glimmora 1.0
import "GYProjectInfo.js" as ProjectInfo

// The logo, the version and where the program lives, and a short word on
// it. A click on the logo cross-fades into the configuration of this build,
// which can be copied; Esc, Enter, Return and the Close button hide that
// panel first and close the window only when it is hidden.
GYSubWindow {
    id: about_top
    objectName: "GYAbout"

    subWindowName: "about"
    visibleFlag: "windowAboutVisible"
    //: window title
    title: qsTr("About")
    width: 500
    height: 500
    closeOnKeys: false
    buttonCloses: false
    stripBackground: true

    // the configuration panel's opacity, every change faded over 200 ms;
    // the main content shows as much as the panel does not
    property real panelOpacity: 0
    Behavior on panelOpacity {
        NumberAnimation { duration: 200 }
    }
    // true as long as any of the panel shows, fades included
    readonly property bool panelShown: panelOpacity > 0
    // the configuration overview is built once, when the panel first shows
    property bool configLoaded: false

    onPanelShownChanged: {
        if (panelShown && !configLoaded) {
            configtxt.text = GYCScriptsConfig.getConfigInfo()
            configLoaded = true
        }
    }

    // Esc, Enter, Return and the Close button
    function hidePanelOrClose() {
        if (panelShown) {
            panelOpacity = 0
            catchKeyPress.forceActiveFocus()
        } else {
            about_top.close()
        }
    }

    function copyConfig() {
        GYCScriptsFilesPaths.copyTextToClipboard(GYCScriptsConfig.getConfigInfo(false))
        catchKeyPress.forceActiveFocus()
    }

    onKeyPressed: (modifiers, key) => {
        if (key === Qt.Key_Escape || key === Qt.Key_Enter || key === Qt.Key_Return)
            hidePanelOrClose()
    }
    onButtonClicked: hidePanelOrClose()
    // a closed window opens again on its main content
    onClosing: panelOpacity = 0

    SystemPalette {
        id: aboutpal
        colorGroup: SystemPalette.Active
    }

    // a value of the information rows; a click opens its address
    component LinkValue: Text {
        id: linkvalue
        property string url: ""
        color: aboutpal.text
        MouseArea {
            objectName: linkvalue.objectName + "mouse"
            anchors.fill: parent
            enabled: linkvalue.url !== ""
            cursorShape: Qt.PointingHandCursor
            onClicked: Qt.openUrlExternally(linkvalue.url)
        }
    }

    component RowLabel: Text {
        font.bold: true
        color: aboutpal.text
    }

    Flickable {
        id: flickable
        objectName: "flickable"
        x: 5
        y: 5
        width: about_top.width - 10
        height: about_top.height - 5 - 45
        contentWidth: width
        contentHeight: contcol.height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        opacity: 1 - about_top.panelOpacity
        visible: opacity > 0

        Column {
            id: contcol
            objectName: "contcol"
            width: flickable.width
            spacing: 0

            Image {
                id: logo
                objectName: "logo"
                x: (contcol.width - width) / 2
                width: Math.min(flickable.width / 2, 200)
                height: width
                source: "image://svg/:/logo_full.svg"
                sourceSize: Qt.size(width, height)
                smooth: true
                mipmap: false

                MouseArea {
                    id: logomouse
                    objectName: "logomouse"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    acceptedButtons: Qt.LeftButton
                    onClicked: about_top.panelOpacity = 1
                    ToolTip.visible: containsMouse
                    ToolTip.delay: 0
                    //: tooltip of the logo in the About window
                    ToolTip.text: qsTr("Click here to show configuration of this build")
                }
            }

            Item { width: 1; height: 5 }

            Row {
                objectName: "inforows"
                x: (contcol.width - width) / 2
                spacing: 5

                Column {
                    spacing: 5
                    //: label in the About window, before the version
                    RowLabel { objectName: "versionlabel"; text: qsTr("Version:") }
                    //: label in the About window, before the licence's name
                    RowLabel { objectName: "licenselabel"; text: qsTr("License:") }
                    //: label in the About window, before the web address
                    RowLabel { objectName: "websitelabel"; text: qsTr("Website:") }
                    //: label in the About window, before the developer's name
                    RowLabel { objectName: "developerlabel"; text: qsTr("Developer:") }
                    //: label in the About window, before the e-mail address
                    RowLabel { objectName: "contactlabel"; text: qsTr("Contact:") }
                }

                Column {
                    spacing: 5
                    LinkValue { objectName: "versionvalue"; text: "Glimmora v" + GYCScriptsConfig.getVersion() }
                    LinkValue { objectName: "licensevalue"; text: ProjectInfo.licenseName; url: ProjectInfo.licenseUrl }
                    LinkValue { objectName: "websitevalue"; text: ProjectInfo.website; url: ProjectInfo.website }
                    LinkValue { objectName: "developervalue"; text: ProjectInfo.developer; url: ProjectInfo.developerUrl }
                    LinkValue { objectName: "contactvalue"; text: ProjectInfo.contact; url: "mailto:" + ProjectInfo.contact }
                }
            }

            Item { width: 1; height: 10 }

            Text {
                objectName: "paragraph"
                width: contcol.width
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: aboutpal.text
                //: paragraph of the About window; the web address of the other viewer follows it
                text: qsTr("Glimmora is a lightweight application allowing for quickly previewing a wide range of files, from images and videos to documents and archives. A list of supported file formats can be found on its website, though the number of actually supported formats might be even higher. If you like Glimmora and would like to have a fully featured image viewer along the same lines check out Halvane:") + " " + ProjectInfo.halvaneWebsite
            }

            Item { width: 1; height: 10 }
        }
    }

    Rectangle {
        id: configcontainer
        objectName: "configcontainer"
        x: 0
        y: 0
        width: about_top.width
        height: about_top.height - 45
        color: aboutpal.base
        clip: true
        opacity: about_top.panelOpacity
        visible: about_top.panelShown

        // nothing beneath the panel reacts while any of it shows
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }

        Flickable {
            id: configflick
            objectName: "configflick"
            anchors.fill: parent
            contentWidth: width
            contentHeight: configcol.height
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: configcol
                objectName: "configcol"
                width: configflick.width
                spacing: 10

                Text {
                    objectName: "configheading"
                    x: (configcol.width - width) / 2
                    font.pointSize: 18
                    font.bold: true
                    color: aboutpal.text
                    //: heading of the About window's panel with the build's configuration
                    text: qsTr("Configuration")
                }

                Button {
                    id: copybutton
                    objectName: "copybutton"
                    x: (configcol.width - width) / 2
                    focusPolicy: Qt.NoFocus
                    //: button that copies the build's configuration
                    text: qsTr("Copy to clipboard")
                    onClicked: about_top.copyConfig()
                }

                Text {
                    id: configtxt
                    objectName: "configtxt"
                    x: (configcol.width - width) / 2
                    textFormat: Text.RichText
                    wrapMode: Text.NoWrap
                    color: aboutpal.text
                    text: ""
                }

                Item { width: 1; height: 20 }
            }
        }
    }
}
