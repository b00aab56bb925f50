import QtQuick
import QtQuick.Controls
import Glimmora 1.0

// A small window to type a file path or a web address into. "Load" (or
// Enter) loads what was typed when it is supported, as typed, and closes;
// otherwise an error shows and the window stays: that the file does not
// exist, or, for one that does, the program's words for content it does
// not support. Only the title and those words are translated. The keys
// stay with the text input, and closing leaves the main window's keys
// alone.
GYSubWindow {
    id: enter_top
    objectName: "GYEnterPathUrl"

    subWindowName: "enterpath"
    visibleFlag: "windowEnterPathVisible"
    resetFocusOnClose: false
    bottomStrip: false
    closeOnKeys: false
    //: window title
    title: qsTr("Enter a path or URL")
    // wide enough for the title, which the window manager draws beside
    // its icon and buttons (and would cut, in German say)
    width: Math.max(250, Math.ceil(titlemetrics.advanceWidth) + 100)
    height: Math.round(contcol.height + 15)

    // Whether it is supported may take the file's content, read beside the
    // interface: the answer comes once that is known (a file whose content
    // could not be read in time is loaded, and shows as such).
    function acceptPath() {
        const text = textinput.text
        pathlook.whenSupported(text, (supported) => {
            if (supported) {
                GYCNotify.loadNewFile(text)
                enter_top.close()
            } else {
                // an existing file in the image area's words (and
                // translation) for content it does not support
                errormsg.text = GYCScriptsFilesPaths.fileExists(text) ? qsTranslate("GYImage", "Content not supported")
                                                                      : "The file does not exist."
                errormsg.visible = true
            }
        })
    }

    function rejectPath() {
        pathlook.drop()
        enter_top.close()
    }

    GYLookAt {
        id: pathlook
    }

    // every showing: the error gone, the previous entry selected so that
    // typing replaces it
    onRequested: {
        errormsg.visible = false
        textinput.forceActiveFocus()
        textinput.selectAll()
    }

    // the key catcher knows the same keys, though it never has the focus
    onKeyPressed: (modifiers, key) => {
        if (key === Qt.Key_Escape)
            rejectPath()
        else if (key === Qt.Key_Enter || key === Qt.Key_Return)
            acceptPath()
    }

    TextMetrics {
        id: titlemetrics
        font.bold: true
        text: enter_top.title
    }

    SystemPalette {
        id: enterpal
        colorGroup: SystemPalette.Active
    }

    Column {
        id: contcol
        objectName: "contcol"
        y: 10
        width: enter_top.width
        spacing: 10

        Text {
            objectName: "heading"
            x: 10
            width: contcol.width - 20
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pointSize: 12
            font.bold: true
            color: enterpal.text
            text: "Enter a path or URL"
        }

        Rectangle {
            id: inputframe
            objectName: "inputframe"
            x: 2
            width: contcol.width - 4
            height: textinput.height + 10
            color: "transparent"
            border.color: "#88000000"
            radius: 5

            TextInput {
                id: textinput
                objectName: "textinput"
                x: 10
                y: 5
                width: inputframe.width - 20
                font.pointSize: 12
                clip: true
                onAccepted: enter_top.acceptPath()
                Keys.onEscapePressed: enter_top.rejectPath()
            }
        }

        Text {
            id: errormsg
            objectName: "errormsg"
            x: 10
            width: contcol.width - 20
            visible: false
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pointSize: 10
            font.bold: true
            color: "red"
            text: "The file does not exist."
        }

        Row {
            objectName: "buttonrow"
            x: (contcol.width - width) / 2
            spacing: 0

            Button {
                objectName: "loadbutton"
                font.bold: true
                focusPolicy: Qt.NoFocus
                text: "Load"
                onClicked: enter_top.acceptPath()
            }
            Button {
                objectName: "cancelbutton"
                font.bold: true
                focusPolicy: Qt.NoFocus
                text: "Cancel"
                onClicked: enter_top.rejectPath()
            }
        }
    }
}
