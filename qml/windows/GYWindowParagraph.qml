import QtQuick

// A paragraph of a window's page: as wide as the page, in the palette's
// text colour, wrapped between words and inside a word only when the word
// alone is wider than the line.
Text {
    SystemPalette {
        id: parpal
        colorGroup: SystemPalette.Active
    }

    width: parent ? parent.width : 0
    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    color: parpal.text
}
