import QtQuick
import QtTest

// The "full" provider in a real engine, through an asynchronous Image as
// the viewers use it.
TestCase {
    name: "ImageProvider"
    when: windowShown

    Image {
        id: image
        asynchronous: true
        cache: false
        sourceSize: Qt.size(64, 64)
    }

    function test_asynchronousImageBecomesReady() {
        image.source = "image://full/" + encodeURIComponent(gyTestImage)
        tryCompare(image, "status", Image.Ready, 10000)
        compare(image.implicitWidth, 64)
        compare(image.implicitHeight, 32)
    }

    function test_missingFileIsAnError() {
        image.source = "image://full/" + encodeURIComponent(gyTestImage + ".missing")
        tryCompare(image, "status", Image.Error, 10000)
    }
}
