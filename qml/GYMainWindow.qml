import QtQuick
import QtQuick.Window
import Glimmora 1.0
import "components"
import "components/GYOnDemand.js" as OnDemand

// The previewer's main window: dark and slightly transparent, created
// hidden; the start-up sequence sizes and shows it. A plain window: the
// controls module comes with the first menu, tooltip or notice that needs it.
Window {
    id: mainwindow
    objectName: "mainwindow"

    width: 800
    height: 600
    minimumWidth: 300
    minimumHeight: 200
    visible: false

    color: "#dd000000"

    // (a name or a tag may hold control characters: none reaches the title)
    title: GYCScriptsFilesPaths.withoutControls(
               GYCConstants.mainwindowOverrideTitle !== ""
               ? GYCConstants.mainwindowOverrideTitle + " | " + "Glimmora"
               : (GYCConstants.currentSource === ""
                  ? "Glimmora"
                  : GYCScriptsFilesPaths.getFilename(GYCConstants.currentSource)
                    + GYCConstants.mainwindowOverrideTitleSuffix + " | " + "Glimmora"))

    // while true, losing the activation never closes the window
    property bool ignoreActiveChanges: false

    // True once the window manager has put the window on the screen (set by
    // the start-up code): before that its position is not yet where the
    // window will be, and a fit to the content waits in pendingFit.
    property bool placed: false
    property var pendingFit: null
    onPlacedChanged: {
        if (placed && pendingFit !== null) {
            const fit = pendingFit
            pendingFit = null
            resizeToContent(fit.width, fit.height)
        }
    }

    // The top bar's height, known before the bar itself has loaded.
    readonly property int toprowBarHeight: 40

    // The shortcuts that only close the menus while one is open, by the
    // names GYCScriptsOther.keycodeToString gives their keys.
    readonly property var guardedShortcuts: [
        { keys: "Ctrl+O", action: () => GYCNotify.requestNewFile() },
        { keys: "Ctrl+P", action: () => GYCNotify.showSubWindow("settings") },
        { keys: "Ctrl+I", action: () => GYCNotify.showSubWindow("about") },
        { keys: "F1", action: () => GYCNotify.showSubWindow("help") },
        { keys: "Ctrl+U", action: () => GYCNotify.showSubWindow("enterpath") },
        { keys: "Ctrl+V", action: () => mainwindow.pasteFromClipboard() }
    ]

    // The secondary windows that are requested by name.
    readonly property var subWindowLoaders: [settings, about, help, enterpath, mediainfo]

    // Size tracking: every change that is not a step of the fit to the
    // content counts as made by hand. The window system confirms the fit's
    // steps a little later, some of them after the animation has ended:
    // those come while the fit settles, which ends once the window reports
    // the fit's final size (or a second after the animation at the latest).
    onWidthChanged: {
        GYCConstants.mainwindowWidth = Math.floor(width)
        sizeChanged()
    }
    onHeightChanged: {
        GYCConstants.mainwindowHeight = Math.floor(height)
        sizeChanged()
    }
    function sizeChanged() {
        if (toplevelAni.running)
            return
        // (width and height each tell of one change: both come here)
        if (width === fitTo.width && height === fitTo.height) {
            fitSettling = false
            fitSettleTimer.stop()
            return
        }
        if (!fitSettling)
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
        // laid out (and its bold face loaded) only while it shows
        text: visible ? qsTr("Click to open file") : ""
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

    // The secondary windows, each made on its first request and kept.
    // The greeting of the very first start is shown by the window itself.
    GYSubWindowLoader {
        id: settings
        objectName: "settings"
        subWindowName: "settings"
        source: "windows/GYSettings.qml"
    }
    GYSubWindowLoader {
        id: about
        objectName: "about"
        subWindowName: "about"
        source: "windows/GYAbout.qml"
    }
    GYSubWindowLoader {
        id: help
        objectName: "help"
        subWindowName: "help"
        source: "windows/GYHelp.qml"
    }
    GYSubWindowLoader {
        id: welcome
        objectName: "welcomeloader"
        source: "windows/GYWelcome.qml"
    }
    GYSubWindowLoader {
        id: enterpath
        objectName: "enterpath"
        subWindowName: "enterpath"
        source: "windows/GYEnterPathUrl.qml"
    }
    GYSubWindowLoader {
        id: mediainfo
        objectName: "mediainfo"
        subWindowName: "mediainfo"
        source: "windows/GYMediaInfo.qml"
    }

    Loader {
        id: trayicon
        objectName: "trayicon"
        active: true
        asynchronous: true
        source: "components/GYTrayIcon.qml"

        // The notice of a request refused before the icon existed (title
        // and text), told as soon as it does.
        property var pendingRequestNotice: []
        onLoaded: {
            if (pendingRequestNotice.length > 0)
                item.showRequestNotice(pendingRequestNotice[0], pendingRequestNotice[1])
            pendingRequestNotice = []
        }
    }

    // The context menu of the image area and the top bar (with the controls
    // module it needs), made the first time it is asked for.
    property QtObject maincontextmenu: null

    function contextMenu() {
        if (maincontextmenu === null) {
            const menu = OnDemand.make(Qt.resolvedUrl("components/GYMainContextMenu.qml"), mainwindow.contentItem)
            if (menu === null)
                return null
            menu.openExternally.connect(mainwindow.openExternally)
            menu.aboutToHide.connect(() => focusitem.forceActiveFocus())
            maincontextmenu = menu
        }
        return maincontextmenu
    }

    // Shown when an external application cannot be started; above
    // everything else, it takes every click and, through the key handler,
    // every key while it is visible.
    Rectangle {
        id: extNotSet
        objectName: "extNotSet"
        anchors.fill: parent
        color: "#ee222222"
        opacity: 0
        // from the start of the fade-in to the end of the fade-out
        visible: shown || opacity > 0

        property bool shown: false

        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.Linear } }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }

        Column {
            anchors.centerIn: parent
            spacing: 10

            Text {
                width: Math.min(500, extNotSet.width - 20)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: "white"
                font.pointSize: 14
                text: qsTr("Some of the external applications cannot be started or are not set up correctly.")
            }
            Text {
                width: Math.min(500, extNotSet.width - 20)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: "white"
                font.pointSize: 14
                text: qsTr("Please correct this in the settings.")
            }
            Item {
                width: 1
                height: 1
            }
            Loader {
                objectName: "extNotSetButtons"
                anchors.horizontalCenter: parent.horizontalCenter
                active: extNotSet.visible
                source: "components/GYExternalNotSetButtons.qml"
                onLoaded: {
                    item.ok.connect(extNotSet.hide)
                    item.goToSettings.connect(extNotSet.goToSettings)
                }
            }
        }

        function open() {
            shown = true
            opacity = 1
        }
        function hide() {
            shown = false
            opacity = 0
            focusitem.forceActiveFocus()
        }
        // the settings window on its page of external applications
        function goToSettings() {
            hide()
            GYCConstants.settingsTabNextTime = 1
            GYCNotify.showSubWindow("settings")
        }
    }

    // Resizing to the content: position and size move together, so the
    // window keeps its centre. Every step sets the whole geometry at once:
    // set one by one, each of x, y, width and height would go out with the
    // other three as the window system last confirmed them, and a
    // confirmation of an earlier step still on its way could undo a part of
    // the last one, leaving the window a pixel or more off its fit.
    property rect fitFrom
    property rect fitTo
    // the centre of the last fit, exact (null before the first)
    property var fitCentre: null
    property real fitProgress: 0
    property bool fitSettling: false
    onFitProgressChanged: {
        if (!toplevelAni.running)
            return
        const step = (from, to) => Math.round(from + (to - from) * fitProgress)
        setGeometry(step(fitFrom.x, fitTo.x), step(fitFrom.y, fitTo.y),
                    step(fitFrom.width, fitTo.width), step(fitFrom.height, fitTo.height))
    }
    NumberAnimation {
        id: toplevelAni
        target: mainwindow
        property: "fitProgress"
        from: 0
        to: 1
        duration: 200
        easing.type: Easing.InOutQuad
        // however it ended, also when stopped for the next fit
        onRunningChanged: {
            if (!running)
                fitSettleTimer.restart()
        }
    }
    Timer {
        id: fitSettleTimer
        interval: 1000
        onTriggered: mainwindow.fitSettling = false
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
    // Without a system tray a hidden window could never come back.
    onClosing: (close) => {
        if (GYCSettings.hideToSystemTray && GYCScriptsOther.isSystemTrayAvailable()) {
            close.accepted = false
            mainwindow.visibility = Window.Hidden
            GYCNotify.loadNewFile("")
            extNotSet.hide()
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
        function onMainwindowKeyPress(modifiers, keycode) { mainwindow.processKeyEvent(modifiers, keycode) }
        function onRequestNewFile() { mainwindow.openFileDialog() }
        function onShowMainContextMenu() {
            const menu = mainwindow.contextMenu()
            if (menu !== null)
                menu.popup()
        }
        function onShowSubWindow(wdw) { mainwindow.showSubWindow(wdw) }
        function onShowExtNotSet() { extNotSet.open() }
        function onCloseAllMenus() {
            if (mainwindow.maincontextmenu !== null)
                mainwindow.maincontextmenu.close()
        }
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

        // hidden only where the tray can bring the window back
        const launchHidden = GYCSettings.launchHiddenToSystemTray && GYCScriptsOther.isSystemTrayAvailable()
        if (!launchHidden) {
            if (GYCSettings.defaultWindowMaximized)
                showMaximized()
            else
                showNormal()
        }

        const msg = GYCScriptsFilesPaths.fromPercentEncoding(GYCScriptsOther.getStartupMessage())
        console.debug("args: msg =", msg.replace("\u0000", "\\0"))

        if (msg !== "-") {
            const asked = readStartMessage(msg)
            if (asked.number >= 0) {
                // a page or member by its number
                const path = GYCScriptsFilesPaths.cleanPath(asked.path)
                laterstartlook.ask(path, () => resolveNumbered(path, asked.number, (inside) => {
                    GYCNotify.loadNewFile(insidePath(path, inside))
                }))
            } else if (!asked.byName) {
                GYCNotify.loadNewFile(GYCScriptsFilesPaths.cleanPath(asked.path))
            } else {
                const path = GYCScriptsFilesPaths.cleanPath(asked.path)
                const inside = asked.inside
                // (whether it is an archive or a document may take its
                // content, read beside the interface)
                laterstartlook.ask(path, () => {
                    if (GYCScriptsImages.isArchive(path))
                        GYCNotify.loadNewFile(inside + "::ARC::" + path)
                    else if (GYCScriptsImages.isPDFDocument(path))
                        GYCNotify.loadNewFile(inside + "::PDF::" + path)
                    else
                        GYCNotify.loadNewFile(GYCScriptsFilesPaths.cleanPath(msg))
                })
            }
        } else if (launchHidden && GYCSettings.notifyNextLaunchHiddenToSystemTray) {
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

    // The tray's notice of a request that a later start made and that is
    // refused; a request that comes before the icon exists is told once
    // it does.
    function tellRefusedRequest(title, text) {
        if (trayicon.item !== null)
            trayicon.item.showRequestNotice(title, text)
        else
            trayicon.pendingRequestNotice = [title, text]
    }

    // What a start's message (decoded) asks for: the file (not cleaned),
    // and a page or member by its number (-1 for none) or by its name (""
    // for none). The number follows a NUL, which no path holds; an older
    // start's message has it after its last ":/#/:" (when digits follow),
    // or a name after ":/:/:" (byName). marked: the path was set apart.
    function readStartMessage(msg) {
        const digits = /^[0-9]+$/
        const end = msg.indexOf("\u0000")
        if (end >= 0) {
            const number = msg.slice(end + 1)
            return { path: msg.slice(0, end), number: digits.test(number) ? parseInt(number) : -1, inside: "", marked: true }
        }
        const numbered = msg.lastIndexOf(":/#/:")
        if (numbered >= 0 && digits.test(msg.slice(numbered + 5)))
            return { path: msg.slice(0, numbered), number: parseInt(msg.slice(numbered + 5)), inside: "", marked: true }
        const named = msg.indexOf(":/:/:")
        if (named >= 0)
            return { path: msg.slice(0, named), number: -1, inside: msg.slice(named + 5).split(":/:/:")[0], byName: true }
        return { path: msg, number: -1, inside: "" }
    }

    // One line of the message of a later start of the program.
    function handleLaterStart(received) {
        GYCNotify.closeAllMenus()

        const msg = GYCScriptsFilesPaths.fromPercentEncoding(received)
        if (msg === "")
            return
        console.debug("args: later start =", msg.replace("\u0000", "\\0"))

        if (msg === "-") {
            showRaised()
            return
        }

        const asked = readStartMessage(msg)
        const path = asked.marked || asked.byName ? GYCScriptsFilesPaths.cleanPath(asked.path) : asked.path
        const inside = asked.inside
        const number = asked.number

        // Whether it is supported may take the file's content, read beside
        // the interface: the request goes on once that is known (only the
        // latest one, should another come meanwhile).
        laterstartlook.whenSupported(path, (supported) => {
            if (supported && number >= 0)
                resolveNumbered(path, number, (named) => takeLaterStart(path, named, true))
            else
                takeLaterStart(path, inside, supported)
        })
    }

    // The page of a document, or the member of an archive, that a number
    // names (a page's, a member's counted from 0): then() gets its name,
    // "" when the number names nothing in the file. An archive is listed
    // beside the window, for at most the time a picture may take to load.
    function resolveNumbered(path, number, then) {
        numberedlisting.then = null
        numberedtimer.stop()
        if (GYCScriptsImages.isPDFDocument(path)) {
            then(String(number))
        } else if (GYCScriptsImages.isArchive(path)) {
            numberedlisting.path = path
            numberedlisting.number = number
            numberedlisting.then = then
            numberedtimer.interval = GYCScriptsImages.loadTimeLimit()
            numberedtimer.start()
            GYCScriptsImages.requestArchiveContent(path)
        } else {
            then("")
        }
    }

    QtObject {
        id: numberedlisting
        property string path: ""
        property int number: 0
        property var then: null

        function finish(inside) {
            const answer = then
            then = null
            numberedtimer.stop()
            if (answer)
                answer(inside)
        }
    }

    Connections {
        target: GYCScriptsImages
        function onArchiveContentReady(path, content) {
            if (numberedlisting.then && path === numberedlisting.path)
                numberedlisting.finish(numberedlisting.number < content.length ? content[numberedlisting.number] : "")
        }
    }

    // a listing that does not answer in time: the archive itself
    Timer {
        id: numberedtimer
        objectName: "numberedtimer"
        repeat: false
        onTriggered: numberedlisting.finish("")
    }

    // What to load for a page or member named inside the file at path ("":
    // the file itself).
    function insidePath(path, inside) {
        if (inside === "")
            return path
        if (GYCScriptsImages.isArchive(path))
            return inside + "::ARC::" + path
        if (GYCScriptsImages.isPDFDocument(path))
            return inside + "::PDF::" + path
        return path
    }

    // what the content of a later start's file tells
    GYLookAt {
        id: laterstartlook
    }

    // Shows the file of a later start (a page or member of it when inside
    // names one), or says why not.
    function takeLaterStart(path, inside, supported) {
        // a file that is there but cannot be shown is not called missing
        if (!supported) {
            if (GYCScriptsFilesPaths.fileExists(path))
                tellRefusedRequest(qsTr("File not supported."), qsTr("The requested file is not supported:") + " " + path)
            else
                tellRefusedRequest(qsTr("File does not exist."), qsTr("The requested file does not exist:") + " " + path)
            return
        }

        GYCNotify.loadNewFile(insidePath(path, inside))

        showRaised()
    }

    // Fits the window to content of w x h pixels within the default window
    // size, unless it is maximized, full screen or was resized by hand.
    function resizeToContent(w, h) {
        if (!GYCSettings.maximizeImageSizeAndAdjustWindow || GYCConstants.mainwindowIsMaximized
                || GYCConstants.mainwindowIsFullscreen || GYCConstants.mainwindowManuallyResized)
            return

        // the window keeps its centre: known once the window is placed
        if (!placed) {
            pendingFit = Qt.size(w, h)
            return
        }
        console.debug("args: w =", w, "h =", h)

        const fit = GYCScriptsOther.fitSizeInsideSize(w, h, GYCSettings.defaultWindowWidth, GYCSettings.defaultWindowHeight)
        toplevelAni.stop()

        // the bar counts also while it is still loading
        const bar = GYCSettings.topBarAutoHide ? 1 : toprowBarHeight
        let targetw = Math.max(fit.width, 300)
        let targeth = Math.max(fit.height + bar, 200)
        // The centre to keep: the one the last fit kept while the window is
        // still on its way there or has stayed where it put it. Taken anew
        // from the window, each odd difference of the sizes would move it by
        // half a pixel, rounded off, at every fit.
        const centre = keptFitCentre()
        let newx = Math.round(centre.x - targetw / 2)
        let newy = Math.round(centre.y - targeth / 2)
        // the whole frame, title bar included, stays on the screen's free area
        const screen = GYCScriptsOther.getAvailableScreenGeometry(Math.floor(centre.x), Math.floor(centre.y))
        if (screen.width > 0 && screen.height > 0) {
            const frame = GYCScriptsOther.getWindowFrameGeometry(mainwindow)
            const left = Math.max(0, x - frame.x)
            const top = Math.max(0, y - frame.y)
            const right = Math.max(0, frame.x + frame.width - x - width)
            const bottom = Math.max(0, frame.y + frame.height - y - height)
            targetw = Math.max(Math.min(targetw, screen.width - left - right), 300)
            targeth = Math.max(Math.min(targeth, screen.height - top - bottom), 200)
            newx = clampInto(newx, screen.x + left, screen.x + screen.width - right - targetw)
            newy = clampInto(newy, screen.y + top, screen.y + screen.height - bottom - targeth)
        }

        fitFrom = Qt.rect(x, y, width, height)
        fitTo = Qt.rect(newx, newy, targetw, targeth)
        // a window kept on the screen has a centre of its own
        fitCentre = Qt.point(newx === Math.round(centre.x - targetw / 2) ? centre.x : newx + targetw / 2,
                             newy === Math.round(centre.y - targeth / 2) ? centre.y : newy + targeth / 2)
        fitSettling = true
        fitSettleTimer.stop()
        toplevelAni.start()
    }

    // The centre the window keeps in a fit, to the half pixel.
    function keptFitCentre() {
        const atFit = x === fitTo.x && y === fitTo.y && width === fitTo.width && height === fitTo.height
        if (fitCentre !== null && (toplevelAni.running || fitSettling || atFit))
            return fitCentre
        return Qt.point(x + width / 2, y + height / 2)
    }

    // value within low ... high; low wins where the range is empty
    function clampInto(value, low, high) {
        return Math.max(low, Math.min(value, high))
    }

    // The main window's shortcuts, for every key that reaches the window
    // or that a viewer passes on.
    function processKeyEvent(modifiers, keycode) {
        const txt = GYCScriptsOther.keycodeToString(modifiers, keycode)

        // the overlay takes every key; only these act on it
        if (extNotSet.visible) {
            if (txt === "Esc")
                extNotSet.hide()
            else if (txt === "Enter" || txt === "Return")
                extNotSet.goToSettings()
            return
        }

        const menuOpen = GYCConstants.menuIsOpen

        if (txt === "Esc") {
            if (menuOpen)
                GYCNotify.closeAllMenus()
            else if (GYCConstants.mainwindowIsFullscreen)
                showNormal()
            else
                close()
            return
        }

        if (txt === "Ctrl+Q") {
            Qt.quit()
            return
        }

        for (const shortcut of guardedShortcuts) {
            if (txt === shortcut.keys) {
                if (menuOpen)
                    GYCNotify.closeAllMenus()
                else
                    shortcut.action()
                return
            }
        }

        // compared after the fixed keys, which it can never replace
        if (txt === GYCSettings.defaultAppShortcut) {
            if (menuOpen)
                GYCNotify.closeAllMenus()
            openExternally()
        }
    }

    // Hands the current file to the external application of its group.
    function openExternally() {
        if (GYCConstants.currentSource === "")
            return
        if (GYCScriptsFilesPaths.openInDefault(GYCConstants.currentSource)) {
            if (GYCSettings.closeAfterDefaultApp)
                close()
        } else {
            extNotSet.open()
        }
    }

    // Loads the path or address on the clipboard. Copied text often ends
    // with a line break, which names no file.
    function pasteFromClipboard() {
        const clp = GYCScriptsOther.getClipboardContents().trim()
        const refuse = () => GYCNotify.trayiconShowNotification(qsTr("Unsupported"),
                                                                qsTr("The pasted content appears to be unsupported by Glimmora."))
        if (clp === "") {
            refuse()
            return
        }
        // (whether it is supported may take its content; one that could not
        // be read in time shows as such)
        pastelook.whenSupported(clp, (supported) => {
            if (supported)
                GYCNotify.loadNewFile(clp)
            else
                refuse()
        })
    }

    GYLookAt {
        id: pastelook
    }

    // The modal open-file dialog; the chosen file is loaded as it is.
    function openFileDialog() {
        const path = GYCScriptsFilesPaths.openNewFile()
        if (path !== "")
            GYCNotify.loadNewFile(path)
    }

    // Makes the named window on its first request; it shows itself then
    // and answers every later request itself.
    function showSubWindow(wdw) {
        for (const loader of subWindowLoaders) {
            if (loader.subWindowName === wdw && !loader.active)
                loader.active = true
        }
    }
}
