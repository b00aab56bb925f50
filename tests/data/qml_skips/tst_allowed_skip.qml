import QtQuick
import QtTest

// A skip with the marker of what no package can give, as
// GYTest::unavailableReason writes it: the skip check of the ctest entries
// lets it pass (tst_skip_check_allows_marked_skip).
TestCase {
    name: "AllowedSkip"

    function test_skipped() {
        skip("unavailable here | needs what no package gives")
    }
}
