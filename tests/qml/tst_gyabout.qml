import QtQuick
import QtTest
import Glimmora 1.0

// The About window: its rows and links, the configuration panel with its
// fades, its copy and the keys that hide it before they close the window.
TestCase {
    id: testcase
    name: "GYAbout"
    when: windowShown

    Component {
        id: windowComponent
        GYAbout {}
    }

    SignalSpy { id: resetFocusSpy; target: GYCNotify; signalName: "resetFocus" }

    property var win: null

    function init() {
        GYCConstants.windowAboutVisible = false
        win = createTemporaryObject(windowComponent, testcase)
        verify(win !== null)
        tryCompare(win, "visible", true)
        compare(GYCConstants.windowAboutVisible, true)
        waitForRendering(win.contentItem)
        resetFocusSpy.clear()
        gyNative.recordOpenedUrls()
    }

    function cleanup() {
        if (win && win.visible)
            win.close()
    }

    function child(name) {
        const item = findChild(win.contentItem, name)
        verify(item !== null, name)
        return item
    }

    function clickOn(item) {
        const pos = item.mapToItem(win.contentItem, item.width / 2, item.height / 2)
        gyNative.mouseClick(win, pos.x, pos.y)
    }

    function showPanel() {
        clickOn(child("logo"))
        tryCompare(win, "panelOpacity", 1)
    }

    function test_window() {
        compare(win.title, "About")
        compare(win.width, 500)
        compare(win.height, 500)
        compare(win.modality, Qt.ApplicationModal)
        verify(child("catchKeyPress").activeFocus)
        // the logo at the default size, then half the area in a narrow window
        const logo = child("logo")
        compare(logo.width, 200)
        compare(logo.height, 200)
        compare(logo.sourceSize, Qt.size(200, 200))
        compare(logo.x + logo.width / 2, child("contcol").width / 2)
        win.width = 300
        tryCompare(logo, "width", 145)
        compare(logo.height, 145)
        compare(logo.sourceSize, Qt.size(145, 145))
        win.width = 500
        // the strip is opaque and above the content
        const strip = child("stripbackground")
        verify(strip.visible)
        compare(strip.y, 455)
        compare(strip.height, 45)
        verify(strip.z > child("flickable").z)
    }

    function test_rows_data() {
        return [
            { tag: "version", label: "Version:", value: "Glimmora v" + GYCScriptsConfig.getVersion(), url: "" },
            { tag: "license", label: "License:", url: "https:" },
            { tag: "website", label: "Website:", url: "https:" },
            { tag: "developer", label: "Developer:", url: "https:" },
            { tag: "contact", label: "Contact:", url: "mailto:" }
        ]
    }

    function test_rows(data) {
        const label = child(data.tag + "label")
        const value = child(data.tag + "value")
        compare(label.text, data.label)
        verify(label.font.bold)
        verify(!value.font.bold)
        verify(!value.font.underline)
        compare(value.color, label.color)
        if (data.value !== undefined)
            compare(value.text, data.value)
        verify(value.text !== "")
        compare(value.y, label.y)
        clickOn(value)
        wait(50)
        const opened = gyNative.openedUrls()
        if (data.url === "") {
            compare(opened.length, 0)
        } else {
            compare(opened.length, 1)
            verify(opened[0].startsWith(data.url), opened[0])
            // the contact's mail goes to the address shown
            if (data.url === "mailto:")
                compare(opened[0], "mailto:" + value.text)
        }
    }

    function test_versionHasNoBlank() {
        compare(child("versionvalue").text, "Glimmora v5.0")
    }

    function test_configFetchedOnFirstFadeInAndKept() {
        const text = child("configtxt")
        const panel = child("configcontainer")
        compare(win.configLoaded, false)
        compare(text.text, "")
        verify(!panel.visible)

        // the panel's opacity at the moment the text arrives
        let opacityAtFetch = -1
        const note = () => { opacityAtFetch = win.panelOpacity }
        win.configLoadedChanged.connect(note)
        clickOn(child("logo"))
        tryVerify(() => win.configLoaded)
        win.configLoadedChanged.disconnect(note)
        // fetched at the very start of the fade-in
        verify(opacityAtFetch > 0 && opacityAtFetch < 1, opacityAtFetch)
        verify(panel.visible)
        compare(text.text, GYCScriptsConfig.getConfigInfo())
        verify(text.text.indexOf("<b>") >= 0)
        compare(text.textFormat, Text.RichText)
        tryCompare(win, "panelOpacity", 1)
        compare(child("flickable").visible, false)

        // what the panel shows now stays for the window's life: marked,
        // the mark survives hiding, closing and showing again
        text.text = "kept"
        gyNative.keyClick(win, Qt.Key_Escape, Qt.NoModifier)
        tryCompare(win, "panelOpacity", 0)
        win.close()
        GYCNotify.showSubWindow("about")
        tryCompare(win, "visible", true)
        showPanel()
        compare(text.text, "kept")
    }

    function test_copyPutsThePlainForm() {
        showPanel()
        gyNative.setClipboardText("before")
        clickOn(child("copybutton"))
        tryVerify(() => gyNative.clipboardText() !== "before")
        const copied = gyNative.clipboardText()
        compare(copied, GYCScriptsConfig.getConfigInfo(false))
        compare(copied.indexOf("<b>"), -1)
        compare(copied.indexOf("<br>"), -1)
        verify(copied.split("\n").length > 3)
        // the panel stays, the keys are back on the catcher
        compare(win.panelOpacity, 1)
        verify(child("catchKeyPress").activeFocus)
        gyNative.keyClick(win, Qt.Key_Escape, Qt.NoModifier)
        tryCompare(win, "panelOpacity", 0)
        compare(win.visible, true)
    }

    function test_keysHidePanelThenClose_data() {
        return [
            { tag: "escape", key: Qt.Key_Escape, mods: Qt.NoModifier },
            { tag: "return", key: Qt.Key_Return, mods: Qt.NoModifier },
            { tag: "keypad enter", key: Qt.Key_Enter, mods: Qt.KeypadModifier },
            { tag: "shift escape", key: Qt.Key_Escape, mods: Qt.ShiftModifier }
        ]
    }

    function test_keysHidePanelThenClose(data) {
        showPanel()
        gyNative.keyClick(win, data.key, data.mods)
        tryVerify(() => win.panelOpacity < 1)
        // again while it fades out: nothing more
        if (win.panelOpacity > 0)
            gyNative.keyClick(win, data.key, data.mods)
        compare(win.visible, true)
        tryCompare(win, "panelOpacity", 0)
        compare(win.visible, true)
        compare(resetFocusSpy.count, 0)
        // with the panel gone the same key closes the window
        gyNative.keyClick(win, data.key, data.mods)
        tryCompare(win, "visible", false)
        compare(GYCConstants.windowAboutVisible, false)
        compare(resetFocusSpy.count, 1)
        // other keys do nothing
        GYCNotify.showSubWindow("about")
        tryCompare(win, "visible", true)
        gyNative.keyClick(win, Qt.Key_A, Qt.NoModifier)
        gyNative.keyClick(win, Qt.Key_Q, Qt.ControlModifier)
        wait(50)
        compare(win.visible, true)
    }

    function test_closeButtonHidesPanelFirst() {
        showPanel()
        const button = child("stripbutton")
        compare(button.text, "Close")
        clickOn(button)
        tryCompare(win, "panelOpacity", 0)
        compare(win.visible, true)
        verify(child("catchKeyPress").activeFocus)
        clickOn(button)
        tryCompare(win, "visible", false)
        compare(resetFocusSpy.count, 1)
    }

    function test_panelTakesTheClicks() {
        showPanel()
        const text = child("configtxt")
        text.text = "unchanged"
        // where the logo and a link lie beneath the panel
        clickOn(child("logo"))
        clickOn(child("websitevalue"))
        wait(50)
        compare(gyNative.openedUrls().length, 0)
        compare(text.text, "unchanged")
        compare(win.panelOpacity, 1)
    }

    function test_windowManagerCloseWithPanelShown() {
        showPanel()
        win.close()
        tryCompare(win, "visible", false)
        compare(resetFocusSpy.count, 1)
        compare(GYCConstants.windowAboutVisible, false)
        tryCompare(win, "panelOpacity", 0)
        GYCNotify.showSubWindow("about")
        tryCompare(win, "visible", true)
        verify(child("flickable").visible)
        verify(!child("configcontainer").visible)
    }

    function test_paragraph() {
        const paragraph = child("paragraph")
        verify(paragraph.text.startsWith("Glimmora is a lightweight application"))
        verify(paragraph.text.indexOf("check out Halvane: https://") > 0)
        compare(paragraph.width, child("contcol").width)
        compare(paragraph.wrapMode, Text.WrapAtWordBoundaryOrAnywhere)
    }
}
