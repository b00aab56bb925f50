import QtQuick
import QtQuick.Controls
import Glimmora 1.0

// The general settings: language, top bar, system tray, losing focus and
// the size of the main window. Every control follows its setting and
// writes it at once; nothing is written until the settings window has
// been shown for the first time.
Flickable {
    id: set_general

    property bool optionsLoaded: false
    readonly property int usableWidth: width - 20 - (scrollbar.visible ? scrollbar.width : 0)

    clip: true
    contentHeight: column.height
    flickableDirection: Flickable.VerticalFlick

    ScrollBar.vertical: ScrollBar {
        id: scrollbar
        objectName: "scrollbar"
    }

    SystemPalette {
        id: pal
        colorGroup: SystemPalette.Active
    }

    // the controls follow their bindings: nothing to load
    function loadSettings() {
    }

    // the keys go back to the settings window's key catcher
    function focusCatcher() {
        const wdw = set_general.Window.window
        if (wdw && wdw.catchKeyPress)
            wdw.catchKeyPress.forceActiveFocus()
    }

    // A control the user changed has lost its binding to the setting: its
    // change handler binds it again once the setting is written, so that
    // it follows changes made elsewhere too.

    Column {
        id: column
        objectName: "column"
        x: 10
        spacing: 10

        Item { width: 1; height: 1 }

        Text {
            x: (set_general.usableWidth - width) / 2
            //: Same as tab name but used as title
            text: qsTr("Settings")
            font.pointSize: 18
            font.bold: true
            color: pal.text
        }

        Text {
            x: (set_general.usableWidth - width) / 2
            text: qsTr("Note: Settings will be saved automatically.")
            color: pal.text
        }

        Row {
            spacing: 10

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Language:")
                color: pal.text
            }

            ComboBox {
                id: langcombo
                objectName: "langcombo"
                // the names of the languages are never translated
                model: ["English", "Deutsch"]
                property var codes: ["en", "de_DE"]
                currentIndex: codes.indexOf(GYCSettings.language)
                onCurrentIndexChanged: {
                    if (!set_general.optionsLoaded || currentIndex < 0)
                        return
                    set_general.focusCatcher()
                    GYCSettings.language = codes[currentIndex]
                    GYCScriptsConfig.updateTranslation(GYCSettings.language)
                    currentIndex = Qt.binding(() => codes.indexOf(GYCSettings.language))
                }
            }
        }

        Rectangle { width: set_general.usableWidth; height: 1; color: "black" }

        CheckBox {
            id: topbarvisible
            objectName: "topbarvisible"
            width: set_general.usableWidth
            //: the top bar is the bar with the buttons
            text: qsTr("Keep top bar always visible")
            checked: !GYCSettings.topBarAutoHide
            onCheckedChanged: {
                if (!set_general.optionsLoaded)
                    return
                set_general.focusCatcher()
                if (GYCSettings.topBarAutoHide === checked)
                    GYCSettings.topBarAutoHide = !checked
                checked = Qt.binding(() => !GYCSettings.topBarAutoHide)
            }
        }

        CheckBox {
            id: hideToTray
            objectName: "hideToTray"
            width: set_general.usableWidth
            text: qsTr("Hide to system tray when closing window")
            checked: GYCSettings.hideToSystemTray
            onCheckedChanged: {
                if (!set_general.optionsLoaded)
                    return
                set_general.focusCatcher()
                if (GYCSettings.hideToSystemTray !== checked)
                    GYCSettings.hideToSystemTray = checked
                checked = Qt.binding(() => GYCSettings.hideToSystemTray)
            }
        }

        CheckBox {
            id: launchHidden
            objectName: "launchHidden"
            x: 20
            width: set_general.usableWidth - 20
            enabled: hideToTray.checked
            text: qsTr("Launch Glimmora hidden to system tray")
            checked: GYCSettings.launchHiddenToSystemTray
            onCheckedChanged: {
                if (!set_general.optionsLoaded)
                    return
                set_general.focusCatcher()
                // switching it on arms the notice of the next hidden start
                if (GYCSettings.launchHiddenToSystemTray !== checked) {
                    GYCSettings.launchHiddenToSystemTray = checked
                    GYCSettings.notifyNextLaunchHiddenToSystemTray = checked
                }
                checked = Qt.binding(() => GYCSettings.launchHiddenToSystemTray)
            }
        }

        CheckBox {
            id: losingFocus
            objectName: "losingFocus"
            width: set_general.usableWidth
            text: qsTr("Hide Glimmora when losing focus")
            checked: GYCSettings.closeWhenLosingFocus
            onCheckedChanged: {
                if (!set_general.optionsLoaded)
                    return
                set_general.focusCatcher()
                if (GYCSettings.closeWhenLosingFocus !== checked)
                    GYCSettings.closeWhenLosingFocus = checked
                checked = Qt.binding(() => GYCSettings.closeWhenLosingFocus)
            }
        }

        Rectangle { width: set_general.usableWidth; height: 1; color: "black" }

        CheckBox {
            id: maximized
            objectName: "maximized"
            width: set_general.usableWidth
            text: qsTr("Launch Glimmora maximized")
            checked: GYCSettings.defaultWindowMaximized
            onCheckedChanged: {
                if (!set_general.optionsLoaded)
                    return
                set_general.focusCatcher()
                if (GYCSettings.defaultWindowMaximized !== checked)
                    GYCSettings.defaultWindowMaximized = checked
                checked = Qt.binding(() => GYCSettings.defaultWindowMaximized)
            }
        }

        Text {
            width: set_general.usableWidth
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            text: qsTr("Default window size:")
            color: pal.text
        }

        Flow {
            width: set_general.usableWidth
            spacing: 5

            Item { width: 20; height: 1 }

            // a stored size outside the range is shown clamped but stays
            // stored until the spin box is changed; the focus stays here
            SpinBox {
                id: defwin_w
                objectName: "defwin_w"
                width: 80
                from: 200
                to: 99999
                editable: false
                value: GYCSettings.defaultWindowWidth
                onValueChanged: {
                    if (!set_general.optionsLoaded)
                        return
                    if (GYCSettings.defaultWindowWidth !== value)
                        GYCSettings.defaultWindowWidth = value
                    value = Qt.binding(() => GYCSettings.defaultWindowWidth)
                }
            }

            Text {
                height: defwin_w.height
                verticalAlignment: Text.AlignVCenter
                text: "x"
                color: pal.text
            }

            SpinBox {
                id: defwin_h
                objectName: "defwin_h"
                width: 80
                from: 200
                to: 99999
                editable: false
                value: GYCSettings.defaultWindowHeight
                onValueChanged: {
                    if (!set_general.optionsLoaded)
                        return
                    if (GYCSettings.defaultWindowHeight !== value)
                        GYCSettings.defaultWindowHeight = value
                    value = Qt.binding(() => GYCSettings.defaultWindowHeight)
                }
            }
        }

        RadioButton {
            id: radio_defsize
            objectName: "radio_defsize"
            width: set_general.usableWidth
            text: qsTr("Only set window size at launch")
            checked: !GYCSettings.maximizeImageSizeAndAdjustWindow
            onCheckedChanged: set_general.focusCatcher()
        }

        RadioButton {
            id: radio_defminmax
            objectName: "radio_defminmax"
            width: set_general.usableWidth
            text: qsTr("Resize window to content")
            checked: GYCSettings.maximizeImageSizeAndAdjustWindow
            onCheckedChanged: {
                if (!set_general.optionsLoaded)
                    return
                set_general.focusCatcher()
                if (GYCSettings.maximizeImageSizeAndAdjustWindow !== checked)
                    GYCSettings.maximizeImageSizeAndAdjustWindow = checked
                checked = Qt.binding(() => GYCSettings.maximizeImageSizeAndAdjustWindow)
                radio_defsize.checked = Qt.binding(() => !GYCSettings.maximizeImageSizeAndAdjustWindow)
            }
        }

        Item { width: 1; height: 1 }
    }
}
