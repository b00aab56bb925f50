import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Glimmora 1.0
import "components"

// The previewer's main window: dark and slightly transparent, created
// hidden; the start-up sequence sizes and shows it.
ApplicationWindow {
    id: mainwindow
    objectName: "mainwindow"

    width: 800
    height: 600
    minimumWidth: 300
    minimumHeight: 200
    visible: false

    color: "#dd000000"

    title: GYCConstants.mainwindowOverrideTitle !== ""
           ? GYCConstants.mainwindowOverrideTitle + " | " + "Glimmora"
           : (GYCConstants.currentSource === ""
              ? "Glimmora"
              : GYCScriptsFilesPaths.getFilename(GYCConstants.currentSource)
                + GYCConstants.mainwindowOverrideTitleSuffix + " | " + "Glimmora")

    // while true, losing the activation never closes the window
    property bool ignoreActiveChanges: false

    // Size tracking: every change outside the resize animation counts as
    // made by hand.
    onWidthChanged: {
        GYCConstants.mainwindowWidth = Math.floor(width)
        if (!toplevelAni.running)
            GYCConstants.mainwindowManuallyResized = true
    }
    onHeightChanged: {
        GYCConstants.mainwindowHeight = Math.floor(height)
        if (!toplevelAni.running)
            GYCConstants.mainwindowManuallyResized = true
    }

    // Holds the keyboard focus and hands every key press on.
    Item {
        id: focusitem
        objectName: "focusitem"
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            GYCNotify.mainwindowKeyPress(event.modifiers, event.key)
        }
        Component.onCompleted: forceActiveFocus()
    }

    Text {
        id: clickhint
        objectName: "clickhint"
        anchors.centerIn: parent
        visible: GYCConstants.currentSource === ""
        text: qsTr("Click to open file")
        color: "white"
        font.pointSize: 12
        font.bold: true
    }

    GYImage {
        id: image
    }

    Loader {
        id: toprow
        objectName: "toprow"
        active: true
        asynchronous: true
        // no size of its own: its height is 0 until the bar has loaded,
        // then the bar's height
        source: "components/GYTopRow.qml"
    }

    // The greeting of the very first start, made only then.
    Loader {
        id: welcome
        objectName: "welcomeloader"
        active: false
        source: "windows/GYWelcome.qml"
    }

    Loader {
        id: trayicon
        objectName: "trayicon"
        active: true
        asynchronous: true
        source: "components/GYTrayIcon.qml"
    }

    // Resizing to the content: width, height, x and y move together, so the
    // window keeps its centre.
    ParallelAnimation {
        id: toplevelAni
        property int w_from
        property int w_to
        property int h_from
        property int h_to
        property int x_from
        property int x_to
        property int y_from
        property int y_to
        SmoothedAnimation { target: mainwindow; property: "width"; from: toplevelAni.w_from; to: toplevelAni.w_to; duration: 200 }
        SmoothedAnimation { target: mainwindow; property: "height"; from: toplevelAni.h_from; to: toplevelAni.h_to; duration: 200 }
        SmoothedAnimation { target: mainwindow; property: "x"; from: toplevelAni.x_from; to: toplevelAni.x_to; duration: 200 }
        SmoothedAnimation { target: mainwindow; property: "y"; from: toplevelAni.y_from; to: toplevelAni.y_to; duration: 200 }
    }

    Timer {
        id: noLongerIgnoreActiveChanges
        objectName: "noLongerIgnoreActiveChanges"
        interval: 1000
        repeat: false
        onTriggered: mainwindow.ignoreActiveChanges = false
    }

    Timer {
        id: focustimer
        objectName: "focustimer"
        interval: 200
        repeat: false
        running: true
        onTriggered: focusitem.forceActiveFocus()
    }

    onVisibilityChanged: {
        GYCConstants.mainwindowIsFullscreen = (mainwindow.visibility === Window.FullScreen)
        GYCConstants.mainwindowIsMaximized = (mainwindow.visibility === Window.Maximized)
        if (mainwindow.visibility === Window.Hidden) {
            GYCConstants.windowMainVisible = false
            GYCNotify.closeAllMenus()
        } else {
            GYCConstants.windowMainVisible = true
            ignoreActiveChanges = true
            noLongerIgnoreActiveChanges.restart()
        }
    }

    onActiveChanged: {
        if (!active)
            GYCNotify.closeAllMenus()
        if (!GYCSettings.closeWhenLosingFocus)
            return
        if (!active && !ignoreActiveChanges) {
            if (GYCConstants.windowSettingsVisible || GYCConstants.windowAboutVisible || GYCConstants.windowHelpVisible
                    || GYCConstants.windowEnterPathVisible || GYCConstants.windowMediaInfoVisible)
                return
            mainwindow.close()
        }
    }

    // Closing hides to the tray, or cleans up and quits.
    onClosing: (close) => {
        if (GYCSettings.hideToSystemTray) {
            close.accepted = false
            mainwindow.visibility = Window.Hidden
            GYCNotify.loadNewFile("")
            focusitem.forceActiveFocus()
            GYCScriptsFilesPaths.deleteTemporaryFiles()
        } else {
            GYCScriptsFilesPaths.deleteTemporaryFiles()
            Qt.quit()
        }
    }

    Connections {
        target: GYCNotify
        function onUpdateWindowSize(w, h) { mainwindow.resizeToContent(w, h) }
        function onMainwindowToggleVisibility() {
            if (mainwindow.visible) {
                GYCSettings.hideToSystemTray = true
                mainwindow.close()
            } else {
                mainwindow.show()
                mainwindow.raise()
                mainwindow.requestActivate()
            }
        }
        function onMainwindowToggleMaximized() {
            if (mainwindow.visibility === Window.Maximized)
                mainwindow.showNormal()
            else
                mainwindow.showMaximized()
        }
        function onMainwindowStartSystemMove() { mainwindow.startSystemMove() }
        function onMainwindowClose() { mainwindow.close() }
        function onMainwindowShowNormal() { mainwindow.showNormal() }
        function onMainwindowShowFullscreen() { mainwindow.showFullScreen() }
        function onResetFocus() { focusitem.forceActiveFocus() }
    }

    Connections {
        target: GYCScriptsOther
        function onCommandLineArgumentReceived(msg) { mainwindow.handleLaterStart(msg) }
    }

    Component.onCompleted: startUp()

    function startUp() {
        GYCScriptsConfig.updateTranslation(GYCSettings.language)

        width = GYCSettings.defaultWindowWidth
        height = GYCSettings.defaultWindowHeight

        if (!GYCSettings.launchHiddenToSystemTray) {
            if (GYCSettings.defaultWindowMaximized)
                showMaximized()
            else
                showNormal()
        }

        const msg = GYCScriptsFilesPaths.fromPercentEncoding(GYCScriptsOther.getStartupMessage())
        console.debug("args: msg =", msg)

        if (msg !== "-") {
            if (msg.indexOf(":/:/:") === -1) {
                GYCNotify.loadNewFile(GYCScriptsFilesPaths.cleanPath(msg))
            } else {
                const parts = msg.split(":/:/:")
                const path = parts[0]
                const inside = parts[1]
                if (GYCScriptsImages.isArchive(path))
                    GYCNotify.loadNewFile(inside + "::ARC::" + GYCScriptsFilesPaths.cleanPath(path))
                else if (GYCScriptsImages.isPDFDocument(path))
                    GYCNotify.loadNewFile(inside + "::PDF::" + GYCScriptsFilesPaths.cleanPath(path))
                else
                    GYCNotify.loadNewFile(GYCScriptsFilesPaths.cleanPath(msg))
            }
        } else if (GYCSettings.launchHiddenToSystemTray && GYCSettings.notifyNextLaunchHiddenToSystemTray) {
            GYCSettings.notifyNextLaunchHiddenToSystemTray = false
            const title = qsTr("Glimmora launched")
            const text = qsTr("Glimmora has been launched and hidden to the system tray.")
            if (trayicon.status === Loader.Ready)
                GYCNotify.trayiconShowNotification(title, text)
            else
                GYCConstants.trayiconShowNotificationWhenReady = [title, text]
        }

        if (GYCSettings.getFirstStart()) {
            welcome.active = true
            welcome.item.show()
        }
    }

    // Shows the window in the state it had (maximized when the settings
    // say so when it was never shown), raised and active.
    function showRaised() {
        if (!mainwindow.visible) {
            if (GYCSettings.defaultWindowMaximized)
                showMaximized()
            else
                showNormal()
        }
        raise()
        requestActivate()
    }

    // One line of the message of a later start of the program.
    function handleLaterStart(received) {
        GYCNotify.closeAllMenus()

        const msg = GYCScriptsFilesPaths.fromPercentEncoding(received)
        if (msg === "")
            return

        if (msg === "-") {
            showRaised()
            return
        }

        let path = msg
        let inside = ""
        if (msg.indexOf(":/:/:") !== -1) {
            const parts = msg.split(":/:/:")
            path = GYCScriptsFilesPaths.cleanPath(parts[0])
            inside = parts[1]
        }

        if (!GYCScriptsFilesPaths.isFileSupported(path)) {
            if (trayicon.item !== null)
                trayicon.item.showMessage(qsTr("File does not exist."),
                                          qsTr("The requested file does not exist:") + " " + path)
            return
        }

        if (inside !== "") {
            if (GYCScriptsImages.isPDFDocument(path))
                GYCNotify.loadNewFile(inside + "::PDF::" + path)
            else if (GYCScriptsImages.isArchive(path))
                GYCNotify.loadNewFile(inside + "::ARC::" + path)
            else
                GYCNotify.loadNewFile(path)
        } else {
            GYCNotify.loadNewFile(path)
        }

        showRaised()
    }

    // Fits the window to content of w x h pixels within the default window
    // size, unless it is maximized, full screen or was resized by hand.
    function resizeToContent(w, h) {
        if (!GYCSettings.maximizeImageSizeAndAdjustWindow || GYCConstants.mainwindowIsMaximized
                || GYCConstants.mainwindowIsFullscreen || GYCConstants.mainwindowManuallyResized)
            return

        const fit = GYCScriptsOther.fitSizeInsideSize(w, h, GYCSettings.defaultWindowWidth, GYCSettings.defaultWindowHeight)
        toplevelAni.stop()

        const bar = GYCSettings.topBarAutoHide ? 1 : toprow.height
        toplevelAni.w_from = width
        toplevelAni.w_to = Math.max(fit.width, 300)
        toplevelAni.h_from = height
        toplevelAni.h_to = Math.max(fit.height + bar, 200)
        toplevelAni.x_from = x
        toplevelAni.x_to = Math.trunc(x + (width - toplevelAni.w_to) / 2)
        toplevelAni.y_from = y
        toplevelAni.y_to = Math.trunc(y + (height - toplevelAni.h_to) / 2)
        toplevelAni.start()
    }
}
