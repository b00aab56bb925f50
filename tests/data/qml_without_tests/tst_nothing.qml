import QtQuick
import QtTest

// A test file whose functions lack the test_ prefix, so that Qt Quick Test
// runs none of them: its entry must fail (tst_qml_without_test_functions).
TestCase {
    name: "Nothing"

    function checkThatNeverRuns() {
        verify(false, "a function without the test_ prefix ran")
    }
}
