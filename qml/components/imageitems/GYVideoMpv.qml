import QtQuick

// The place of a player built on libmpv, which this build does not hold:
// it has the video player's interface and shows, plays and emits nothing.
Item {
    id: videompv
    objectName: "GYVideoMpv"

    property Item imageParent: null
    property string overrideSource: ""

    signal iHaveAudioAndVideo()
    signal iHaveAudio()
    signal iHaveVideo()
}
