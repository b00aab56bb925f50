import QtQuick
import Glimmora 1.0
import "GYViewerRules.js" as Rules
import "../GYOnDemand.js" as OnDemand

// A text or source file as read-only monospace text, coloured by its syntax
// where the build can, with search, font size and line wrapping. JSON can be
// shown prettified and Markdown rendered. A file above the bound of what is
// laid out at once is shown a stretch at a time (GYTxtLargeFile), the
// whole of it within reach; its processed views show its beginning, and a
// line above the text says so. The file is read beside the interface, and
// the fonts its characters need are loaded a few at a time between the
// window's events before it is laid out (GYCTextFonts): the viewer reports
// Ready once its text is shown, and shows the error icon (and reports
// Error) for what cannot be read as text.
Rectangle {
    id: txt_top
    objectName: "GYTxt"

    // the image area; nothing of it is used
    property Item imageParent: null

    SystemPalette { id: colorPalette; colorGroup: SystemPalette.Active }

    readonly property int fontSize: Math.max(4, GYCSettings.textFontPointSize)
    // The size the text is laid out at: a new size once the fonts its
    // characters need at that size are loaded (GYCTextFonts), all at once
    // when there is nothing to load.
    property int shownFontSize: fontSize
    onFontSizeChanged: {
        const size = fontSize
        fonts.prepare(comingText !== "" ? comingText : imageitem.text, imageitem.font, size, () => {
            if (txt_top.fontSize === size)
                txt_top.shownFontSize = size
        })
    }
    readonly property bool wrap: GYCSettings.textWordWrap
    readonly property bool formatted: htmldisplay.visible
    // the file cannot be read as text: the error icon shows
    property bool failed: false

    // The widths the text and the rendered Markdown are laid out at. They
    // stay as they are while the viewer is hidden: the image area hides a
    // viewer before it destroys it, and the scroll bar leaves with it, so a
    // width that followed would lay the whole text out again for nothing.
    readonly property real viewTextWidth: flickme.width - 10 - ((vBar.visible || barExpected) ? vBar.width : 0)
    readonly property real viewMarkdownWidth: width - 10
    // The text has more lines than the view has room for, so the scroll
    // bar will show: its room is kept from the start, and the text is not
    // laid out once more when the bar appears.
    property int textLines: 0
    readonly property bool barExpected: textLines * textMetrics.height > flickme.height
    FontMetrics { id: textMetrics; font: imageitem.font }
    property real textWidth: 0
    property real markdownWidth: 0
    // The Markdown text rendered ("" while the text shows as it is), and
    // the width its pictures are fitted to: the rendered text's, once it
    // has come to rest (each new width decodes again the pictures that
    // are fitted to it).
    property string markdownText: ""
    property int pictureWidth: 0
    onMarkdownWidthChanged: {
        if (pictureWidth <= 0)
            pictureWidth = Math.floor(markdownWidth)
        else
            picturewidthtimer.restart()
    }
    Timer {
        id: picturewidthtimer
        objectName: "picturewidthtimer"
        interval: 500
        onTriggered: txt_top.pictureWidth = Math.floor(txt_top.markdownWidth)
    }
    onViewTextWidthChanged: followWidths()
    onViewMarkdownWidthChanged: followWidths()
    onVisibleChanged: followWidths()
    function followWidths() {
        if (!visible && textWidth > 0)
            return
        textWidth = viewTextWidth
        markdownWidth = viewMarkdownWidth
    }

    x: 0
    y: (GYCConstants.imageAvailableSize.height - height) / 2
    width: flickme.width
    height: cutnotice.height + flickme.height
    color: failed ? "transparent" : colorPalette.window

    Component.onCompleted: {
        GYCConstants.imagePaintedSize = Qt.binding(() => Qt.size(width, height))
        GYCConstants.imageAsynchronous = false
        // before the text: colouring a text already shown takes long
        highlighter.chooseDefinition(GYCConstants.currentSource)
        // and the text is laid out once, at the width it is shown at
        followWidths()
        loadText()
    }
    Component.onDestruction: GYCConstants.menuIsOpen = false

    // (Re)reads the current file; textRead() shows it as formatText asks.
    function loadText() {
        ++showing
        comingText = ""
        imageitem.text = ""
        GYCConstants.mainwindowOverrideTitleSuffix = formatbut.formatText ? " (processed)" : ""
        jsonText = null
        path = GYCConstants.currentSource
        reader.read(path)
    }

    // the file read
    property string path: ""

    // the prettified beginning of a JSON file while the size of the part
    // of the file it shows is read
    property var jsonText: null

    GYCTextReader {
        id: reader
        onFinished: (excerpt) => txt_top.textRead(excerpt)
    }

    // The fonts of the text, loaded before it is laid out: a text of many
    // distinct characters (many scripts) would hold the window for seconds.
    GYCTextFonts {
        id: fonts
        objectName: "fonts"
    }
    // counts the texts given to the text item: one that comes after a
    // newer one is not shown
    property int showing: 0
    // the text shown once its fonts are loaded ("" once it is shown)
    property string comingText: ""

    function textRead(excerpt) {
        // an unloaded viewer has left the area
        if (parent === null)
            return
        if (excerpt.failed) {
            showFailure()
            return
        }
        // the last ending, in any case, tells the kind ("notes.v2.md",
        // "README.MD", "a.min.json")
        const endings = GYCScriptsFilesPaths.getSuffix(path)
        const suffix = endings.slice(endings.lastIndexOf(".") + 1).toLowerCase()
        if (jsonText !== null) {
            const shown = jsonText
            jsonText = null
            showText(shown, excerpt, suffix)
            return
        }
        let txt = excerpt.text
        formatbut.formatAllowed = suffix === "json" || suffix === "md"
        if (excerpt.cut && !(formatbut.formatText && formatbut.formatAllowed)) {
            markdownText = ""
            cutnotice.cut = false
            textLines = excerpt.maxLines
            large.open(path)
            return
        }
        large.close()
        if (suffix === "json" && formatbut.formatText) {
            // the lay-out makes the text longer: it is cut to the same
            // bound, and the notice tells how much of the file it shows
            txt = GYCTextProcessing.prettifyJSON(txt, excerpt.maxChars, excerpt.maxLines)
            const used = GYCTextProcessing.jsonSourceLength(excerpt.text, txt)
            if (used < excerpt.text.length) {
                jsonText = txt
                reader.read(path, used)
                return
            }
        }
        showText(txt, excerpt, suffix)
    }

    function showText(txt, excerpt, suffix) {
        cutnotice.cut = excerpt.cut
        cutnotice.shownSize = excerpt.shownSize
        cutnotice.fileSize = excerpt.fileSize
        if (suffix === "md") {
            if (formatbut.formatText) {
                markdownText = txt
                txt = ""
            } else {
                markdownText = ""
            }
        }
        textLines = countLines(txt, 2000)
        comingText = txt
        showWhenLoaded(txt, ++showing)
    }

    // txt in the text item once the fonts it needs at the size shown are
    // loaded, unless a newer text (or none) has come meanwhile
    function showWhenLoaded(txt, shown) {
        const size = shownFontSize
        fonts.prepare(txt, imageitem.font, size, () => {
            if (shown !== txt_top.showing)
                return
            if (size !== txt_top.shownFontSize) {
                txt_top.showWhenLoaded(txt, shown)
                return
            }
            txt_top.comingText = ""
            imageitem.text = txt
            txt_top.report(Image.Ready)
        })
    }

    // Not a regular file, or one that cannot be read.
    function showFailure() {
        ++showing
        comingText = ""
        failed = true
        large.close()
        imageitem.text = ""
        markdownText = ""
        cutnotice.cut = false
        report(Image.Error)
    }

    function report(status) {
        // an unloaded viewer has left the area and reports nothing more
        if (parent === null)
            return
        GYCConstants.imageStatus = status
    }

    // The lines of txt, but no more than most.
    // Whether a line of txt has length characters or more.
    function hasLineOf(txt, length) {
        if (txt.length < length)
            return false
        let from = 0
        for (let i = txt.indexOf("\n"); i >= 0; i = txt.indexOf("\n", i + 1)) {
            if (i - from >= length)
                return true
            from = i + 1
        }
        return txt.length - from >= length
    }

    function countLines(txt, most) {
        let lines = 1
        for (let i = txt.indexOf("\n"); i >= 0 && lines < most; i = txt.indexOf("\n", i + 1))
            ++lines
        return lines
    }

    GYTxtLargeFile {
        id: large
        objectName: "large"
        text: imageitem
        view: flickme
        bar: vBar
        fonts: fonts
        paused: searchrect.scrolling
        onFilled: txt_top.report(Image.Ready)
        onFailed: txt_top.showFailure()
    }
    // what was at the top of a large file stays there (told before the
    // text is laid out anew: these handlers come before the text's own
    // bindings)
    onWrapChanged: large.keepTop()
    onShownFontSizeChanged: large.keepTop()
    onTextWidthChanged: {
        if (wrap)
            large.keepTop()
    }

    Rectangle {
        objectName: "rightshadow"
        visible: !txt_top.failed
        x: parent.width - width
        width: vBar.width
        height: parent.height
        color: colorPalette.shadow
        opacity: 0.1 * vBar.opacity
    }
    Rectangle {
        objectName: "bottomshadow"
        visible: !txt_top.failed
        y: parent.height - height
        width: parent.width
        height: hBar.height
        color: colorPalette.shadow
        opacity: 0.1 * hBar.opacity
    }

    // on the view's edges, above the text, clear of the corner buttons
    // (and of the search box while it is open)
    GYScrollBar {
        id: hBar
        objectName: "hBar"
        flickable: flickme
        orientation: Qt.Horizontal
        startSpace: Math.max(searchbut.x + searchbut.width, searchrect.visible ? searchrect.x + searchrect.width : 0)
        endSpace: txt_top.width - (formatbut.visible ? formatbut.x : settingsbut.x)
        opacity: active ? 1 : 0.1
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    GYScrollBar {
        id: vBar
        objectName: "vBar"
        flickable: flickme
        orientation: Qt.Vertical
        endSpace: settingsbut.height
        external: large.active
        onMoved: (position) => large.jump(position)
        opacity: active ? 1 : 0.1
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    Flickable {
        id: flickme
        objectName: "flickme"

        readonly property int defw: Math.max(50, GYCSettings.defaultWindowWidth)
        readonly property int defh: Math.max(50, GYCSettings.defaultWindowHeight)

        y: cutnotice.height
        width: defw
        height: defh - cutnotice.height
        visible: !txt_top.failed
        clip: true
        contentHeight: txt_top.formatted ? cont.height : cont.height + hBar.height
        contentWidth: (txt_top.formatted || txt_top.wrap) ? width : cont.width + vBar.width

        GYTxtHighlighter {
            id: highlighter
            objectName: "highlighter"
            textEdit: imageitem
        }

        Item {
            id: cont
            objectName: "cont"
            width: txt_top.formatted ? htmldisplay.width : imageitem.x + imageitem.width
            // at least as high as the view; the text item itself keeps the
            // height of its text, since every change of a height set on it
            // lays the whole text out again
            height: txt_top.formatted ? htmldisplay.height
                                      : Math.max(hBar.visible ? flickme.height - hBar.height : flickme.height, imageitem.height)

            Rectangle {
                id: htmldisplay
                objectName: "htmldisplay"
                width: txt_top.width
                height: htmldisplay_txt.height + 10
                color: "white"
                visible: htmldisplay_txt.text !== ""

                // Laid out beside the interface and drawn only where it is
                // in view. Its pictures are decoded as every picture is, by
                // the decoder, once each and fitted to the view: read
                // straight from the file, a drawing (or gzip data under a
                // picture's name) would reach Qt SVG here. Relative paths
                // resolve against the file's folder.
                GYCMarkdownView {
                    id: htmldisplay_txt
                    objectName: "htmldisplay_txt"
                    x: 5
                    y: 5
                    width: txt_top.markdownWidth
                    height: contentHeight
                    font.pointSize: txt_top.fontSize
                    text: txt_top.markdownText
                    folder: GYCScriptsFilesPaths.getDir(txt_top.path)
                    pictureWidth: Math.max(1, txt_top.pictureWidth)
                    viewTop: flickme.contentY - y
                    viewHeight: flickme.height
                }

                // no menu over the rendered text
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                }
            }

            TextEdit {
                id: imageitem
                objectName: "imageitem"
                x: 5
                y: 5
                visible: !txt_top.formatted
                color: colorPalette.text
                font.family: "Monospace"
                // a monospace font needs neither kerning nor ligatures;
                // without them the text is laid out in about half the time
                font.preferShaping: false
                font.kerning: false
                // the font's own glyphs: a first screen of text is drawn
                // without making glyph fields for it first. They leave out
                // every 16,384th character of a line, though, and the
                // window keeps each of them: a text with a line that long,
                // or with more glyphs (characters at a size) than the
                // window keeps so, is drawn with Qt's own.
                renderType: txt_top.hasLineOf(text, 16384) || !GYCTextProcessing.mayDrawNatively(text, font.pointSize)
                            ? TextEdit.QtRendering : TextEdit.NativeRendering
                font.pointSize: txt_top.shownFontSize
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                // a match found, or what the mouse selected, stays selected
                // while the focus comes and goes (the search box, the
                // window's key item handing the keys back)
                persistentSelection: true
                wrapMode: txt_top.wrap ? TextEdit.WrapAtWordBoundaryOrAnywhere : TextEdit.NoWrap
                // unwrapped, the text keeps its natural width
                width: txt_top.wrap ? txt_top.textWidth : undefined

                Component.onCompleted: forceActiveFocus()
                Component.onDestruction: GYCNotify.resetFocus()
                // the window's key item took the focus back (its start,
                // the viewer before this one going): the text keeps it
                onActiveFocusChanged: {
                    if (!activeFocus)
                        Qt.callLater(txt_top.reclaimFocus)
                }

                // a new size is coloured anew; the view stays where it was
                onFontChanged: {
                    if (!highlighter.active || text === "")
                        return
                    const v = vBar.position
                    const h = hBar.position
                    const t = text
                    text = ""
                    text = t
                    vBar.position = v
                    hBar.position = h
                }

                Keys.onPressed: (event) => {
                    event.accepted = false
                    txt_top.textKey(event.modifiers, event.key)
                }

                // sizes the view during the first moments: first the default
                // size, then the area's size
                Timer {
                    id: starttimer
                    objectName: "starttimer"
                    property bool firsttime: true
                    interval: 100
                    running: true
                    repeat: false
                    onTriggered: {
                        if (firsttime) {
                            if (GYCConstants.mainwindowWidth < flickme.defw || GYCConstants.mainwindowHeight < flickme.defh)
                                GYCConstants.imageStatusChanged()
                            firsttime = false
                            restart()
                        } else {
                            flickme.width = Qt.binding(() => GYCConstants.imageAvailableSize.width)
                            flickme.height = Qt.binding(() => GYCConstants.imageAvailableSize.height - cutnotice.height)
                        }
                    }
                }

                // the whole view, also below a short text
                MouseArea {
                    width: parent.width
                    height: cont.height
                    acceptedButtons: Qt.RightButton
                    onClicked: {
                        const menu = txt_top.contextMenu()
                        if (menu !== null)
                            menu.popup()
                    }
                }
            }
        }
    }

    // The glyphs of Qt's own that the text has been drawn with are let go
    // now and then (a text of many distinct characters paged through would
    // keep thousands of them); for the frame the text then draws nothing,
    // the view shows a picture of itself.
    ShaderEffectSource {
        id: glyphcover
        objectName: "glyphcover"
        x: flickme.x
        y: flickme.y
        width: flickme.width
        height: flickme.height
        sourceItem: visible ? flickme : null
        live: false
        visible: false
    }
    GYCTextGlyphs {
        id: glyphs
        objectName: "glyphs"
        text: imageitem
        view: flickme
        cover: glyphcover
    }

    // In the text's place when the file cannot be read as text.
    Image {
        id: erroritem
        objectName: "erroritem"
        anchors.fill: parent
        visible: txt_top.failed
        source: txt_top.failed ? Rules.errorIcon : ""
        sourceSize: Qt.size(width, height)
        fillMode: Image.PreserveAspectFit
    }

    // The right-click menu of the text (with the controls module it
    // needs), made the first time it is asked for.
    property QtObject contextMenuItem: null

    function contextMenu() {
        if (contextMenuItem === null) {
            const menu = OnDemand.make(Qt.resolvedUrl("GYTxtContextMenu.qml"), imageitem, { textEdit: imageitem })
            if (menu === null)
                return null
            menu.searchRequested.connect(searchrect.show)
            menu.copyAllRequested.connect(copyAll)
            menu.closed.connect(reclaimFocus)
            contextMenuItem = menu
        }
        return contextMenuItem
    }

    // "Copy all content": the whole text, also of a large file up to the
    // bound it can be copied whole within; above that the window says so.
    function copyAll() {
        if (!large.active)
            GYCScriptsFilesPaths.copyTextToClipboard(comingText !== "" ? comingText : imageitem.text)
        else if (!large.file.copyAll())
            copynotice.show()
    }

    // The text keeps the focus the window's key item took back, and the
    // focus that one of the viewer's menus leaves with the window's root
    // item when it closes (by an entry, by Escape or by a click beside it),
    // where no key would do anything: the keys that scroll the text work
    // without a click, and every other key still goes on to the window.
    function reclaimFocus() {
        const window = imageitem.Window.window
        if (!visible || imageitem.activeFocus || window === null || window.activeFocusItem === null)
            return
        if (window.activeFocusItem.objectName !== "focusitem" && window.activeFocusItem !== window.contentItem)
            return
        // the search box open keeps them for its input
        if (searchrect.takesKeys)
            searchrect.takeKeys()
        else
            imageitem.forceActiveFocus()
    }
    Connections {
        target: GYCNotify
        function onResetFocus() { Qt.callLater(txt_top.reclaimFocus) }
    }

    // Keys on the text: scrolling; every other key goes on to the window.
    function textKey(modifiers, key) {
        const ctrl = modifiers === Qt.ControlModifier
        const f = flickme
        switch (key) {
        case Qt.Key_Down:
            if (f.contentHeight <= f.height)
                return
            if (ctrl && large.active)
                large.stepLine(1)
            else if (ctrl)
                vBar.position = Math.min(1 - f.height / f.contentHeight, vBar.position + 1 / (imageitem.lineCount - 1))
            else
                f.flick(0, -500)
            return
        case Qt.Key_Up:
            if (f.contentHeight <= f.height)
                return
            if (ctrl && large.active)
                large.stepLine(-1)
            else if (ctrl)
                vBar.position = Math.max(0, vBar.position - 1 / (imageitem.lineCount - 1))
            else
                f.flick(0, 500)
            return
        case Qt.Key_Right:
            if (f.contentWidth <= f.width)
                return
            if (ctrl)
                hBar.position = Math.min(1 - f.width / f.contentWidth, hBar.position + 10 / f.contentWidth)
            else
                f.flick(-500, 0)
            return
        case Qt.Key_Left:
            if (f.contentWidth <= f.width)
                return
            if (ctrl)
                hBar.position = Math.max(0, hBar.position - 10 / f.contentWidth)
            else
                f.flick(500, 0)
            return
        case Qt.Key_PageDown:
            f.flick(0, -1500)
            return
        case Qt.Key_PageUp:
            f.flick(0, 1500)
            return
        case Qt.Key_End:
            if (large.active) {
                large.toEnd()
                return
            }
            f.contentX = 0
            f.contentY = f.contentHeight - f.height
            return
        case Qt.Key_Home:
            if (large.active) {
                large.toStart()
                return
            }
            f.contentX = 0
            f.contentY = 0
            return
        }
        GYCNotify.mainwindowKeyPress(modifiers, key)
    }

    // Said above the text while it holds only the beginning of the file.
    Rectangle {
        id: cutnotice
        objectName: "cutnotice"

        property bool cut: false
        property string shownSize: ""
        property string fileSize: ""

        width: flickme.width
        height: cut ? cutnotice_txt.implicitHeight + 8 : 0
        visible: cut
        color: colorPalette.alternateBase

        Text {
            id: cutnotice_txt
            objectName: "cutnotice_txt"
            x: 5
            width: parent.width - 10
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            color: colorPalette.text
            font.italic: true
            text: qsTr("Showing the first %1 of %2").arg(cutnotice.shownSize).arg(cutnotice.fileSize)
        }
    }

    // The viewer's own shortcuts, from whichever item had the key.
    Connections {
        target: GYCNotify
        function onMainwindowKeyPress(modifiers, keycode) {
            if (modifiers !== Qt.ControlModifier)
                return
            if (keycode === Qt.Key_F)
                searchrect.show()
            else if (keycode === Qt.Key_R)
                formatbut.formatText = !formatbut.formatText
            else if (keycode === Qt.Key_Plus || keycode === Qt.Key_Equal)
                GYCSettings.textFontPointSize = GYCSettings.textFontPointSize + 1
            else if (keycode === Qt.Key_Minus)
                GYCSettings.textFontPointSize = Math.max(4, GYCSettings.textFontPointSize - 1)
            else if (keycode === Qt.Key_0)
                GYCSettings.textFontPointSize = 12
        }
    }

    // While the settings panel is open, a click beside it closes it and
    // does nothing else.
    MouseArea {
        id: closinglayer
        objectName: "closinglayer"
        anchors.fill: parent
        enabled: settingsrect.visible
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: settingsrect.hide()
    }

    GYTxtCornerButton {
        id: searchbut
        objectName: "searchbut"
        x: 5
        y: txt_top.height - height - 5
        opacity: (hovered ? 1 : 0.1) * (1 - searchrect.opacity)
        visible: opacity > 0 && !txt_top.failed
        icon: ":/magnifyingglass.svg"
        tooltip: qsTr("search in file (Ctrl+F)")
        menuText: qsTr("Search in file")
        mouseName: "searchmouse"
        menuName: "searchmenu"
        onLeftClicked: searchrect.show()
        onMenuTriggered: searchrect.show()
        onMenuClosed: txt_top.reclaimFocus()
    }

    GYTxtSearchBox {
        id: searchrect
        objectName: "searchrect"
        x: 5
        y: txt_top.height - height - 5
        text: imageitem
        view: flickme
        content: cont
        largeView: large
        settings: settingsrect
    }

    // Said for a moment when the file is too large to copy whole.
    Rectangle {
        id: copynotice
        objectName: "copynotice"
        x: (txt_top.width - width) / 2
        y: cutnotice.height + 10
        width: Math.min(txt_top.width - 20, copynotice_txt.implicitWidth + 20)
        height: copynotice_txt.implicitHeight + 12
        radius: 4
        color: colorPalette.alternateBase
        border.width: 1
        border.color: colorPalette.highlight
        opacity: 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        function show() {
            opacity = 1
            copynoticeTimer.restart()
        }

        Text {
            id: copynotice_txt
            objectName: "copynotice_txt"
            x: 10
            width: parent.width - 20
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            color: colorPalette.text
            text: qsTr("The file is too large to copy whole (more than %1)")
                      .arg(Math.round(large.file.maxCopyBytes / (1024 * 1024)) + " MB")
        }
        Timer {
            id: copynoticeTimer
            interval: 4000
            onTriggered: copynotice.opacity = 0
        }
    }

    GYTxtCornerButton {
        id: formatbut
        objectName: "formatbut"

        // the prettified or rendered view is wanted
        property bool formatText: false
        // the file's suffix allows that view
        property bool formatAllowed: false

        x: txt_top.width - settingsbut.width - width - 5
        y: txt_top.height - height
        visible: formatAllowed
        opacity: hovered ? 1 : (formatText ? 0.5 : 0.1)
        icon: ":/magicwand.svg"
        tooltip: qsTr("process file (Ctrl+R)")
        menuText: qsTr("Process text")
        mouseName: "formatmouse"
        menuName: "formatmenu"
        onLeftClicked: formatText = !formatText
        onMenuTriggered: formatText = !formatText
        onMenuClosed: txt_top.reclaimFocus()
        onFormatTextChanged: {
            if (formatAllowed)
                txt_top.loadText()
        }
    }

    GYTxtCornerButton {
        id: settingsbut
        objectName: "settingsbut"
        x: txt_top.width - width
        y: txt_top.height - height
        visible: !txt_top.failed
        opacity: (hovered || settingsrect.visible) ? 1 : 0.1
        icon: ":/settings.svg"
        tooltip: qsTr("settings specific for text files")
        tooltipShown: !settingsrect.visible
        menuText: qsTr("Show settings")
        mouseName: "settingsmouse"
        menuName: "settingsmenu"
        onLeftClicked: settingsrect.toggle()
        onMenuTriggered: settingsrect.toggle()
        onMenuClosed: txt_top.reclaimFocus()
    }

    GYTxtSettingsPanel {
        id: settingsrect
        objectName: "settingsrect"
        x: txt_top.width - width
        y: txt_top.height - settingsbut.height - height
    }
}
