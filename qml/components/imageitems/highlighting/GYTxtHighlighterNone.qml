import QtQuick

// Built without the syntax-highlighting library: the text stays uncoloured.
Item {
    property Item textEdit: null
    // this build does not colour text
    readonly property bool active: false

    function chooseDefinition(path) {}
}
