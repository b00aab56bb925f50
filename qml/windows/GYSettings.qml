import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmora 1.0

// The settings window: three pages under a bar of three tabs. Every
// opening returns to the first tab (or the one asked for through
// GYCConstants.settingsTabNextTime) and has the pages load their values;
// the pages write each change at once. While the shortcut button of the
// external applications page is checked, the keys pressed here are
// recorded as the shortcut that opens a file externally.
GYSubWindow {
    id: settings_top
    objectName: "GYSettings"

    subWindowName: "settings"
    visibleFlag: "windowSettingsVisible"
    closeOnKeys: false
    title: qsTr("Settings")
    width: 500
    height: 500
    buttonWidth: Math.min(200, 0.5 * width)

    // false until the first showing has loaded the pages: their change
    // handlers write nothing before
    property bool optionsLoaded: false

    // the key texts that are Glimmora's own ("Esc" is handled before)
    readonly property var reservedShortcuts: ["Space", "Left", "Right", "Up", "Down", "Home", "End"]
    readonly property var modifierKeys: ({
        [Qt.Key_Control]: Qt.ControlModifier, [Qt.Key_Alt]: Qt.AltModifier,
        [Qt.Key_Shift]: Qt.ShiftModifier, [Qt.Key_Meta]: Qt.MetaModifier
    })

    SystemPalette {
        id: tabpal
        colorGroup: SystemPalette.Active
    }
    SystemPalette {
        id: tabpaldisabled
        colorGroup: SystemPalette.Disabled
    }

    onOpened: {
        tabbar.currentIndex = 0
        set_general.loadSettings()
        set_external.loadSettings()
        optionsLoaded = true
    }

    onRequested: {
        if (GYCConstants.settingsTabNextTime > -1)
            selectTab(GYCConstants.settingsTabNextTime)
        GYCConstants.settingsTabNextTime = -1
    }

    onKeyPressed: (modifiers, key) => handleKey(modifiers, key)

    function selectTab(idx) {
        tabbar.currentIndex = idx
    }

    function handleKey(modifiers, key) {
        if (tabbar.currentIndex === 1 && set_external.shortcutChecked) {
            captureShortcut(modifiers, key)
        } else if (key === Qt.Key_Escape || key === Qt.Key_Enter || key === Qt.Key_Return) {
            settings_top.close()
        } else if (key === Qt.Key_Tab && (modifiers & Qt.ControlModifier)) {
            tabbar.currentIndex = (tabbar.currentIndex + 1) % 2
        }
    }

    // One press while the shortcut is recorded: a complete combination
    // that is not reserved is stored and ends the recording; Esc alone
    // abandons it.
    function captureShortcut(modifiers, key) {
        // the press of a modifier key does not carry its own flag: it
        // counts as held, so that Ctrl alone reads "Ctrl+"
        const ownFlag = modifierKeys[key]
        if (ownFlag !== undefined)
            modifiers |= ownFlag
        const txt = GYCScriptsOther.keycodeToString(modifiers, key)
        if (txt === "Esc") {
            set_external.shortcutText = set_external.shortcutBackup
            set_external.shortcutChecked = false
            return
        }
        set_external.shortcutText = txt
        if ((modifiers & ~Qt.GroupSwitchModifier) === Qt.ControlModifier) {
            set_external.setReservedError(2, true)
            return
        }
        if (reservedShortcuts.indexOf(txt) !== -1) {
            set_external.setReservedError(1, true)
            return
        }
        set_external.setReservedError(1, false)
        set_external.setReservedError(2, false)
        // modifiers alone, or a key without a name, are not a shortcut yet
        if (txt !== "" && !txt.endsWith("+")) {
            GYCSettings.defaultAppShortcut = txt
            set_external.shortcutBackup = txt
            set_external.shortcutChecked = false
        }
    }

    Item {
        id: tabbar
        objectName: "tabbar"
        x: 0
        y: 0
        width: settings_top.width
        height: 40

        property int currentIndex: 0

        Repeater {
            model: [qsTr("General"), qsTr("External applications"), qsTr("Additional tools")]

            Rectangle {
                id: tab
                objectName: "tab" + index
                required property int index
                required property string modelData
                readonly property bool current: tabbar.currentIndex === index

                x: index * tabbar.width / 3
                width: tabbar.width / 3
                height: 40
                color: current ? tabpal.base : tabpaldisabled.base

                Text {
                    objectName: "label"
                    anchors.centerIn: parent
                    text: tab.modelData
                    color: tabpal.text
                    font.bold: tab.current
                    opacity: tab.current ? 1 : 0.7
                }

                Rectangle {
                    visible: tab.index < 2
                    x: parent.width - 1
                    width: 1
                    height: parent.height
                    color: tabpal.text
                }

                MouseArea {
                    anchors.fill: parent
                    onClicked: tabbar.currentIndex = tab.index
                }
            }
        }

        Rectangle {
            x: 0
            y: 39
            width: parent.width
            height: 1
            color: tabpal.text
        }
    }

    StackLayout {
        id: stack
        objectName: "stack"
        x: 0
        y: 40
        width: settings_top.width
        height: settings_top.height - 45 - 40
        currentIndex: tabbar.currentIndex
        // whichever page is shown, the keys go to the window's handler
        onCurrentIndexChanged: settings_top.catchKeyPress.forceActiveFocus()

        GYSettingsGeneral {
            id: set_general
            objectName: "set_general"
            Layout.fillWidth: true
            Layout.fillHeight: true
            optionsLoaded: settings_top.optionsLoaded
        }

        GYSettingsExternalApplications {
            id: set_external
            objectName: "set_external"
            Layout.fillWidth: true
            Layout.fillHeight: true
            optionsLoaded: settings_top.optionsLoaded
            onResetFocus: settings_top.catchKeyPress.forceActiveFocus()
        }

        GYSettingsTools {
            id: set_tools
            objectName: "set_tools"
            Layout.fillWidth: true
            Layout.fillHeight: true
            onResetFocus: settings_top.catchKeyPress.forceActiveFocus()
        }
    }
}
