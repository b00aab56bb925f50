import QtQuick
import Glimmora 1.0

// Saves the online video being played to a file the user picks. While the
// transfer runs a green bar grows over the button, a left click cancels
// (a red X shows the way), and a white checkmark marks a transfer that
// ended well. No data for five seconds cancels the transfer with a notice.
// The transfer goes on when the button hides, and so do its handlers.
GYIconButton {
    id: downbut
    objectName: "downbut"

    tooltip: qsTr("Download video")
    source: "image://svg/:/download.svg"
    visible: GYCConstants.currentType === "url" && GYCConstants.currentStreamVideoDirectURL !== ""

    // Left clicks during a transfer go to the cancel area; this is a left
    // click without one, or "Trigger action" of the menu at any time. The
    // service carries one transfer at a time, so during one the menu's
    // action cancels it like a left click.
    onClicked: {
        if (GYCConstants.downloadInProgress)
            GYCScriptsOther.cancelDownloadOfFile()
        else
            GYCScriptsOther.startDownloadOfFile(GYCConstants.currentStreamVideoDirectURL,
                                                GYCScriptsOther.getDownloadFileName(GYCConstants.mainwindowOverrideTitle))
    }

    // The width of the bar for a progress report: the button less its right
    // border line at full progress. With no length known (or a length of 0)
    // the bar fills that width while data arrives; a report beyond the
    // length is full, never more.
    function progressWidth(received, total) {
        const full = downbut.width - 1
        if (!(total > 0))
            return full
        return full * Math.min(1, Math.max(0, received / total))
    }

    Rectangle {
        id: downloadProgress
        objectName: "downloadProgress"

        property bool downloadCancelled: false
        property bool showCheckmark: false

        x: 0
        width: 0
        height: parent.height
        color: "#8800ff00"
        opacity: 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Image {
            id: checkmark
            objectName: "checkmark"
            anchors.fill: parent
            anchors.margins: 5
            source: "image://svg/:/checkmark.svg"
            // a bar narrower than its margins asks for a tiny picture, not
            // for one of the icon's own size
            sourceSize: Qt.size(Math.max(2, Math.round(width)), Math.max(2, Math.round(height)))
            opacity: downloadProgress.showCheckmark && !downloadProgress.downloadCancelled ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
    }

    Image {
        id: redx
        objectName: "redx"
        anchors.fill: parent
        anchors.margins: 8
        source: "image://svg/:/redx.svg"
        sourceSize: Qt.size(width, height)
        // a switched-off area still says it contains the pointer
        visible: cancelmouse.enabled && cancelmouse.containsMouse
    }

    MouseArea {
        id: cancelmouse
        objectName: "cancelmouse"
        anchors.fill: parent
        enabled: GYCConstants.downloadInProgress
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: GYCScriptsOther.cancelDownloadOfFile()
    }

    Timer {
        id: resetStatus
        objectName: "resetStatus"
        interval: 2000
        repeat: false
        onTriggered: downloadProgress.opacity = 0
    }

    // The watchdog: restarted by the start and by every progress report.
    Timer {
        id: timeoutChecker
        objectName: "timeoutChecker"
        interval: 5000
        repeat: false
        onTriggered: {
            GYCScriptsOther.cancelDownloadOfFile()
            GYCNotify.trayiconShowNotification("Timeout", "No content received for a little while. Cancelling download.")
            downloadProgress.downloadCancelled = true
            resetStatus.restart()
        }
    }

    Connections {
        target: GYCScriptsOther

        function onDownloadStarted() {
            GYCConstants.downloadInProgress = true
            downloadProgress.width = 0
            downloadProgress.showCheckmark = false
            downloadProgress.downloadCancelled = false
            resetStatus.stop()
            downloadProgress.opacity = 1
            timeoutChecker.restart()
        }

        function onDownloadProgress(bytesReceived, bytesTotal) {
            downloadProgress.width = downbut.progressWidth(bytesReceived, bytesTotal)
            timeoutChecker.restart()
        }

        // Every transfer ends here once, also a failed or cancelled one; the
        // checkmark shows only when no cancel came first.
        function onDownloadFinished() {
            timeoutChecker.stop()
            GYCConstants.downloadInProgress = false
            downloadProgress.showCheckmark = true
            resetStatus.restart()
        }

        function onDownloadCancelled() {
            timeoutChecker.stop()
            downloadProgress.downloadCancelled = true
            downloadProgress.opacity = 0
        }
    }
}
