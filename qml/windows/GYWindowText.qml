import QtQuick

// A centred line of text across a small window.
Text {
    SystemPalette {
        id: textpal
        colorGroup: SystemPalette.Active
    }

    anchors.centerIn: parent
    width: parent.width - 40
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    color: textpal.text
    font.pointSize: 14
}
