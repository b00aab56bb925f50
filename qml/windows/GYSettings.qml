import QtQuick
import Glimmora 1.0

// The settings window. Until its pages exist it only opens, picks the tab
// it was asked for and closes like the finished window will.
GYSubWindow {
    id: settingswindow
    objectName: "GYSettings"

    subWindowName: "settings"
    visibleFlag: "windowSettingsVisible"
    title: qsTr("Settings")
    width: 500
    height: 500

    // 0 General, 1 External applications, 2 Additional tools
    property int currentTab: 0

    onOpened: {
        currentTab = 0
        if (GYCConstants.settingsTabNextTime > -1) {
            currentTab = GYCConstants.settingsTabNextTime
            GYCConstants.settingsTabNextTime = -1
        }
    }

    GYWindowText {
        text: qsTr("Settings")
    }
}
