import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Glimmora 1.0
import "GYMediaRules.js" as Media

// The playback bar of the players: play/pause, elapsed time, seek slider,
// duration and volume. It comes in two shapes: a floating bar on the image
// area, fading while the mouse is elsewhere, or (floating false) a strip
// along the bottom edge of imageParent, full width and always opaque.
// It also keeps the volume step and answers the player keys.
GYFloatingBar {
    id: bar

    // the media player whose state the bar shows (position, duration,
    // playbackState, play(), pause())
    property QtObject player: null
    property bool floating: true
    // the volume step (0 is full volume) and whether its icon is shown
    property int volumeIndex: 0
    property bool showVolume: true

    // the slider was moved to a position, in seconds
    signal seekRequested(real seconds)

    function toggle() {
        if (!player)
            return
        if (player.playbackState === MediaPlayer.PlayingState)
            player.pause()
        else
            player.play()
    }

    // Seeks are handed on unbounded: the player deals with positions
    // before the start or past the end.
    function handleKey(modifiers, key) {
        if (!player)
            return
        switch (Media.keyAction(modifiers, key)) {
        case "toggle": toggle(); break
        case "back": player.position = player.position - 5000; break
        case "forward": player.position = player.position + 5000; break
        case "mute": volumeIndex = Media.toggledMute(volumeIndex); break
        case "start": player.position = 0; break
        case "end": player.position = player.duration; break
        }
    }

    // a bar taken off the area with its player no longer answers keys
    Connections {
        target: GYCNotify
        enabled: bar.enabled
        function onMainwindowKeyPress(modifiers, keycode) { bar.handleKey(modifiers, keycode) }
    }

    readonly property int positionSeconds: player ? Media.wholeSeconds(player.position) : 0
    readonly property int durationSeconds: player ? Media.wholeSeconds(player.duration) : 0
    readonly property bool playing: player !== null && player.playbackState === MediaPlayer.PlayingState

    z: 1
    width: floating ? row.implicitWidth + 10 : (imageParent ? imageParent.width : 0)
    height: floating ? 30 : 50
    x: floating ? (imageParent ? (imageParent.width - width) / 2 : 0) : 0
    y: floating ? (imageParent ? Math.max(Math.min(0.9 * imageParent.height, imageParent.height - height - 10),
                                          imageParent.height - 100) : 0)
                : (imageParent ? imageParent.height - height : 0)
    radius: floating ? 5 : 0
    restingOpacity: floating ? 0.4 : 1

    RowLayout {
        id: row
        objectName: "playbackrow"
        x: 5
        width: bar.floating ? implicitWidth : bar.width - 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5

        Image {
            id: playpause
            objectName: "playpause"
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Layout.alignment: Qt.AlignVCenter
            sourceSize: Qt.size(20, 20)
            source: bar.playing ? "image://svg/:/pause.svg" : "image://svg/:/play.svg"
            MouseArea {
                objectName: "playpausemouse"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.toggle()
            }
        }

        Text {
            id: elapsed
            objectName: "elapsed"
            Layout.alignment: Qt.AlignVCenter
            color: "white"
            text: GYCScriptsOther.convertSecondsToHumandFriendly(bar.positionSeconds, bar.durationSeconds)
        }

        Slider {
            id: slider
            objectName: "seekslider"
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: !bar.floating
            Layout.preferredWidth: bar.floating ? 100 : -1
            from: 0
            to: bar.durationSeconds
            value: bar.positionSeconds
            onMoved: {
                if (pressed) {
                    bar.seekRequested(value)
                    value = Qt.binding(() => bar.positionSeconds)
                }
            }
            onValueChanged: GYCNotify.resetFocus()
        }

        Text {
            id: total
            objectName: "duration"
            Layout.alignment: Qt.AlignVCenter
            color: "white"
            text: GYCScriptsOther.convertSecondsToHumandFriendly(bar.durationSeconds)
        }

        Image {
            id: volume
            objectName: "volumeicon"
            visible: bar.showVolume
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Layout.alignment: Qt.AlignVCenter
            sourceSize: Qt.size(20, 20)
            source: "image://svg/:/volume_" + Media.volumeIcon[bar.volumeIndex] + ".svg"
            MouseArea {
                objectName: "volumemouse"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.volumeIndex = Media.nextVolume(bar.volumeIndex)
            }
        }
    }
}
