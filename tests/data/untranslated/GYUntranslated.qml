import QtQuick

// A text that no catalogue translates: the translation check must name it.
Text {
    text: qsTr("A text nobody has translated yet")
}
