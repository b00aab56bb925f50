import QtQuick

// A centred line of text across a small window.
Text {
    anchors.centerIn: parent
    width: parent.width - 40
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    color: "white"
    font.pointSize: 14
}
