import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Glimmora 1.0

// What every secondary window shares: a top-level, application-modal
// window in the palette's base colour, hidden when made and only hidden
// when closed, that mirrors whether it is shown in its flag of
// GYCConstants and takes the keys with an invisible key catcher. A window
// with a sub-window name shows itself when it has been made and again on
// every later request of that name. It ends in a strip of 45 pixels with
// a line on top and one centred button that closes it.
Window {
    id: subwindow

    // the name it is requested by through GYCNotify.showSubWindow ("" for
    // a window the main window shows itself)
    property string subWindowName: ""
    // the property of GYCConstants that is true while it is shown
    property string visibleFlag: ""
    // closing gives the keys back to the main window
    property bool resetFocusOnClose: true
    // Esc, Enter and Return close the window; a window with keys of its
    // own turns this off and answers keyPressed itself
    property bool closeOnKeys: true

    // the bottom strip and its button
    property bool bottomStrip: true
    property string buttonText: qsTr("Close")
    property real buttonWidth: stripbutton.implicitWidth
    // the button closes the window; a window that does more first turns
    // this off and answers buttonClicked itself
    property bool buttonCloses: true
    // an opaque strip, for content that scrolls beneath it
    property bool stripBackground: false
    readonly property int stripHeight: 45
    // where the window's own content ends
    readonly property int contentBottom: bottomStrip ? height - stripHeight : height

    // the key catcher, for the window's controls that hand the keys back
    property alias catchKeyPress: catchKeyPress

    // after it was shown, with the keys on the key catcher
    signal opened()
    // after show() ran on a request of its name or at its creation
    signal requested()
    // every key the catcher receives
    signal keyPressed(int modifiers, int key)
    // a click on the button of the strip
    signal buttonClicked()

    visible: false
    modality: Qt.ApplicationModal
    color: pal.base

    SystemPalette {
        id: pal
        colorGroup: SystemPalette.Active
    }

    onVisibilityChanged: updateFlag(subwindow.visibility !== Window.Hidden)
    onClosing: (close) => {
        // closed by the window manager, the window is taken down without
        // announcing a change of its visibility
        if (close.accepted)
            updateFlag(false)
        if (resetFocusOnClose)
            GYCNotify.resetFocus()
    }

    function updateFlag(shown) {
        if (visibleFlag !== "")
            GYCConstants[visibleFlag] = shown
    }

    // A window already shown stays where it is: it is neither raised nor
    // activated again, only its keys return to the catcher.
    function show() {
        catchKeyPress.forceActiveFocus()
        if (!subwindow.visible) {
            subwindow.visible = true
            subwindow.requestActivate()
        }
        // the first showing of a window made hidden does not always
        // announce itself
        updateFlag(true)
        subwindow.opened()
    }

    function showOnRequest() {
        show()
        subwindow.requested()
    }

    Item {
        id: catchKeyPress
        objectName: "catchKeyPress"
        focus: true
        Keys.onPressed: (event) => {
            event.accepted = true
            subwindow.keyPressed(event.modifiers, event.key)
            if (subwindow.closeOnKeys
                    && (event.key === Qt.Key_Escape || event.key === Qt.Key_Enter || event.key === Qt.Key_Return))
                subwindow.close()
        }
    }

    // the strip stays above the window's own content
    Rectangle {
        id: stripbackground
        objectName: "stripbackground"
        visible: subwindow.bottomStrip && subwindow.stripBackground
        z: 1
        x: 0
        y: subwindow.height - subwindow.stripHeight
        width: subwindow.width
        height: subwindow.stripHeight
        color: pal.base
    }

    Rectangle {
        id: stripline
        objectName: "stripline"
        visible: subwindow.bottomStrip
        z: 1
        x: 0
        y: subwindow.height - subwindow.stripHeight
        width: subwindow.width
        height: 1
        color: "black"
    }

    Button {
        id: stripbutton
        objectName: "stripbutton"
        visible: subwindow.bottomStrip
        z: 1
        width: subwindow.buttonWidth
        x: (subwindow.width - width) / 2
        y: subwindow.height - subwindow.stripHeight + (subwindow.stripHeight - height) / 2
        text: subwindow.buttonText
        // the keys stay with the key catcher
        focusPolicy: Qt.NoFocus
        onClicked: {
            subwindow.buttonClicked()
            if (subwindow.buttonCloses)
                subwindow.close()
        }
    }

    Connections {
        target: GYCNotify
        enabled: subwindow.subWindowName !== ""
        function onShowSubWindow(wdw) {
            if (wdw === subwindow.subWindowName)
                subwindow.showOnRequest()
        }
    }

    // The request that made it has been sent before this window could
    // listen: it shows itself.
    Component.onCompleted: {
        if (subWindowName !== "")
            showOnRequest()
    }
}
