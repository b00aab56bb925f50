import QtQuick
import org.kde.syntaxhighlighting

// Colours the text of a text item by the syntax that its file name suggests.
Item {
    property alias textEdit: highlighter.textEdit
    // this build colours text
    readonly property bool active: true

    function chooseDefinition(path) {
        highlighter.definition = Repository.definitionForFileName(path)
    }

    SyntaxHighlighter {
        id: highlighter
    }
}
