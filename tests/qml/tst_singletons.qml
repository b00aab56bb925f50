import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    name: "ModuleSingletons"

    Component {
        id: reader
        Item { property int width2: GYCConstants.mainwindowWidth }
    }

    function test_resolve() {
        verify(GYCSettings !== undefined && GYCSettings !== null)
        verify(GYCConstants !== undefined && GYCConstants !== null)
        verify(GYCNotify !== undefined && GYCNotify !== null)
        verify(GYCCache !== undefined && GYCCache !== null)
        compare(GYCSettings.defaultWindowWidth, 500)
        compare(GYCSettings.defaultAppShortcut, "E")
        compare(GYCConstants.settingsTabNextTime, -1)
        compare(GYCCache.getEntry("/does/not/exist"), "")
    }

    function test_sharedConstants() {
        var a = createTemporaryObject(reader, this)
        var b = createTemporaryObject(reader, this)
        GYCConstants.mainwindowWidth = 777
        compare(a.width2, 777)
        compare(b.width2, 777)
        GYCConstants.mainwindowWidth = 0
    }

    function test_changeSignalsFromQml() {
        var count = 0
        var handler = function() { count++ }
        GYCConstants.menuIsOpenChanged.connect(handler)
        GYCConstants.menuIsOpen = false
        compare(count, 0)
        GYCConstants.menuIsOpen = true
        compare(count, 1)
        GYCConstants.menuIsOpen = false
        compare(count, 2)
        GYCConstants.menuIsOpenChanged.disconnect(handler)
    }

    SignalSpy {
        id: settingsSpy
        target: GYCSettings
        signalName: "textFontPointSizeChanged"
    }

    function test_settingsWrite() {
        var before = GYCSettings.textFontPointSize
        GYCSettings.textFontPointSize = before
        compare(settingsSpy.count, 0)
        GYCSettings.textFontPointSize = before + 1
        compare(settingsSpy.count, 1)
        GYCSettings.textFontPointSize = before
    }
}
