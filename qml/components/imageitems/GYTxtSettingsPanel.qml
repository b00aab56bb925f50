import QtQuick
import Glimmora 1.0

// The text viewer's floating settings: font size, case-sensitive search and
// line wrapping, written straight into the settings. It grows upwards from
// its bottom edge while it opens; it counts as visible while it fades.
Rectangle {
    id: settingsrect

    readonly property alias colors: colorPalette
    SystemPalette { id: colorPalette; colorGroup: SystemPalette.Active }

    width: 200
    height: 0
    opacity: 0
    visible: opacity > 0
    clip: true
    color: colors.base
    border.width: 1
    border.color: colors.highlight
    Behavior on height { NumberAnimation { duration: 200 } }
    Behavior on opacity { NumberAnimation { duration: 200 } }

    function show() {
        GYCConstants.menuIsOpen = true
        height = setentrycol.height
        opacity = 1
    }

    function hide() {
        if (!visible)
            return
        GYCConstants.menuIsOpen = false
        height = 0
        opacity = 0
    }

    function toggle() {
        if (visible)
            hide()
        else
            show()
    }

    Connections {
        target: GYCNotify
        function onCloseAllMenus() { settingsrect.hide() }
    }

    // no click on the panel goes through to what lies beneath
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
    }

    component FontButton: Rectangle {
        id: fontbutton
        property alias label: fontlabel.text
        property alias mouseName: fontmouse.objectName
        signal activated()
        SystemPalette { id: fontpal; colorGroup: SystemPalette.Active }
        height: 40
        opacity: 0.6
        color: fontmouse.containsMouse ? fontpal.highlight : fontpal.base
        border.width: 1
        border.color: fontpal.dark
        Behavior on color { ColorAnimation { duration: 200 } }
        Text {
            id: fontlabel
            anchors.centerIn: parent
            font.pointSize: 14
            font.bold: true
            color: fontpal.text
        }
        MouseArea {
            id: fontmouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: fontbutton.activated()
        }
    }

    // A setting that is on or off: a check box and its label; the whole
    // row takes the click.
    component SettingRow: Item {
        id: row
        property alias label: rowlabel.text
        property bool checked: false
        property alias mouseName: rowmouse.objectName
        signal activated()
        SystemPalette { id: rowpal; colorGroup: SystemPalette.Active }
        width: 200
        height: 39
        Rectangle {
            anchors.fill: parent
            opacity: 0.6
            color: rowmouse.containsMouse ? rowpal.highlight : rowpal.base
            Behavior on color { ColorAnimation { duration: 200 } }
        }
        Rectangle {
            id: rowbox
            objectName: "checkbox"
            x: 11
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 2
            color: row.checked ? rowpal.highlight : rowpal.base
            border.color: row.checked ? Qt.darker(rowpal.highlight, 1.3) : rowpal.dark
            Image {
                objectName: "checkmark"
                anchors.fill: parent
                anchors.margins: 2
                sourceSize: Qt.size(width, height)
                visible: row.checked
                source: visible ? "image://svg/:/checkmark.svg" : ""
            }
        }
        Text {
            id: rowlabel
            x: rowbox.x + rowbox.width + 6
            width: row.width - x - 11
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            font.bold: true
            color: rowpal.windowText
        }
        MouseArea {
            id: rowmouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.activated()
        }
    }

    Column {
        id: setentrycol
        objectName: "setentrycol"
        spacing: 0

        Row {
            height: 40
            FontButton {
                width: 60
                label: "+"
                mouseName: "setzoomplus"
                onActivated: GYCSettings.textFontPointSize = GYCSettings.textFontPointSize + 1
            }
            FontButton {
                width: 60
                label: "-"
                mouseName: "setzoomminus"
                onActivated: GYCSettings.textFontPointSize = Math.max(4, GYCSettings.textFontPointSize - 1)
            }
            FontButton {
                width: 80
                label: "0"
                mouseName: "setzoomzero"
                onActivated: GYCSettings.textFontPointSize = 12
            }
        }

        Rectangle {
            width: 200
            height: 1
            color: settingsrect.colors.highlight
        }

        SettingRow {
            objectName: "setcaserow"
            label: qsTr("Case-sensitive search")
            checked: GYCSettings.textSearchCaseSensitive
            mouseName: "setcasemouse"
            onActivated: GYCSettings.textSearchCaseSensitive = !GYCSettings.textSearchCaseSensitive
        }

        SettingRow {
            objectName: "setwraprow"
            label: qsTr("Wrap lines")
            checked: GYCSettings.textWordWrap
            mouseName: "setwrapmouse"
            onActivated: GYCSettings.textWordWrap = !GYCSettings.textWordWrap
        }
    }
}
