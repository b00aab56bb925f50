import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYCScriptsOther"

    property var received: []

    Connections {
        target: GYCScriptsOther
        function onCommandLineArgumentReceived(msg) { testcase.received.push(msg) }
    }

    function init() { received = [] }

    function test_keycodeToString() {
        compare(GYCScriptsOther.keycodeToString(Qt.ControlModifier | Qt.ShiftModifier, Qt.Key_Q), "Ctrl+Shift+Q")
        compare(GYCScriptsOther.keycodeToString(Qt.ControlModifier, Qt.Key_O), "Ctrl+O")
        compare(GYCScriptsOther.keycodeToString(Qt.NoModifier, Qt.Key_Escape), "Esc")
        compare(GYCScriptsOther.keycodeToString(Qt.AltModifier, Qt.Key_Alt), "Alt+")
    }

    function test_convertSecondsToHumandFriendly() {
        compare(GYCScriptsOther.convertSecondsToHumandFriendly(75), "1:15")
        compare(GYCScriptsOther.convertSecondsToHumandFriendly(75, 30), "75")
        compare(GYCScriptsOther.convertSecondsToHumandFriendly(5, 4000), "0:00:05")
    }

    function test_fitSizeInsideSize() {
        compare(GYCScriptsOther.fitSizeInsideSize(1000, 500, 800, 600), Qt.size(800, 400))
    }

    function test_getDomainOfUrl() {
        compare(GYCScriptsOther.getDomainOfUrl("https://example.com/a?b=1"), "https://example.com")
    }

    function test_getStartupMessage() {
        compare(typeof GYCScriptsOther.getStartupMessage(), "string")
    }

    function test_clipboard() {
        GYCScriptsOther.copyTextToClipboard("from QML")
        compare(GYCScriptsOther.getClipboardContents(), "from QML")
    }

    function test_commandLineArgumentReceived() {
        gyNative.emitCommandLineArgumentReceived("/tmp/a%20b.png")
        compare(received, ["/tmp/a%20b.png"])
    }

    function test_prettifyJSON() {
        compare(GYCTextProcessing.prettifyJSON("{\"a\": [1, 2]}"), "{\n    \"a\": [\n        1,\n        2\n    ]\n}\n")
    }
}
