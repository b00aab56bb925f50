import QtQuick
import QtQuick.Controls
import Glimmora 1.0

// The metadata of the playing audio or video file, as the players publish
// it. Every value is copied to the clipboard with a click.
GYSubWindow {
    id: mediainfowindow
    objectName: "GYMediaInfo"

    subWindowName: "mediainfo"
    visibleFlag: "windowMediaInfoVisible"
    // its own close button and separator sit lower than the shared strip
    bottomStrip: false
    //: window title
    title: qsTr("Media Info")
    width: 400
    height: 300

    SystemPalette {
        id: pal
        colorGroup: SystemPalette.Active
    }

    // one label and its value; the raw value is what a click copies
    component InfoRow: Item {
        id: inforow
        property string label: ""
        property string value: ""

        width: parent ? parent.width : 0
        height: Math.max(labeltext.height, valuetext.height)

        Text {
            id: labeltext
            objectName: "label"
            width: inforow.width * 2 / 5 - 5
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: pal.text
            text: inforow.label
        }

        Text {
            id: valuetext
            objectName: "value"
            x: labeltext.width + 5
            width: inforow.width * 3 / 5
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: pal.text
            text: inforow.value === "" ? "-" : inforow.value

            MouseArea {
                id: copymouse
                objectName: "copymouse"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                acceptedButtons: Qt.LeftButton
                onClicked: GYCScriptsOther.copyTextToClipboard(inforow.value)

                ToolTip.visible: containsMouse
                ToolTip.delay: 500
                ToolTip.text: qsTr("Click to copy value to clipboard")
            }
        }
    }

    Flickable {
        id: flick
        objectName: "flick"
        x: 5
        y: 5
        width: mediainfowindow.width - 10
        height: separator.y - y
        clip: true
        flickableDirection: Flickable.VerticalFlick
        contentWidth: width
        contentHeight: column.height

        Column {
            id: column
            objectName: "column"
            width: flick.width
            spacing: 5

            Text {
                objectName: "titleline"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                font.bold: true
                font.pointSize: 12
                color: pal.text
                text: GYCConstants.mediainfoTitle
            }

            Item { width: 1; height: 1 }

            InfoRow { objectName: "rowArtist"; label: qsTr("Artist:"); value: GYCConstants.mediainfoArtist }
            InfoRow { objectName: "rowAlbum"; label: qsTr("Album:"); value: GYCConstants.mediainfoAlbum }
            InfoRow { objectName: "rowDate"; label: qsTr("Date:"); value: GYCConstants.mediainfoDate }
            InfoRow { objectName: "rowGenre"; label: qsTr("Genre:"); value: GYCConstants.mediainfoGenre }
            InfoRow { objectName: "rowCopyright"; label: qsTr("Copyright:"); value: GYCConstants.mediainfoCopyright }

            Item { width: 1; height: 1 }

            InfoRow {
                objectName: "rowAudioTrack"
                visible: GYCConstants.mediainfoIsAudio
                label: qsTr("Track number:")
                value: GYCConstants.mediainfoAudioTrack
            }
            InfoRow {
                objectName: "rowAudioBitRate"
                visible: GYCConstants.mediainfoIsAudio
                label: qsTr("Bit Rate:")
                value: GYCConstants.mediainfoAudioBitRate
            }
            InfoRow {
                objectName: "rowAudioCodec"
                visible: GYCConstants.mediainfoIsAudio
                label: qsTr("Audio Codec:")
                value: GYCConstants.mediainfoAudioCodec
            }
            InfoRow {
                objectName: "rowVideoFrameRate"
                visible: GYCConstants.mediainfoIsVideo
                label: qsTr("Frame Rate:")
                value: GYCConstants.mediainfoVideoFrameRate
            }
            InfoRow {
                objectName: "rowVideoBitRate"
                visible: GYCConstants.mediainfoIsVideo
                label: qsTr("Bit Rate:")
                value: GYCConstants.mediainfoVideoBitRate
            }
            InfoRow {
                objectName: "rowVideoCodec"
                visible: GYCConstants.mediainfoIsVideo
                label: qsTr("Video Codec:")
                value: GYCConstants.mediainfoVideoCodec
            }
            InfoRow {
                objectName: "rowVideoHdr"
                visible: GYCConstants.mediainfoIsVideo
                label: "HDR:"
                value: GYCConstants.mediainfoVideoHdr
            }
        }
    }

    Rectangle {
        id: separator
        objectName: "separator"
        x: 0
        y: closebutton.y - 5 - height
        width: mediainfowindow.width
        height: 1
        color: pal.text
    }

    Button {
        id: closebutton
        objectName: "closebutton"
        x: (mediainfowindow.width - width) / 2
        y: mediainfowindow.height - 5 - height
        text: qsTr("Close")
        // the keys stay with the window's key catcher
        focusPolicy: Qt.NoFocus
        onClicked: mediainfowindow.close()
    }
}
