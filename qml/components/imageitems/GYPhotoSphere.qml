import QtQuick

// Stand-in until this kind has a viewer of its own.
GYViewerStandIn {
    objectName: "GYPhotoSphere"
}
