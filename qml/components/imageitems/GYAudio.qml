import QtQuick

// Placeholder viewer until the real one lands: it takes its place in the
// image area and leaves the load status where the area put it.
Item {
    id: viewer
    objectName: "GYAudio"

    property Item imageParent: null
}
