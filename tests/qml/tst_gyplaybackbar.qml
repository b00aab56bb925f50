import QtQuick
import QtTest
import QtMultimedia
import Glimmora 1.0

// The playback bar on its own, over a player that records what is asked of it.
TestCase {
    id: testcase
    name: "GYPlaybackBar"
    width: 600
    height: 400
    when: windowShown
    visible: true

    Item {
        id: area
        width: 600
        height: 400
    }

    // what the bar needs of a media player, and a log of the calls
    QtObject {
        id: fakePlayer
        property real position: 0
        property real duration: 0
        property int playbackState: MediaPlayer.PausedState
        property var calls: []
        function play() { calls.push("play"); playbackState = MediaPlayer.PlayingState }
        function pause() { calls.push("pause"); playbackState = MediaPlayer.PausedState }
    }

    Component {
        id: barComponent
        GYPlaybackBar {
            imageParent: area
            player: fakePlayer
        }
    }

    SignalSpy { id: resetFocusSpy; target: GYCNotify; signalName: "resetFocus" }

    function makeBar(floating) {
        fakePlayer.position = 0
        fakePlayer.duration = 0
        fakePlayer.playbackState = MediaPlayer.PausedState
        fakePlayer.calls = []
        const bar = createTemporaryObject(barComponent, testcase, { floating: floating })
        verify(bar !== null)
        waitForRendering(bar)
        return bar
    }

    function test_timeTexts_data() {
        return [
            { tag: "seconds", position: 12000, duration: 45000, elapsed: "12", total: "45" },
            { tag: "minutes", position: 65000, duration: 205000, elapsed: "1:05", total: "3:25" },
            { tag: "hours", position: 307000, duration: 3723000, elapsed: "0:05:07", total: "1:02:03" },
            { tag: "duration rounds up to a minute", position: 0, duration: 59500, elapsed: "0:00", total: "1:00" },
            { tag: "half a second goes up", position: 1500, duration: 59500, elapsed: "0:02", total: "1:00" },
            { tag: "less than half stays", position: 1499, duration: 45000, elapsed: "1", total: "45" },
            { tag: "unknown duration", position: 0, duration: 0, elapsed: "0", total: "0" },
            { tag: "live stream", position: 4000000, duration: 0, elapsed: "4000", total: "0" }
        ]
    }

    function test_timeTexts(data) {
        const bar = makeBar(true)
        fakePlayer.duration = data.duration
        fakePlayer.position = data.position
        compare(findChild(bar, "elapsed").text, data.elapsed)
        compare(findChild(bar, "duration").text, data.total)
        const slider = findChild(bar, "seekslider")
        compare(slider.to, Math.floor(data.duration / 1000 + 0.5))
        compare(slider.value, data.duration === 0 ? 0 : Math.floor(data.position / 1000 + 0.5))
    }

    function test_shapes() {
        let bar = makeBar(true)
        const row = findChild(bar, "playbackrow")
        compare(bar.parent, area)
        compare(bar.height, 30)
        compare(bar.radius, 5)
        compare(bar.z, 1)
        compare(bar.width, row.width + 10)
        compare(row.x, 5)
        compare(findChild(bar, "seekslider").width, 100)
        compare(bar.x, (area.width - bar.width) / 2)
        tryCompare(bar, "opacity", 0.4)
        mouseMove(bar, bar.width / 2, 5)
        tryCompare(bar, "opacity", 1)
        mouseMove(area, 5, 5)
        tryCompare(bar, "opacity", 0.4)

        // the video bar without audio has no volume icon and is narrower
        const wide = bar.width
        bar.showVolume = false
        tryVerify(() => bar.width < wide)

        bar = makeBar(false)
        compare(bar.width, area.width)
        compare(bar.height, 50)
        compare(bar.y, area.height - 50)
        compare(bar.radius, 0)
        compare(bar.opacity, 1)
        const strip = findChild(bar, "playbackrow")
        compare(strip.width, area.width - 10)
        // the slider takes what the other items leave
        const slider = findChild(bar, "seekslider")
        verify(slider.width > 400, "slider width " + slider.width + " row " + strip.width)
        compare(bar.color, Qt.rgba(0, 0, 0, 0x88 / 255))
    }

    function test_iconsAndClicks() {
        const bar = makeBar(false)
        const playpause = findChild(bar, "playpause")
        compare(String(playpause.source), "image://svg/:/play.svg")
        compare(playpause.width, 20)
        mouseClick(playpause)
        compare(fakePlayer.calls, ["play"])
        compare(String(playpause.source), "image://svg/:/pause.svg")
        mouseClick(playpause)
        compare(fakePlayer.calls, ["play", "pause"])

        // texts and background take the click and do nothing
        mouseClick(findChild(bar, "elapsed"))
        mouseClick(findChild(bar, "duration"))
        compare(fakePlayer.calls, ["play", "pause"])

        const volume = findChild(bar, "volumeicon")
        const icons = ["medium", "low", "mute", "high"]
        for (let i = 0; i < 4; ++i) {
            mouseClick(volume)
            compare(bar.volumeIndex, (i + 1) % 4)
            compare(String(volume.source), "image://svg/:/volume_" + icons[i] + ".svg")
        }
    }

    function test_keys_data() {
        return [
            { tag: "space", key: Qt.Key_Space, mods: Qt.NoModifier, calls: ["play"], position: 20000 },
            { tag: "left", key: Qt.Key_Left, mods: Qt.NoModifier, calls: [], position: 15000 },
            { tag: "right", key: Qt.Key_Right, mods: Qt.NoModifier, calls: [], position: 25000 },
            { tag: "home", key: Qt.Key_Home, mods: Qt.NoModifier, calls: [], position: 0 },
            { tag: "end", key: Qt.Key_End, mods: Qt.NoModifier, calls: [], position: 60000 },
            { tag: "shift space", key: Qt.Key_Space, mods: Qt.ShiftModifier, calls: [], position: 20000 },
            { tag: "control left", key: Qt.Key_Left, mods: Qt.ControlModifier, calls: [], position: 20000 },
            { tag: "keypad right", key: Qt.Key_Right, mods: Qt.KeypadModifier, calls: [], position: 20000 },
            { tag: "other key", key: Qt.Key_A, mods: Qt.NoModifier, calls: [], position: 20000 }
        ]
    }

    function test_keys(data) {
        const bar = makeBar(true)
        fakePlayer.duration = 60000
        fakePlayer.position = 20000
        GYCNotify.mainwindowKeyPress(data.mods, data.key)
        compare(fakePlayer.calls, data.calls)
        compare(fakePlayer.position, data.position)
        compare(bar.volumeIndex, 0)
    }

    function test_muteKey() {
        const bar = makeBar(true)
        bar.volumeIndex = 1
        GYCNotify.mainwindowKeyPress(Qt.ControlModifier, Qt.Key_M)
        compare(bar.volumeIndex, 3)
        // back to full volume, not to the step before
        GYCNotify.mainwindowKeyPress(Qt.ControlModifier, Qt.Key_M)
        compare(bar.volumeIndex, 0)
        GYCNotify.mainwindowKeyPress(Qt.ControlModifier | Qt.ShiftModifier, Qt.Key_M)
        GYCNotify.mainwindowKeyPress(Qt.NoModifier, Qt.Key_M)
        compare(bar.volumeIndex, 0)
        // a click at mute also gives full volume
        bar.volumeIndex = 3
        mouseClick(findChild(bar, "volumeicon"))
        compare(bar.volumeIndex, 0)
    }

    function test_slider() {
        const bar = makeBar(false)
        const seekSpy = createTemporaryObject(signalSpyComponent, testcase, { target: bar, signalName: "seekRequested" })
        fakePlayer.duration = 100000
        fakePlayer.position = 0
        resetFocusSpy.clear()
        // plain playback moves the slider and gives the keys back each time
        fakePlayer.position = 10000
        verify(resetFocusSpy.count >= 1)
        compare(seekSpy.count, 0)

        const slider = findChild(bar, "seekslider")
        mouseClick(slider, slider.width * 3 / 4, slider.height / 2)
        verify(seekSpy.count >= 1)
        const target = seekSpy.signalArguments[seekSpy.count - 1][0]
        verify(target > 60 && target < 90, "seek target " + target)
        // bound to the player again
        fakePlayer.position = 42000
        compare(slider.value, 42)
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
