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

    function test_everyActivationToggles_data() {
        return [
            { tag: "click", reason: Platform.SystemTrayIcon.Trigger },
            { tag: "double click", reason: Platform.SystemTrayIcon.DoubleClick },
            { tag: "middle click", reason: Platform.SystemTrayIcon.MiddleClick },
            { tag: "menu request", reason: Platform.SystemTrayIcon.Context },
        ]
    }

    function test_everyActivationToggles(data) {
        const tray = makeTray()
        tray.activated(data.reason)
        compare(toggleSpy.count, 1)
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
