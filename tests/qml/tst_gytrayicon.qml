import QtQuick
import QtTest
import Qt.labs.platform as Platform
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYTrayIcon"

    Component {
        id: trayComponent
        GYTrayIcon {}
    }

    SignalSpy { id: toggleSpy; target: GYCNotify; signalName: "mainwindowToggleVisibility" }

    function init() {
        toggleSpy.clear()
        GYCConstants.trayiconShowNotificationWhenReady = ["", ""]
        GYCConstants.windowMainVisible = false
    }

    function cleanupTestCase() {
        GYCConstants.trayiconShowNotificationWhenReady = ["", ""]
    }

    function makeTray() {
        const tray = createTemporaryObject(trayComponent, testcase)
        verify(tray !== null)
        return tray
    }

    function test_icon() {
        const tray = makeTray()
        verify(tray.visible)
        compare(String(tray.icon.source), "image://svg/:/logo.svg")
    }

    function test_menuFollowsMainWindow() {
        const tray = makeTray()
        const items = tray.menu.items
        compare(items.length, 2)
        compare(items[0].text, "Show window")
        GYCConstants.windowMainVisible = true
        compare(items[0].text, "Hide window")
        GYCConstants.windowMainVisible = false
        compare(items[0].text, "Show window")
        compare(items[1].text, "Quit Glimmora")

        items[0].triggered()
        compare(toggleSpy.count, 1)
    }

    // What the platform reports, in order, and how often the window toggles.
    function test_activationReasons_data() {
        return [
            { tag: "click", reasons: [Platform.SystemTrayIcon.Trigger], toggles: 1 },
            { tag: "middle click", reasons: [Platform.SystemTrayIcon.MiddleClick], toggles: 1 },
            // the menu opens by itself and offers what the user sees
            { tag: "menu request", reasons: [Platform.SystemTrayIcon.Context], toggles: 0 },
            // the platform reports the first click of a double click as well
            { tag: "double click", reasons: [Platform.SystemTrayIcon.Trigger, Platform.SystemTrayIcon.DoubleClick], toggles: 1 },
            { tag: "double click alone", reasons: [Platform.SystemTrayIcon.DoubleClick], toggles: 0 },
            { tag: "unknown", reasons: [Platform.SystemTrayIcon.Unknown], toggles: 0 },
            { tag: "two clicks", reasons: [Platform.SystemTrayIcon.Trigger, Platform.SystemTrayIcon.Trigger], toggles: 2 },
        ]
    }

    function test_activationReasons(data) {
        const tray = makeTray()
        for (const reason of data.reasons)
            tray.activated(reason)
        compare(toggleSpy.count, data.toggles)
    }

    function test_notices() {
        const tray = makeTray()
        compare(tray.lastNotice, [])
        GYCNotify.trayiconShowNotification("Content not supported", "Some text")
        compare(tray.lastNotice, ["Content not supported", "Some text", 5000])
    }

    function test_pendingNotice_data() {
        return [
            { tag: "pending", pending: ["Glimmora launched", "Hidden."], expected: ["Glimmora launched", "Hidden.", 5000] },
            { tag: "nothing pending", pending: ["", ""], expected: [] },
            { tag: "empty title", pending: ["", "text"], expected: [] },
        ]
    }

    function test_pendingNotice(data) {
        GYCConstants.trayiconShowNotificationWhenReady = data.pending
        const tray = makeTray()
        compare(tray.lastNotice, data.expected)
    }
}
