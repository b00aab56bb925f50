import QtQuick
import QtQuick.Controls
import Glimmora 1.0

// The right-click menu of the text viewer, made on its first opening:
// copying and selecting the text, and searching for the selection.
Menu {
    objectName: "contextmenu"

    // the text item the menu works on
    required property TextEdit textEdit

    // the search box is wanted, filled with the selection
    signal searchRequested()
    // the whole text is wanted on the clipboard
    signal copyAllRequested()

    MenuItem {
        objectName: "copyselection"
        text: qsTr("Copy selection")
        enabled: textEdit.selectedText !== ""
        onTriggered: GYCScriptsFilesPaths.copyTextToClipboard(textEdit.selectedText)
    }
    MenuItem {
        objectName: "searchselection"
        text: qsTr("Search for selected text")
        enabled: textEdit.selectedText !== ""
        onTriggered: searchRequested()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "selectall"
        text: qsTr("Select all")
        onTriggered: textEdit.selectAll()
    }
    MenuItem {
        objectName: "copyall"
        text: qsTr("Copy all content")
        onTriggered: copyAllRequested()
    }
}
