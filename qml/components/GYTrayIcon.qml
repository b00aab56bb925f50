import QtQuick
import Qt.labs.platform
import Glimmora 1.0

// The icon in the system tray: shows and hides the main window, quits, and
// shows the program's desktop notices.
SystemTrayIcon {
    id: trayicon
    objectName: "trayicon"

    visible: true
    icon.source: "image://svg/:/logo.svg"

    // The last notice handed to the desktop: title, text and display time
    // in milliseconds (empty before the first).
    property var lastNotice: []

    menu: Menu {
        id: traymenu
        objectName: "traymenu"

        MenuItem {
            id: togglewindow
            objectName: "togglewindow"
            text: GYCConstants.windowMainVisible ? qsTr("Hide window") : qsTr("Show window")
            onTriggered: GYCNotify.mainwindowToggleVisibility()
        }
        MenuItem {
            id: quitprogram
            objectName: "quitprogram"
            text: qsTr("Quit Glimmora")
            onTriggered: Qt.quit()
        }
    }

    // A click or a middle click shows or hides the main window. A request
    // for the menu only opens the menu, which then offers what the user
    // sees; a double click has already toggled with its first click.
    onActivated: (reason) => {
        if (isToggle(reason))
            GYCNotify.mainwindowToggleVisibility()
    }

    function isToggle(reason) {
        return reason === SystemTrayIcon.Trigger || reason === SystemTrayIcon.MiddleClick
    }

    // (a file's name in a notice may hold control characters: none is shown)
    function showNotice(title, txt) {
        title = GYCScriptsFilesPaths.withoutControls(title)
        txt = GYCScriptsFilesPaths.withoutControls(txt)
        lastNotice = [title, txt, 5000]
        trayicon.showMessage(title, txt, SystemTrayIcon.Information, 5000)
    }

    // A notice with the tray's own icon and time (10 s), for a file that a
    // later start of the program asked for.
    function showRequestNotice(title, txt) {
        title = GYCScriptsFilesPaths.withoutControls(title)
        txt = GYCScriptsFilesPaths.withoutControls(txt)
        lastNotice = [title, txt, 10000]
        trayicon.showMessage(title, txt)
    }

    property Connections notifyconnection: Connections {
        target: GYCNotify
        function onTrayiconShowNotification(title, txt) { trayicon.showNotice(title, txt) }
    }

    // A notice that came before the icon existed (the launched-hidden one).
    Component.onCompleted: {
        const pending = GYCConstants.trayiconShowNotificationWhenReady
        if (pending.length > 0 && pending[0] !== "")
            showNotice(pending[0], pending.length > 1 ? pending[1] : "")
    }
}
