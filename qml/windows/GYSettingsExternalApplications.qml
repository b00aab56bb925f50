import QtQuick
import QtQuick.Controls
import Glimmora 1.0

// The external applications: the shortcut that opens the current file in
// its external application (recorded by the settings window while the
// shortcut button is checked), whether the main window closes after
// that, and for each of eight groups of files the program that gets them:
// the desktop's default, a known program or any program typed in or
// picked with the file dialog.
Flickable {
    id: set_external

    property bool optionsLoaded: false
    readonly property int usableWidth: width - 20 - (scrollbar.visible ? scrollbar.width : 0)

    property alias shortcutText: shortcutbutton.text
    property alias shortcutChecked: shortcutbutton.checked
    property alias shortcutBackup: shortcutbutton.backupshortcut

    // labels of the combo boxes and the values they store; the names are
    // never translated
    property var imgoptions_key: ["[system default]", "Halvane", "Eye of Gnome", "Eye of Mate", "Geeqie", "GThumb", "GwenView",
                                  "LXImage-Qt", "Nomacs", "Ristretto", "Showfoto", "(custom)"]
    property var imgoptions_val: valuesOf(imgoptions_key)
    property var docoptions_key: ["[system default]", "Halvane", "Atril", "Evince", "Okular", "(custom)"]
    property var docoptions_val: valuesOf(docoptions_key)
    property var vidoptions_key: ["[system default]", "Halvane", "Dragon Player", "Parole", "SMPlayer", "Totem", "VLC", "(custom)"]
    property var vidoptions_val: valuesOf(vidoptions_key)
    property var arcoptions_key: ["[system default]", "Halvane", "Ark", "Engrampa", "File Roller", "(custom)"]
    property var arcoptions_val: valuesOf(arcoptions_key)
    property var comoptions_key: ["[system default]", "Halvane", "Calibre", "Evince", "MComix", "Okular", "(custom)"]
    property var comoptions_val: valuesOf(comoptions_key)
    property var bokoptions_key: ["[system default]", "E-Book viewer", "Calibre", "Evince", "Okular", "(custom)"]
    property var bokoptions_val: valuesOf(bokoptions_key)
    property var txtoptions_key: ["[system default]", "Kate", "KWrite", "Gedit", "Sublime", "(custom)"]
    property var txtoptions_val: valuesOf(txtoptions_key)
    property var urloptions_key: ["[system default]", "Firefox", "chrome", "chromium", "(custom)"]
    property var urloptions_val: valuesOf(urloptions_key)

    // the eight groups in the order shown
    readonly property var groups: [
        { text: "Use custom application for images", setting: "defaultAppImages", prefix: "img", category: "images" },
        { text: "Use custom application for documents", setting: "defaultAppDocuments", prefix: "doc", category: "documents" },
        { text: "Use custom application for videos", setting: "defaultAppVideos", prefix: "vid", category: "videos" },
        { text: "Use custom application for archives", setting: "defaultAppArchives", prefix: "arc", category: "archives" },
        { text: "Use custom application for comic books", setting: "defaultAppComicBooks", prefix: "com", category: "comicbooks" },
        { text: "Use custom application for E-books", setting: "defaultAppEBooks", prefix: "bok", category: "ebooks" },
        { text: "Use custom application for text documents", setting: "defaultAppText", prefix: "txt", category: "text" },
        { text: "Use custom application for URLs", setting: "defaultAppUrl", prefix: "url", category: "url" }
    ]

    // true while loadSettings() puts the stored values into the controls,
    // which then write nothing back
    property bool loading: false

    signal resetFocus()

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

    function valuesOf(labels) {
        const special = {
            "[system default]": "_default_", "(custom)": "", "Eye of Gnome": "eog", "Eye of Mate": "eom",
            "Dragon Player": "dragon", "File Roller": "file-roller", "E-Book viewer": "ebook-viewer"
        }
        return labels.map(label => label in special ? special[label] : label.toLowerCase())
    }

    // The group of a dialog category or of a setting, or null.
    function group(category) {
        for (let i = 0; i < groupblocks.count; ++i) {
            const block = groupblocks.itemAt(i)
            if (block && (block.category === category || block.setting === category))
                return block
        }
        return null
    }

    // Shows each group as stored: unchecked only for "_default_"; a value
    // that no entry lists (or an empty one) as "(custom)".
    function loadSettings() {
        loading = true
        for (let i = 0; i < groupblocks.count; ++i)
            groupblocks.itemAt(i).load()
        loading = false
    }

    function setReservedError(which, vis) {
        if (which === 1)
            reservedmsg1.visible = vis
        else if (which === 2)
            reservedmsg2.visible = vis
    }

    GYExecutableDialog {
        id: selectExe
        objectName: "selectExe"
        onExecutableChosen: (category, path) => {
            const block = set_external.group(category)
            if (block)
                block.fill(path)
        }
        onClosed: set_external.resetFocus()
    }

    Column {
        id: column
        objectName: "column"
        x: 10
        spacing: 10

        Item { width: 1; height: 1 }

        Text {
            x: (set_external.usableWidth - width) / 2
            text: qsTr("Settings")
            font.pointSize: 18
            font.bold: true
            color: pal.text
        }

        Text {
            x: (set_external.usableWidth - width) / 2
            text: qsTr("Note: Settings will be saved automatically.")
            color: pal.text
        }

        Text {
            text: qsTr("Shortcut to load in external application:")
            color: pal.text
        }

        Button {
            id: shortcutbutton
            objectName: "shortcutbutton"
            // the last stored shortcut, put back when the recording is
            // abandoned
            property string backupshortcut: GYCSettings.defaultAppShortcut
            x: (set_external.usableWidth - width) / 2
            width: Math.min(300, 0.8 * set_external.usableWidth)
            checkable: true
            text: GYCSettings.defaultAppShortcut
            onCheckedChanged: set_external.resetFocus()
        }

        Text {
            id: reservedmsg1
            objectName: "reservedmsg1"
            visible: false
            width: set_external.usableWidth
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pointSize: 8
            font.bold: true
            color: "red"
            text: qsTr("This is a reserved shortcut for Glimmora.")
        }

        Text {
            id: reservedmsg2
            objectName: "reservedmsg2"
            visible: false
            width: set_external.usableWidth
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font.pointSize: 8
            font.bold: true
            color: "red"
            //: The alone here refers to the fact that if the Ctrl modifier key is used without any other modifier keys (Shift, ...), then this is reserved.
            text: qsTr("Shortcuts with the Ctrl modifier alone are reserved for Glimmora.")
        }

        CheckBox {
            id: closeafter
            objectName: "closeafter"
            width: set_external.usableWidth
            text: qsTr("Hide window after launching external application")
            checked: GYCSettings.closeAfterDefaultApp
            onCheckedChanged: {
                set_external.resetFocus()
                if (GYCSettings.closeAfterDefaultApp !== checked)
                    GYCSettings.closeAfterDefaultApp = checked
                checked = Qt.binding(() => GYCSettings.closeAfterDefaultApp)
            }
        }

        Rectangle { width: set_external.usableWidth; height: 1; color: "black" }

        Text {
            width: set_external.usableWidth
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: pal.text
            text: qsTr("If no custom application is defined, then Glimmora will use whatever application is set as default on your system.")
        }

        Repeater {
            id: groupblocks
            model: set_external.groups

            Column {
                id: block
                objectName: "group_" + modelData.prefix
                required property var modelData
                readonly property string setting: modelData.setting
                readonly property string category: modelData.category
                readonly property var labels: set_external[modelData.prefix + "options_key"]
                readonly property var values: set_external[modelData.prefix + "options_val"]
                readonly property string stored: GYCSettings[setting]
                property alias checked: groupcheck.checked
                property alias currentIndex: groupcombo.currentIndex
                readonly property alias customText: customfield.text

                spacing: 0

                function load() {
                    const i = values.indexOf(stored)
                    groupcheck.checked = i !== 0
                    groupcombo.currentIndex = i === -1 ? values.length - 1 : i
                }

                // puts a text into the custom field, which stores it and
                // then follows the setting again
                function fill(txt) {
                    customfield.text = txt
                    customfield.text = Qt.binding(() => block.stored)
                }

                function store(value) {
                    if (GYCSettings[setting] !== value)
                        GYCSettings[setting] = value
                }

                CheckBox {
                    id: groupcheck
                    objectName: "check"
                    width: set_external.usableWidth
                    text: block.modelData.text
                    onCheckedChanged: {
                        if (!set_external.optionsLoaded || set_external.loading)
                            return
                        block.store(checked ? block.values[groupcombo.currentIndex] : "_default_")
                    }
                }

                Item {
                    id: area
                    objectName: "area"
                    width: set_external.usableWidth
                    height: groupcheck.checked ? areacontent.height : 0
                    clip: true
                    Behavior on height { NumberAnimation { duration: 200 } }

                    Column {
                        id: areacontent
                        width: parent.width
                        spacing: 5
                        topPadding: 5

                        ComboBox {
                            id: groupcombo
                            objectName: "combo"
                            x: (set_external.usableWidth - width) / 2
                            width: Math.min(300, 0.8 * set_external.usableWidth)
                            model: block.labels
                            onCurrentIndexChanged: {
                                if (!set_external.optionsLoaded || set_external.loading)
                                    return
                                set_external.resetFocus()
                                if (currentIndex < 0)
                                    return
                                if (currentIndex < block.values.length - 1)
                                    block.store(block.values[currentIndex])
                                else
                                    block.fill(GYCSettings[block.setting])
                            }
                        }

                        Row {
                            objectName: "customrow"
                            visible: groupcombo.currentIndex === block.values.length - 1
                            spacing: 5

                            TextField {
                                id: customfield
                                objectName: "field"
                                anchors.verticalCenter: custombutton.verticalCenter
                                width: set_external.usableWidth - custombutton.width - 5
                                text: block.stored
                                // typed or filled in, the text is stored as it is
                                onTextChanged: block.store(text)
                            }

                            Button {
                                id: custombutton
                                objectName: "select"
                                text: "..."
                                onClicked: selectExe.openFor(block.category, customfield.text)
                            }
                        }
                    }
                }
            }
        }

        Item { width: 1; height: 1 }
    }
}
