import QtQuick
import QtQuick.Controls
import Glimmora 1.0

// Additional tools: whether remote addresses are first offered to yt-dlp
// as possible video streams, and which yt-dlp program is used. The
// controls follow the settings and write only values that differ, so
// showing the page writes nothing.
Flickable {
    id: set_tools

    readonly property int usableWidth: width - 20 - (scrollbar.visible ? scrollbar.width : 0)

    clip: true
    contentHeight: column.height
    flickableDirection: Flickable.VerticalFlick

    ScrollBar.vertical: ScrollBar {
        id: scrollbar
        objectName: "scrollbar"
    }

    SystemPalette {
        id: pal
        colorGroup: SystemPalette.Active
    }

    // the controls follow their bindings: nothing to load
    function loadSettings() {
    }

    // the keys go back to the settings window's key catcher
    signal resetFocus()

    GYExecutableDialog {
        id: selectExe
        objectName: "selectExe"
        onExecutableChosen: (category, path) => {
            if (category !== "ytdlp")
                return
            ytdlpedit.text = path
            ytdlpedit.text = Qt.binding(() => GYCSettings.executableYtDlp)
        }
        onClosed: set_tools.resetFocus()
    }

    Column {
        id: column
        objectName: "column"
        x: 10
        spacing: 10

        Item { width: 1; height: 1 }

        Text {
            x: (set_tools.usableWidth - width) / 2
            text: qsTr("Settings")
            font.pointSize: 18
            font.bold: true
            color: pal.text
        }

        Text {
            x: (set_tools.usableWidth - width) / 2
            text: qsTr("Note: Settings will be saved automatically.")
            color: pal.text
        }

        CheckBox {
            id: processYtdlp
            objectName: "processYtdlp"
            text: qsTr("Process URLs with yt-dlp.")
            checked: GYCSettings.processUrlWithYtdlp
            onCheckedChanged: {
                set_tools.resetFocus()
                if (GYCSettings.processUrlWithYtdlp !== checked)
                    GYCSettings.processUrlWithYtdlp = checked
                checked = Qt.binding(() => GYCSettings.processUrlWithYtdlp)
            }
        }

        Row {
            objectName: "ytdlprow"
            spacing: 5
            enabled: processYtdlp.checked

            TextField {
                id: ytdlpedit
                objectName: "ytdlpedit"
                anchors.verticalCenter: ytdlpbut.verticalCenter
                width: set_tools.usableWidth - ytdlpbut.width - 5
                text: GYCSettings.executableYtDlp
                // every edit is stored, an empty text too
                onTextChanged: {
                    if (GYCSettings.executableYtDlp !== text)
                        GYCSettings.executableYtDlp = text
                }
            }

            Button {
                id: ytdlpbut
                objectName: "ytdlpbut"
                text: "..."
                onClicked: selectExe.openFor("ytdlp", ytdlpedit.text)
            }
        }
    }
}
