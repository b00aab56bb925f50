import QtQuick
import QtQuick.Controls

// The two buttons of the notice that an external application cannot be
// started. The notice loads them (and the controls module) when it shows.
Row {
    id: buttons

    signal ok()
    signal goToSettings()

    spacing: 5

    Button {
        objectName: "extNotSetOk"
        text: qsTr("Ok")
        // the keys stay with the main window's key item
        focusPolicy: Qt.NoFocus
        onClicked: buttons.ok()
    }
    Button {
        objectName: "extNotSetSettings"
        text: qsTr("Go to settings")
        focusPolicy: Qt.NoFocus
        onClicked: buttons.goToSettings()
    }
}
