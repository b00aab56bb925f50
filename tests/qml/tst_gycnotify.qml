import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYCNotify"

    property var received: []

    Connections {
        target: GYCNotify
        function onLoadNewFile(path) { testcase.received.push(["loadNewFile", path]) }
        function onMainwindowKeyPress(modifiers, keycode) { testcase.received.push(["mainwindowKeyPress", modifiers, keycode]) }
        function onUpdateWindowSize(w, h) { testcase.received.push(["updateWindowSize", w, h]) }
        function onTrayiconShowNotification(title, txt) { testcase.received.push(["trayiconShowNotification", title, txt]) }
        function onShowSubWindow(wdw) { testcase.received.push(["showSubWindow", wdw]) }
        function onAddRotation(rot) { testcase.received.push(["addRotation", rot]) }
        function onSetImageAsync(async) { testcase.received.push(["setImageAsync", async]) }
        function onRequestNewFile() { testcase.received.push(["requestNewFile"]) }
        function onResetFocus() { testcase.received.push(["resetFocus"]) }
    }

    // a second listener sees the same emission
    Connections {
        target: GYCNotify
        function onMainwindowKeyPress(modifiers, keycode) { testcase.received.push(["second", keycode]) }
    }

    function init() { received = [] }

    function test_namedArguments_data() {
        return [
            { tag: "loadNewFile", emit: function() { GYCNotify.loadNewFile("/a/b c.png") }, expected: [["loadNewFile", "/a/b c.png"]] },
            { tag: "loadNewFile empty", emit: function() { GYCNotify.loadNewFile("") }, expected: [["loadNewFile", ""]] },
            { tag: "mainwindowKeyPress", emit: function() { GYCNotify.mainwindowKeyPress(Qt.ControlModifier, Qt.Key_O) },
              expected: [["mainwindowKeyPress", Qt.ControlModifier, Qt.Key_O], ["second", Qt.Key_O]].sort() },
            { tag: "updateWindowSize", emit: function() { GYCNotify.updateWindowSize(310, 210) }, expected: [["updateWindowSize", 310, 210]] },
            { tag: "trayiconShowNotification", emit: function() { GYCNotify.trayiconShowNotification("Title", "Text") },
              expected: [["trayiconShowNotification", "Title", "Text"]] },
            { tag: "showSubWindow", emit: function() { GYCNotify.showSubWindow("about") }, expected: [["showSubWindow", "about"]] },
            { tag: "addRotation", emit: function() { GYCNotify.addRotation(-90) }, expected: [["addRotation", -90]] },
            { tag: "setImageAsync", emit: function() { GYCNotify.setImageAsync(false) }, expected: [["setImageAsync", false]] },
            { tag: "requestNewFile", emit: function() { GYCNotify.requestNewFile() }, expected: [["requestNewFile"]] },
            { tag: "resetFocus", emit: function() { GYCNotify.resetFocus() }, expected: [["resetFocus"]] },
        ]
    }

    function test_namedArguments(data) {
        data.emit()
        // two listeners of one signal may be called in either order
        compare(JSON.stringify(received.sort()), JSON.stringify(data.expected))
    }

    function test_noOtherMembers() {
        // the hub is signals only: no stored state to read
        compare(GYCNotify.path, undefined)
        verify(typeof GYCNotify.loadNewFile === "function")
    }
}
