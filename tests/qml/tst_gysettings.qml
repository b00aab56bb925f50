import QtQuick
import QtTest
import Glimmora 1.0

// The settings window and its three pages, driven with real keys and
// clicks.
TestCase {
    id: testcase
    name: "GYSettings"
    when: windowShown

    Component {
        id: windowComponent
        GYSettings {}
    }

    // the settings the pages show, as each test starts
    readonly property var startSettings: ({
        language: "en", topBarAutoHide: false, hideToSystemTray: true, launchHiddenToSystemTray: false,
        notifyNextLaunchHiddenToSystemTray: true, closeWhenLosingFocus: false, defaultWindowMaximized: false,
        defaultWindowWidth: 500, defaultWindowHeight: 400, maximizeImageSizeAndAdjustWindow: true,
        defaultAppShortcut: "E", closeAfterDefaultApp: true, defaultAppImages: "halvane",
        defaultAppDocuments: "_default_", defaultAppVideos: "_default_", defaultAppArchives: "_default_",
        defaultAppComicBooks: "_default_", defaultAppEBooks: "_default_", defaultAppText: "_default_",
        defaultAppUrl: "_default_", processUrlWithYtdlp: false, executableYtDlp: "yt-dlp"
    })

    property var win: null
    property string savedPath: ""
    // every write of a setting, as "name=value"
    property var writes: []

    function recordWrite(name) {
        writes.push(name + "=" + GYCSettings[name])
    }

    Component.onCompleted: {
        for (const name in startSettings) {
            const signalName = name === "notifyNextLaunchHiddenToSystemTray"
                ? "notifyNextlaunchHiddenToSystemTrayChanged" : name + "Changed"
            GYCSettings[signalName].connect(() => testcase.recordWrite(name))
        }
        savedPath = gyNative.environment("PATH")
    }

    function applySettings(values) {
        for (const name in values)
            GYCSettings[name] = values[name]
    }

    // the window as the main window makes it, with the given settings
    function makeWindow(values, tab) {
        applySettings(startSettings)
        if (values)
            applySettings(values)
        GYCConstants.settingsTabNextTime = -1
        writes = []
        win = createTemporaryObject(windowComponent, testcase)
        verify(win !== null)
        tryCompare(win, "visible", true)
        // room for every control of the longest page
        win.height = 1000
        tryCompare(win, "height", 1000)
        if (tab !== undefined)
            win.selectTab(tab)
        // the areas of the checked groups open in 200 ms; what lies below
        // them moves until they are open
        tryVerify(areasOpen, 30000, "the groups' areas come to rest")
        return win
    }

    function areasOpen() {
        const areas = []
        const walk = it => {
            for (let k = 0; k < it.children.length; ++k) {
                const child = it.children[k]
                if (child.objectName === "area")
                    areas.push(child)
                walk(child)
            }
        }
        walk(win.contentItem)
        return areas.every(area => {
            const check = findChild(area.parent, "check")
            const open = check !== null && check.checked
            return area.height === (open ? area.children[0].height : 0)
        })
    }

    function cleanup() {
        if (win)
            win.close()
        win = null
        gyNative.setEnvironment("PATH", savedPath)
    }

    function item(name, parentItem) {
        const found = findChild(parentItem || win.contentItem, name)
        verify(found !== null, name)
        return found
    }

    // A page shown anew is laid out in the next frame: until then its
    // controls may lie outside the window.
    function click(target) {
        tryVerify(() => {
            const box = target.mapToItem(win.contentItem, 0, 0, target.width, target.height)
            return target.visible && box.width > 0 && box.x >= 0 && box.y >= 0
                && box.x + box.width <= win.contentItem.width && box.y + box.height <= win.contentItem.height
        }, 30000, target.objectName + " lies in the window")
        const pos = target.mapToItem(win.contentItem, target.width / 2, target.height / 2)
        gyNative.mouseClick(win, pos.x, pos.y)
    }

    function key(k, mods) {
        gyNative.keyClick(win, k, mods === undefined ? Qt.NoModifier : mods)
    }

    // chooses an entry of a combo box with the mouse
    function choose(combo, index) {
        click(combo)
        tryCompare(combo.popup, "opened", true)
        const list = combo.popup.contentItem
        const entry = list.itemAtIndex(index)
        verify(entry !== null)
        list.positionViewAtIndex(index, 0)
        click(entry)
        tryCompare(combo.popup, "visible", false)
        compare(combo.currentIndex, index)
        // the custom row may have come or gone: wait for the area to settle
        tryVerify(areasOpen, 30000, "the groups' areas come to rest")
    }

    function tabbar() { return item("tabbar") }
    function catcher() { return item("catchKeyPress") }
    function general() { return item("set_general") }
    function external() { return item("set_external") }
    function tools() { return item("set_tools") }
    function group(prefix) { return item("group_" + prefix, external()) }

    // --- the window -----------------------------------------------------

    function test_window() {
        makeWindow()
        compare(win.title, "Settings")
        compare(win.width, 500)
        compare(tabbar().currentIndex, 0)
        compare(GYCConstants.windowSettingsVisible, true)
        verify(catcher().activeFocus)
        const stack = item("stack")
        compare(stack.y, 40)
        compare(stack.height, win.height - 85)
        const labels = [0, 1, 2].map(i => findChild(item("tab" + i, tabbar()), "label"))
        compare(labels.map(l => l.text), ["General", "External applications", "Additional tools"])
        compare(labels.map(l => l.font.bold), [true, false, false])
        compare(item("stripbutton").width, 200)
        win.width = 300
        tryCompare(item("stripbutton"), "width", 150)
        compare(item("tab2", tabbar()).x, 200)
    }

    function test_tabClicks() {
        makeWindow()
        for (const index of [2, 1, 0]) {
            click(item("tab" + index, tabbar()))
            tryCompare(tabbar(), "currentIndex", index)
            compare(item("stack").currentIndex, index)
            verify(catcher().activeFocus)
        }
    }

    function test_ctrlTabCycles_data() {
        return [
            { tag: "from General", start: 0, steps: [1, 0, 1] },
            { tag: "from Additional tools", start: 2, steps: [1, 0] }
        ]
    }

    function test_ctrlTabCycles(data) {
        makeWindow()
        win.selectTab(data.start)
        for (const expected of data.steps) {
            key(Qt.Key_Tab, Qt.ControlModifier)
            compare(tabbar().currentIndex, expected)
        }
        // Tab without Ctrl changes nothing
        key(Qt.Key_Tab)
        compare(tabbar().currentIndex, data.steps[data.steps.length - 1])
        compare(win.visible, true)
    }

    function test_closingKeys_data() {
        const rows = []
        for (const tab of [0, 1, 2]) {
            rows.push({ tag: "Esc on tab " + tab, tab: tab, key: Qt.Key_Escape, mods: Qt.NoModifier })
            rows.push({ tag: "Shift+Esc on tab " + tab, tab: tab, key: Qt.Key_Escape, mods: Qt.ShiftModifier })
            rows.push({ tag: "Return on tab " + tab, tab: tab, key: Qt.Key_Return, mods: Qt.NoModifier })
            rows.push({ tag: "Enter on tab " + tab, tab: tab, key: Qt.Key_Enter, mods: Qt.KeypadModifier })
        }
        return rows
    }

    function test_closingKeys(data) {
        makeWindow()
        win.selectTab(data.tab)
        key(data.key, data.mods)
        tryCompare(win, "visible", false)
        compare(GYCConstants.windowSettingsVisible, false)
        // a later request opens it on General again
        GYCNotify.showSubWindow("settings")
        tryCompare(win, "visible", true)
        compare(tabbar().currentIndex, 0)
    }

    function test_tabOfNextTime() {
        makeWindow()
        win.close()
        GYCConstants.settingsTabNextTime = 1
        GYCNotify.showSubWindow("settings")
        compare(tabbar().currentIndex, 1)
        compare(GYCConstants.settingsTabNextTime, -1)
        // another request while shown: back to General
        GYCNotify.showSubWindow("settings")
        compare(tabbar().currentIndex, 0)
        compare(GYCConstants.settingsTabNextTime, -1)
    }

    // --- recording the shortcut -------------------------------------------

    function test_shortcutCapture_data() {
        const C = Qt.ControlModifier, S = Qt.ShiftModifier, N = Qt.NoModifier
        return [
            { tag: "E", keys: [[Qt.Key_E, N]], text: "E", stored: "E", recording: false, msg1: false, msg2: false },
            { tag: "Ctrl+E", keys: [[Qt.Key_E, C]], text: "Ctrl+E", stored: "X", recording: true, msg1: false, msg2: true },
            { tag: "Ctrl+E then Ctrl+Shift+E", keys: [[Qt.Key_E, C], [Qt.Key_E, C | S]], text: "Ctrl+Shift+E",
              stored: "Ctrl+Shift+E", recording: false, msg1: false, msg2: false },
            { tag: "Ctrl alone", keys: [[Qt.Key_Control, C, "raw"]], text: "Ctrl+", stored: "X", recording: true, msg1: false, msg2: true },
            { tag: "Space", keys: [[Qt.Key_Space, N]], text: "Space", stored: "X", recording: true, msg1: true, msg2: false },
            { tag: "Left", keys: [[Qt.Key_Left, N]], text: "Left", stored: "X", recording: true, msg1: true, msg2: false },
            { tag: "Right", keys: [[Qt.Key_Right, N]], text: "Right", stored: "X", recording: true, msg1: true, msg2: false },
            { tag: "Up", keys: [[Qt.Key_Up, N]], text: "Up", stored: "X", recording: true, msg1: true, msg2: false },
            { tag: "Down", keys: [[Qt.Key_Down, N]], text: "Down", stored: "X", recording: true, msg1: true, msg2: false },
            { tag: "Home", keys: [[Qt.Key_Home, N]], text: "Home", stored: "X", recording: true, msg1: true, msg2: false },
            { tag: "End", keys: [[Qt.Key_End, N]], text: "End", stored: "X", recording: true, msg1: true, msg2: false },
            { tag: "Space then Ctrl+E: both messages", keys: [[Qt.Key_Space, N], [Qt.Key_E, C]], text: "Ctrl+E",
              stored: "X", recording: true, msg1: true, msg2: true },
            { tag: "Space then F5", keys: [[Qt.Key_Space, N], [Qt.Key_F5, N]], text: "F5", stored: "F5",
              recording: false, msg1: false, msg2: false },
            { tag: "Shift+Left", keys: [[Qt.Key_Left, S]], text: "Shift+Left", stored: "Shift+Left", recording: false,
              msg1: false, msg2: false },
            { tag: "Shift alone", keys: [[Qt.Key_E, C], [Qt.Key_Shift, S, "raw"]], text: "Shift+", stored: "X", recording: true,
              msg1: false, msg2: false },
            { tag: "Ctrl alone then Ctrl+Shift alone", keys: [[Qt.Key_Control, C, "raw"], [Qt.Key_Shift, C | S, "raw"]],
              text: "Ctrl+Shift+", stored: "X", recording: true, msg1: false, msg2: false },
            { tag: "Ctrl pressed as keyClick", keys: [[Qt.Key_Control, C]], text: "Ctrl+", stored: "X", recording: true,
              msg1: false, msg2: true },
            { tag: "key without a name", keys: [[Qt.Key_unknown, N, "raw"]], text: "", stored: "X", recording: true,
              msg1: false, msg2: false },
            { tag: "Esc", keys: [[Qt.Key_Space, N], [Qt.Key_Escape, N]], text: "X", stored: "X", recording: false,
              msg1: true, msg2: false },
            { tag: "Shift+Esc", keys: [[Qt.Key_Escape, S]], text: "Shift+Esc", stored: "Shift+Esc", recording: false,
              msg1: false, msg2: false },
            { tag: "Return", keys: [[Qt.Key_Return, N]], text: "Return", stored: "Return", recording: false,
              msg1: false, msg2: false },
            { tag: "Enter", keys: [[Qt.Key_Enter, N]], text: "Enter", stored: "Enter", recording: false,
              msg1: false, msg2: false },
            { tag: "Ctrl+Tab", keys: [[Qt.Key_Tab, C]], text: "Ctrl+Tab", stored: "X", recording: true,
              msg1: false, msg2: true }
        ]
    }

    function test_shortcutCapture(data) {
        makeWindow({ defaultAppShortcut: "X" }, 1)
        const page = external()
        const button = item("shortcutbutton", page)
        compare(button.text, "X")
        click(button)
        tryCompare(page, "shortcutChecked", true)
        verify(catcher().activeFocus)
        for (const [k, mods, raw] of data.keys) {
            if (raw)
                gyNative.keyPressOnly(win, k, mods)
            else
                key(k, mods)
        }
        compare(page.shortcutText, data.text)
        compare(GYCSettings.defaultAppShortcut, data.stored)
        compare(page.shortcutBackup, data.stored)
        compare(page.shortcutChecked, data.recording)
        compare(item("reservedmsg1", page).visible, data.msg1)
        compare(item("reservedmsg2", page).visible, data.msg2)
        // the recording keeps the window open and on its tab
        compare(win.visible, true)
        compare(tabbar().currentIndex, 1)
    }

    function test_shortcutPausedOnOtherTab() {
        makeWindow({ defaultAppShortcut: "X" })
        win.selectTab(1)
        click(item("shortcutbutton", external()))
        tryCompare(external(), "shortcutChecked", true)
        win.selectTab(0)
        key(Qt.Key_Tab, Qt.ControlModifier)
        compare(tabbar().currentIndex, 1)
        key(Qt.Key_F7)
        compare(GYCSettings.defaultAppShortcut, "F7")
        compare(external().shortcutChecked, false)
    }

    // --- General ----------------------------------------------------------

    function test_generalWritesNothingAtStart() {
        makeWindow({ language: "fr", defaultWindowWidth: 100, defaultWindowHeight: 123456 })
        compare(general().optionsLoaded, true)
        compare(writes, [])
        compare(item("langcombo", general()).currentIndex, -1)
        compare(item("defwin_w", general()).value, 200)
        compare(item("defwin_h", general()).value, 99999)
        compare(GYCSettings.defaultWindowWidth, 100)
        // a second showing writes nothing either
        GYCNotify.showSubWindow("settings")
        compare(writes, [])
        // changing the height leaves the width stored as it was
        click(item("defwin_h", general()).down.indicator)
        tryCompare(GYCSettings, "defaultWindowHeight", 99998)
        compare(GYCSettings.defaultWindowWidth, 100)
        compare(item("defwin_w", general()).value, 200)
    }

    function test_generalControls_data() {
        return [
            { tag: "keep top bar visible", control: "topbarvisible", setting: "topBarAutoHide", after: [true],
              also: {}, focus: true },
            { tag: "hide to tray", control: "hideToTray", setting: "hideToSystemTray", after: [false], also: {},
              focus: true },
            { tag: "launch hidden", control: "launchHidden", setting: "launchHiddenToSystemTray", after: [true],
              also: { notifyNextLaunchHiddenToSystemTray: true }, start: { notifyNextLaunchHiddenToSystemTray: false },
              focus: true },
            { tag: "hide when losing focus", control: "losingFocus", setting: "closeWhenLosingFocus", after: [true],
              also: {}, focus: true },
            { tag: "maximized", control: "maximized", setting: "defaultWindowMaximized", after: [true], also: {},
              focus: true },
            { tag: "only set size at launch", control: "radio_defsize", setting: "maximizeImageSizeAndAdjustWindow",
              after: [false], also: {}, focus: true },
            { tag: "width up", control: "defwin_w", indicator: "up", setting: "defaultWindowWidth", after: [501],
              also: {}, focus: false },
            { tag: "height down", control: "defwin_h", indicator: "down", setting: "defaultWindowHeight", after: [399],
              also: {}, focus: false }
        ]
    }

    function test_generalControls(data) {
        makeWindow(data.start)
        const control = item(data.control, general())
        // a spin box keeps the focus it has
        if (!data.focus)
            control.forceActiveFocus()
        click(data.indicator ? control[data.indicator].indicator : control)
        tryCompare(GYCSettings, data.setting, data.after[0])
        for (const name in data.also)
            compare(GYCSettings[name], data.also[name])
        compare(catcher().activeFocus, data.focus)
        compare(control.activeFocus, !data.focus)
        // one write of the setting and of what goes with it, no other
        const expected = [data.setting + "=" + data.after[0]]
        for (const name in data.also)
            expected.push(name + "=" + data.also[name])
        compare(writes, expected)
        if (data.focus) {
            // the window's keys work at once
            key(Qt.Key_Escape)
            tryCompare(win, "visible", false)
        }
    }

    function test_generalFollowsSettings() {
        makeWindow()
        const tray = item("hideToTray", general())
        click(tray)
        tryCompare(GYCSettings, "hideToSystemTray", false)
        compare(item("launchHidden", general()).enabled, false)
        // the main window turns it on again when it hides to the tray
        GYCSettings.hideToSystemTray = true
        compare(tray.checked, true)
        compare(item("launchHidden", general()).enabled, true)
        click(item("radio_defsize", general()))
        tryCompare(GYCSettings, "maximizeImageSizeAndAdjustWindow", false)
        click(item("radio_defminmax", general()))
        tryCompare(GYCSettings, "maximizeImageSizeAndAdjustWindow", true)
        compare(item("radio_defsize", general()).checked, false)
    }

    // --- External applications -------------------------------------------

    function test_externalLoadSettings_data() {
        return [
            { tag: "default", stored: "_default_", checked: false, index: 0, field: "_default_" },
            { tag: "known viewer", stored: "eog", checked: true, index: 2, field: "eog" },
            { tag: "custom name", stored: "feh", checked: true, index: 11, field: "feh" },
            { tag: "path", stored: "/opt/viewer/bin/view", checked: true, index: 11, field: "/opt/viewer/bin/view" },
            { tag: "empty", stored: "", checked: true, index: 11, field: "" }
        ]
    }

    function test_externalLoadSettings(data) {
        // shown once before, so that the second showing loads the value
        makeWindow()
        win.close()
        GYCSettings.defaultAppImages = data.stored
        writes = []
        GYCConstants.settingsTabNextTime = 1
        GYCNotify.showSubWindow("settings")
        const images = group("img")
        compare(images.checked, data.checked)
        compare(images.currentIndex, data.index)
        compare(images.customText, data.field)
        compare(item("customrow", images).visible, data.index === 11)
        const area = item("area", images)
        if (data.checked)
            tryVerify(() => area.height > item("combo", images).height)
        else
            tryCompare(area, "height", 0)
        // the other groups hold their defaults
        for (const prefix of ["doc", "vid", "arc", "com", "bok", "txt", "url"]) {
            compare(group(prefix).checked, false, prefix)
            compare(group(prefix).currentIndex, 0, prefix)
        }
        compare(writes, [])
        compare(GYCSettings.defaultAppImages, data.stored)
    }

    function test_externalValues() {
        makeWindow()
        const page = external()
        compare(page.imgoptions_val, ["_default_", "halvane", "eog", "eom", "geeqie", "gthumb", "gwenview", "lximage-qt",
                                      "nomacs", "ristretto", "showfoto", ""])
        compare(page.vidoptions_val, ["_default_", "halvane", "dragon", "parole", "smplayer", "totem", "vlc", ""])
        compare(page.arcoptions_val[4], "file-roller")
        compare(page.bokoptions_val[1], "ebook-viewer")
        compare(page.urloptions_val, ["_default_", "firefox", "chrome", "chromium", ""])
        // the defaults: images on Halvane, the rest on the desktop's choice
        compare(group("img").checked, true)
        compare(group("img").currentIndex, 1)
    }

    function test_externalCustomStoresOnEdit() {
        makeWindow({ defaultAppDocuments: "okular" }, 1)
        const docs = group("doc")
        compare(docs.currentIndex, 4)
        choose(item("combo", docs), 5)
        compare(GYCSettings.defaultAppDocuments, "okular")
        compare(docs.customText, "okular")
        verify(catcher().activeFocus)
        const field = item("field", docs)
        click(field)
        tryVerify(() => field.activeFocus)
        key(Qt.Key_End)
        key(Qt.Key_Backspace)
        key(Qt.Key_Backspace)
        compare(GYCSettings.defaultAppDocuments, "okul")
        // unchecking stores the desktop's choice, checking the entry again
        choose(item("combo", docs), 2)
        compare(GYCSettings.defaultAppDocuments, "atril")
        click(item("check", docs))
        tryCompare(GYCSettings, "defaultAppDocuments", "_default_")
        click(item("check", docs))
        tryCompare(GYCSettings, "defaultAppDocuments", "atril")
    }

    function test_externalCheckOnSystemDefault() {
        makeWindow({}, 1)
        const videos = group("vid")
        click(item("check", videos))
        tryCompare(videos, "checked", true)
        compare(GYCSettings.defaultAppVideos, "_default_")
        win.close()
        GYCNotify.showSubWindow("settings")
        compare(videos.checked, false)
        compare(GYCSettings.defaultAppVideos, "_default_")
    }

    function test_externalCloseAfter() {
        makeWindow({}, 1)
        click(item("closeafter", external()))
        tryCompare(GYCSettings, "closeAfterDefaultApp", false)
        verify(catcher().activeFocus)
        compare(writes, ["closeAfterDefaultApp=false"])
    }

    function test_reservedErrors() {
        makeWindow({}, 1)
        const page = external()
        page.setReservedError(3, true)
        compare(item("reservedmsg1", page).visible, false)
        compare(item("reservedmsg2", page).visible, false)
        page.setReservedError(1, true)
        page.setReservedError(2, true)
        compare(item("reservedmsg1", page).visible, true)
        compare(item("reservedmsg2", page).visible, true)
        page.loadSettings()
        compare(item("reservedmsg1", page).visible, true)
    }

    // programs in a search path of the test's own
    function makePrograms() {
        const root = gyTestDir + "/programs"
        for (const path of [root + "/bin/gytool", root + "/bin/gyother", root + "/elsewhere/gytool", root + "/target/realtool"])
            verify(gyNative.makeExecutable(path))
        verify(gyNative.makeSymlink(root + "/target/realtool", root + "/elsewhere/linkedtool"))
        gyNative.setEnvironment("PATH", root + "/bin:/usr/bin")
        return root
    }

    function test_executableFor_data() {
        return [
            { tag: "first in the search path", file: "/bin/gytool", result: "gytool" },
            { tag: "as a URL", file: "/bin/gyother", url: true, result: "gyother" },
            { tag: "same name outside the search path", file: "/elsewhere/gytool", result: "/elsewhere/gytool" },
            { tag: "link outside the search path", file: "/elsewhere/linkedtool", result: "/target/realtool" },
            { tag: "not in the search path", file: "/target/realtool", result: "/target/realtool" }
        ]
    }

    function test_executableFor(data) {
        makeWindow()
        const root = makePrograms()
        const dialog = item("selectExe", tools())
        const file = root + data.file
        const result = data.result.startsWith("/") ? root + data.result : data.result
        compare(dialog.executableFor(data.url ? "file://" + file : file), result)
        compare(dialog.executableFor(""), "")
    }

    function test_chosenProgramGoesToItsGroup() {
        makeWindow({ defaultAppText: "kate" })
        const dialog = item("selectExe", external())
        dialog.executableChosen("text", "/opt/editor")
        compare(GYCSettings.defaultAppText, "/opt/editor")
        compare(group("txt").customText, "/opt/editor")
        compare(writes, ["defaultAppText=/opt/editor"])
        compare(group("img").customText, "halvane")
    }

    function test_dialogStartFolder_data() {
        return [
            { tag: "path", field: "/opt/viewer/bin/view", folder: "file:///opt/viewer/bin" },
            { tag: "bare name", field: "eog", folder: "file:///usr/bin" },
            { tag: "empty", field: "", folder: "file:///usr/bin" }
        ]
    }

    function test_dialogStartFolder(data) {
        // text documents have no "eog": the name stays in the custom field
        makeWindow({ defaultAppText: data.field, executableYtDlp: data.field, processUrlWithYtdlp: true }, 1)
        compare(group("txt").customText, data.field)
        compare(item("selectExe", external()).startFolder(data.field), data.folder)
        compare(item("selectExe", tools()).startFolder(data.field), data.folder)
    }

    function test_dialogOpensInTheFolder() {
        const root = makePrograms()
        const program = root + "/elsewhere/gytool"
        makeWindow({ defaultAppText: program, executableYtDlp: program, processUrlWithYtdlp: true }, 1)
        const pages = [[external(), item("select", group("txt")), 1, "text"], [tools(), item("ytdlpbut", tools()), 2, "ytdlp"]]
        for (const [page, button, tab, category] of pages) {
            win.selectTab(tab)
            tryVerify(areasOpen, 30000, "the groups' areas come to rest")
            const dialog = item("selectExe", page)
            click(button)
            tryCompare(dialog, "visible", true, 30000)
            compare(dialog.category, category)
            compare(dialog.prevexe, program)
            compare(dialog.currentFolder.toString(), "file://" + root + "/elsewhere")
            compare(dialog.nameFilters, ["All Files (*)"])
            // cancelling changes nothing
            dialog.reject()
            tryCompare(dialog, "visible", false)
        }
        compare(GYCSettings.defaultAppText, program)
        compare(GYCSettings.executableYtDlp, program)
        compare(writes, [])
    }

    function test_keysBackAfterChooser_data() {
        const rows = []
        for (const [page, tab] of [["External applications", 1], ["Additional tools", 2]]) {
            rows.push({ tag: page + ", cancelled", tab: tab, accept: false })
            rows.push({ tag: page + ", accepted", tab: tab, accept: true })
        }
        return rows
    }

    // The chooser answered by real keys, Esc or Return (which takes the
    // first file of the folder); then Esc closes the settings window again.
    function test_keysBackAfterChooser(data) {
        const root = makePrograms()
        // the folder's first file is gytool
        const program = root + "/elsewhere/linkedtool"
        makeWindow({ defaultAppText: program, executableYtDlp: program, processUrlWithYtdlp: true }, data.tab)
        const page = data.tab === 1 ? external() : tools()
        const button = data.tab === 1 ? item("select", group("txt")) : item("ytdlpbut", page)
        const setting = data.tab === 1 ? "defaultAppText" : "executableYtDlp"
        const dialog = item("selectExe", page)
        click(button)
        tryCompare(dialog, "visible", true, 30000)
        verify(!catcher().activeFocus)
        if (data.accept) {
            // the folder is listed in the background: Return takes the
            // current file once it is there
            tryVerify(() => {
                const list = findChild(win.contentItem, "fileDialogListView")
                return list !== null && list.count === 2 && list.currentIndex === 0
            }, 30000)
        }
        key(data.accept ? Qt.Key_Return : Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(GYCSettings[setting], data.accept ? root + "/elsewhere/gytool" : program)
        compare(win.visible, true)
        tryVerify(() => catcher().activeFocus)

        key(Qt.Key_Escape)
        tryCompare(win, "visible", false)
        compare(GYCConstants.windowSettingsVisible, false)
    }

    // --- Additional tools -------------------------------------------------

    function test_tools() {
        makeWindow()
        const page = tools()
        win.selectTab(2)
        const row = item("ytdlprow", page)
        const field = item("ytdlpedit", page)
        compare(row.enabled, false)
        compare(field.text, "yt-dlp")
        compare(writes, [])
        click(item("processYtdlp", page))
        tryCompare(GYCSettings, "processUrlWithYtdlp", true)
        compare(row.enabled, true)
        verify(catcher().activeFocus)
        click(field)
        tryVerify(() => field.activeFocus)
        key(Qt.Key_A, Qt.ControlModifier)
        key(Qt.Key_Delete)
        compare(field.text, "")
        compare(GYCSettings.executableYtDlp, "")
        compare(writes, ["processUrlWithYtdlp=true", "executableYtDlp="])
    }
}
