import QtQuick
import QtTest

// A skip without the marker of what no package can give: the skip check of
// the ctest entries must see it (tst_skip_check_sees_plain_skip).
TestCase {
    name: "PlainSkip"

    function test_skipped() {
        skip("a tool is missing")
    }
}
