import QtQuick
import QtTest
import Glimmora 1.0

// The text viewer: loading, formatted views, keys, font size, wrapping,
// the search box and the settings panel.
TestCase {
    id: testcase
    name: "GYTxt"
    width: 600
    height: 500
    when: windowShown
    visible: true

    Component {
        id: txtComponent
        GYTxt {}
    }

    SignalSpy { id: keySpy; target: GYCNotify; signalName: "mainwindowKeyPress" }
    SignalSpy { id: focusSpy; target: GYCNotify; signalName: "resetFocus" }

    readonly property string dir: gyTestDir

    function init() {
        // an unresolved import, a missing palette role or a failing binding fails the test
        failOnWarning(/.*/)
        GYCSettings.textFontPointSize = 10
        GYCSettings.textWordWrap = true
        GYCSettings.textSearchCaseSensitive = false
        GYCSettings.defaultWindowWidth = 500
        GYCSettings.defaultWindowHeight = 400
        GYCConstants.mainwindowWidth = 500
        GYCConstants.mainwindowHeight = 400
        GYCConstants.imageAvailableSize = Qt.size(480, 350)
        GYCConstants.menuIsOpen = false
        GYCConstants.mainwindowOverrideTitleSuffix = ""
        GYCConstants.imageStatus = 0
        keySpy.clear()
        focusSpy.clear()
    }

    function write(name, content) {
        const path = dir + "/" + name
        gyNative.writeFile(path, content)
        return path
    }

    // A viewer of the file at path, ready (its text read and shown) and
    // holding the focus.
    function open(path) {
        GYCConstants.currentSource = path
        const viewer = createTemporaryObject(txtComponent, testcase)
        verify(viewer !== null)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        const text = findChild(viewer, "imageitem")
        tryVerify(() => text.activeFocus)
        return viewer
    }

    function type(text) {
        for (const c of text)
            keyClick(c)
    }

    function part(viewer, name) {
        const item = findChild(viewer, name)
        verify(item !== null, name)
        return item
    }

    // The last ending, in any case, tells the kind.
    function test_formatButton_data() {
        return [
            { tag: "json", name: "data.json", shown: true },
            { tag: "md", name: "a.md", shown: true, md: true },
            { tag: "another dot", name: "a.b.md", shown: true, md: true },
            { tag: "upper-case MD", name: "A.MD", shown: true, md: true },
            { tag: "mixed-case Md", name: "notes.Md", shown: true, md: true },
            { tag: "minified JSON", name: "a.min.json", shown: true },
            { tag: "upper-case JSON", name: "data.JSON", shown: true },
            { tag: "Markdown, then another ending", name: "notes.md.txt", shown: false },
            { tag: "plain text", name: "plain.txt", shown: false }
        ]
    }

    function test_formatButton(data) {
        const raw = "{\"a\": 1, \"b\": [1, 2]}\n"
        const viewer = open(write(data.name, raw))
        compare(part(viewer, "formatbut").visible, data.shown)
        // without the button Ctrl+R changes nothing that shows
        keyClick(Qt.Key_R, Qt.ControlModifier)
        const text = part(viewer, "imageitem")
        if (!data.shown) {
            compare(text.text, raw)
            compare(GYCConstants.mainwindowOverrideTitleSuffix, "")
        } else {
            // (read anew)
            if (data.md)
                tryCompare(part(viewer, "htmldisplay_txt"), "text", raw)
            else
                tryCompare(text, "text", GYCTextProcessing.prettifyJSON(raw))
            verify(text.text !== raw || !text.visible)
            compare(GYCConstants.mainwindowOverrideTitleSuffix, " (processed)")
        }
        compare(part(viewer, "htmldisplay").visible, data.shown && data.md === true)
    }

    function test_jsonProcessedTwice() {
        const raw = "{\"name\": \"glimmora\", \"list\": [1, 2, 3]}"
        const path = write("twice.json", raw)
        const viewer = open(path)
        const text = part(viewer, "imageitem")
        compare(text.text, raw)

        keyClick(Qt.Key_R, Qt.ControlModifier)
        tryCompare(text, "text", GYCTextProcessing.prettifyJSON(raw))
        verify(text.text.split("\n").length > 3)
        compare(GYCConstants.mainwindowOverrideTitleSuffix, " (processed)")
        compare(part(viewer, "formatbut").opacity > 0, true)

        // each switch reads the file again
        const changed = "{\"changed\": true}"
        gyNative.writeFile(path, changed)
        keyClick(Qt.Key_R, Qt.ControlModifier)
        tryCompare(text, "text", changed)
        compare(GYCConstants.mainwindowOverrideTitleSuffix, "")

        // a left click on the button does the same
        mouseClick(part(viewer, "formatmouse"))
        tryCompare(text, "text", GYCTextProcessing.prettifyJSON(changed))
    }

    function test_markdownRendered() {
        // the remote image is refused, not fetched
        ignoreWarning(/Only local files are read here: http/)
        const before = gyHttp.requestCount()
        const md = "# Heading\n\nSome *words* and a [link](https://example.invalid/).\n\n"
                 + "![remote](" + gyHttp.url("/video") + ")\n"
        const viewer = open(write("page.md", md))
        const text = part(viewer, "imageitem")
        const html = part(viewer, "htmldisplay")
        compare(text.text, md)
        compare(html.visible, false)

        keyClick(Qt.Key_R, Qt.ControlModifier)
        tryCompare(html, "visible", true)
        compare(text.visible, false)
        compare(text.text, "")
        const rendered = part(viewer, "htmldisplay_txt")
        compare(rendered.text, md)
        compare(GYCConstants.mainwindowOverrideTitleSuffix, " (processed)")
        // the rendered page is white behind dark words, once laid out
        tryVerify(() => !rendered.busy && rendered.contentHeight > 0, 10000)
        waitForRendering(viewer)
        const shot = grabImage(html)
        compare(shot.pixel(html.width - 3, 3), Qt.rgba(1, 1, 1, 1))
        let dark = false
        for (let y = 5; y < 40 && !dark; ++y)
            for (let x = 5; x < 100 && !dark; ++x)
                dark = Qt.colorEqual(shot.pixel(x, y), "black") || shot.red(x, y) < 100
        verify(dark, "the heading is drawn")
        // the remote image is never asked for
        wait(500)
        compare(gyHttp.requestCount(), before)
        // keys still move the view and the search finds nothing in it
        keySpy.clear()
        keyClick(Qt.Key_End)
        compare(keySpy.count, 0)

        keyClick(Qt.Key_R, Qt.ControlModifier)
        tryCompare(html, "visible", false)
        tryCompare(text, "text", md)
    }

    // Pictures beside the file, in a folder whose name needs escaping: each
    // is decoded as every picture is, so a drawing is drawn by the decoder
    // process and one that inflates to 1 GiB is refused there (its place
    // stays blank).
    function test_markdownPictures() {
        const folder = dir + "/notes 100% #1"
        verify(gyNative.makeFolder(folder))
        verify(gyNative.writeGzip(folder + "/green.svgz",
                                  '<svg xmlns="http://www.w3.org/2000/svg" width="60" height="40">'
                                  + '<rect width="60" height="40" fill="#00ff00"/></svg>'))
        const md = "# Pictures\n\n![green](green.svgz)\n\n![bomb](../inflates-1gib.svgz)\n"
        gyNative.writeFile(folder + "/pictures.md", md)
        const viewer = open(folder + "/pictures.md")
        const html = part(viewer, "htmldisplay")
        keyClick(Qt.Key_R, Qt.ControlModifier)
        tryCompare(html, "visible", true)
        // the drawing is shown, 60 x 40 below the heading, once it is decoded
        const green = () => {
            const shot = grabImage(html)
            let count = 0
            for (let y = 0; y < shot.height; ++y)
                for (let x = 0; x < 100; ++x)
                    count += Qt.colorEqual(shot.pixel(x, y), "#00ff00") ? 1 : 0
            return count
        }
        waitForRendering(viewer)
        tryVerify(() => green() > 0, 10000, "the drawing shows")
        compare(green(), 60 * 40)
    }

    // The red box in what item shows: found among every fourth pixel, then
    // measured along the row and the column through its middle.
    function redBox(item) {
        const shot = grabImage(item)
        const red = (x, y) => Qt.colorEqual(shot.pixel(x, y), "#ff0000")
        let seenX = -1
        let seenY = -1
        for (let y = 0; y < shot.height && seenX < 0; y += 4) {
            for (let x = 0; x < shot.width; x += 4) {
                if (red(x, y)) {
                    seenX = x
                    seenY = y
                    break
                }
            }
        }
        if (seenX < 0)
            return { width: 0, height: 0, left: -1 }
        let left = seenX
        let right = seenX
        while (left > 0 && red(left - 1, seenY))
            left -= 1
        while (right < shot.width - 1 && red(right + 1, seenY))
            right += 1
        const middle = Math.floor((left + right) / 2)
        let top = seenY
        let bottom = seenY
        while (top > 0 && red(middle, top - 1))
            top -= 1
        while (bottom < shot.height - 1 && red(middle, bottom + 1))
            bottom += 1
        return { width: right - left + 1, height: bottom - top + 1, left: left }
    }

    // A picture wider than the view is drawn fitted to the view's width,
    // whether it stands in a line of text (where Qt's text would draw
    // nothing of it, or draw it below a line kept as tall as the picture)
    // or in a paragraph of its own (cut at the view's edge), however its
    // address is written.
    function test_markdownPicturesFitted_data() {
        return [
            { tag: "in a line", md: "# Notes\n\nInline: ![wide](wide.png)\n\nEnd.\n" },
            { tag: "in a paragraph of its own", md: "# Notes\n\n![wide](wide.png)\n\nEnd.\n" },
            { tag: "through a reference", md: "# Notes\n\nInline: ![wide][w]\n\n[w]: <wide.png>\n" },
            { tag: "by an absolute path", md: "# Notes\n\nInline: ![wide](FOLDER/wide.png)\n" },
            { tag: "by a file address", md: "# Notes\n\nInline: ![wide](file://FOLDER/wide.png)\n" }
        ]
    }

    function test_markdownPicturesFitted(data) {
        const folder = dir + "/fitted"
        verify(gyNative.makeFolder(folder))
        verify(gyNative.saveImage(folder + "/wide.png", "#ff0000", 640, 240))
        const viewer = open(write("fitted/notes.md", data.md.replace("FOLDER", folder)))
        const html = part(viewer, "htmldisplay")
        keyClick(Qt.Key_R, Qt.ControlModifier)
        tryCompare(html, "visible", true)
        tryVerify(() => viewer.markdownWidth > 400, 5000)
        const box = () => redBox(html)
        // all of it in view, right under the line before it, fitted to the
        // text's width as it is (the window may still fit itself to the
        // text, and the width follow)
        let drawn = null
        let fitted = 0
        tryVerify(() => {
            fitted = Math.floor(viewer.markdownWidth)
            drawn = box()
            return Math.abs(drawn.width - fitted) <= 2 && Math.abs(drawn.height - Math.round(240 * fitted / 640)) <= 2
        }, 30000, "the picture is drawn fitted to the view")
        verify(drawn.left >= 5, JSON.stringify(drawn))
    }

    // A rendered text drawn anew once it shows (laid out for a narrower
    // window, or drawn further down as the view scrolls) is drawn where the
    // view is, not where it would be if nothing around it were moved.
    function test_markdownRedrawnInPlace_data() {
        let lines = ""
        for (let i = 0; i < 150; ++i)
            lines += "Line " + i + "\n\n"
        return [
            { tag: "a narrower window", md: "# Notes\n\n![wide](wide.png)\n\nEnd.\n", narrower: true },
            { tag: "scrolled to the end", md: "# Notes\n\n" + lines + "![wide](wide.png)\n\nEnd.\n", narrower: false }
        ]
    }

    function test_markdownRedrawnInPlace(data) {
        const folder = dir + "/redrawn"
        verify(gyNative.makeFolder(folder))
        verify(gyNative.saveImage(folder + "/wide.png", "#ff0000", 640, 240))
        const viewer = open(write("redrawn/notes.md", data.md))
        const html = part(viewer, "htmldisplay")
        const text = part(viewer, "htmldisplay_txt")
        const flick = part(viewer, "flickme")
        keyClick(Qt.Key_R, Qt.ControlModifier)
        tryCompare(html, "visible", true)
        // the window has fitted itself to the area, and the text shows
        tryCompare(flick, "width", 480, 10000)
        tryCompare(viewer, "markdownWidth", 470, 10000)
        tryVerify(() => text.contentHeight > 0 && !text.busy, 30000)
        if (data.narrower) {
            verify(redBox(viewer).width > 0)
            GYCConstants.imageAvailableSize = Qt.size(440, 350)
            tryCompare(viewer, "markdownWidth", 430, 10000)
        } else {
            // the picture lies below what was drawn so far
            compare(redBox(viewer).width, 0)
            flick.contentY = flick.contentHeight - flick.height
        }
        const fitted = Math.floor(viewer.markdownWidth)
        let drawn = null
        tryVerify(() => {
            drawn = redBox(viewer)
            return Math.abs(drawn.width - fitted) <= 2 && Math.abs(drawn.height - Math.round(240 * fitted / 640)) <= 2
        }, 30000, "the picture is drawn fitted to the view")
        // at the text's left edge, 5 into the view
        compare(drawn.left, 5, JSON.stringify(drawn))
    }

    // A text of thousands of distinct characters is drawn with Qt's own
    // glyphs, in the text laid out whole and in a stretch of a large file:
    // the window keeps a glyph of the font's own for every character it has
    // drawn that way (half a megabyte each on software OpenGL). The window
    // answers throughout.
    function test_manyDistinctCharacters_data() {
        return [
            { tag: "laid out whole", lines: 75 },
            { tag: "a stretch of a large file", lines: 6000 }
        ]
    }

    function test_manyDistinctCharacters(data) {
        // 3,000 ideographs, each once in the first 75 lines
        const lines = []
        for (let k = 0; k < data.lines; ++k) {
            let line = ""
            for (let i = 0; i < 40; ++i)
                line += String.fromCharCode(0x4e00 + (k * 40 + i) % 3000)
            lines.push(line)
        }
        const viewer = open(write("distinct" + data.lines + ".txt", lines.join("\n") + "\n"))
        const text = part(viewer, "imageitem")
        compare(part(viewer, "large").active, data.lines > 75)
        tryVerify(() => text.text.startsWith(lines[0]), 10000)
        compare(text.renderType, TextEdit.QtRendering)
        // the window answers: the search box opens and finds
        startSearch(viewer, lines[50].slice(3, 6))
        keyClick(Qt.Key_Return)
        tryVerify(() => text.selectedText !== "", 30000)
        compare(text.selectedText, lines[50].slice(3, 6))
        keyClick(Qt.Key_Escape)
    }

    // count distinct characters from every plane that has characters, of
    // many scripts, spread evenly over them: none a control, a format
    // character or a surrogate, and none of the scripts whose layout asks
    // for OpenType fonts (Syriac to Sinhala, Khmer, and their supplements),
    // for each of which Qt logs a warning about every font without it.
    function distinctCharacters(count) {
        const ranges = [[0xa1, 0x6ff], [0xe00, 0x177f], [0x1800, 0x19df], [0x1a00, 0x1c7f], [0x1d00, 0x1fff],
                        [0x2070, 0xa82f], [0xa840, 0xa8df], [0xa900, 0xd7ff], [0x10000, 0x111df],
                        [0x11200, 0x11fbf], [0x12000, 0x1ffff],
                        [0x20000, 0x2a6df], [0x30000, 0x3134a]]
        const total = ranges.reduce((sum, r) => sum + r[1] - r[0] + 1, 0)
        const characters = []
        for (let k = 0; k < count; ++k) {
            let at = Math.floor(k * total / count)
            for (const r of ranges) {
                if (at <= r[1] - r[0]) {
                    characters.push(String.fromCodePoint(r[0] + at))
                    break
                }
                at -= r[1] - r[0] + 1
            }
        }
        return characters
    }

    // presses a key in every turn of the event loop while loading() holds
    property var loading: null
    property int keysWhileLoading: 0
    Timer {
        id: keysWhileLoadingTimer
        interval: 1
        repeat: true
        running: testcase.loading !== null
        onTriggered: {
            if (testcase.loading()) {
                testcase.keyClick(Qt.Key_E)
                ++testcase.keysWhileLoading
            }
        }
    }

    // A text of many thousands of distinct characters, of many scripts,
    // costs seconds to lay out the first time (each character not in the
    // text's font is looked for in the fonts installed): the window answers
    // meanwhile. A key pressed after the text was read and before it is in
    // the text item is taken; then the text shows, whole or a stretch of a
    // large file, and is searched, and shown at a new font size.
    function test_manyDistinctCharactersAnswering_data() {
        return [
            { tag: "laid out whole", large: false },
            { tag: "a stretch of a large file", large: true }
        ]
    }

    function test_manyDistinctCharactersAnswering(data) {
        // a size of its own: what Qt has loaded for another test is no help
        GYCSettings.textFontPointSize = 15
        const characters = distinctCharacters(25000)
        const lines = []
        for (let k = 0; k < characters.length; k += 60)
            lines.push(characters.slice(k, k + 60).join(""))
        let content = lines.join("\n") + "\n"
        if (data.large)
            content += Array.from({ length: 10000 }, (v, i) => "line " + i).join("\n") + "\n"
        GYCConstants.currentSource = write("distinct-scripts" + (data.large ? "-large" : "") + ".txt", content)
        keysWhileLoading = 0
        const viewer = createTemporaryObject(txtComponent, testcase)
        verify(viewer !== null)
        const text = part(viewer, "imageitem")
        const large = part(viewer, "large")
        // the text (the stretch) read, not yet in the text item
        loading = data.large ? () => large.reading && large.file.readText() !== "" && text.text === ""
                             : () => viewer.textLines > 0 && text.text === ""
        tryVerify(() => text.text.startsWith(lines[0] + "\n" + lines[1]), 60000, "the text shows")
        loading = null
        compare(GYCConstants.imageStatus, Image.Ready)
        compare(large.active, data.large)
        if (!data.large)
            compare(text.text, content)
        verify(keysWhileLoading > 0, "keys were pressed while the text was laid out")
        compare(keySpy.signalArguments.filter(args => args[1] === Qt.Key_E).length, keysWhileLoading)
        compare(text.renderType, TextEdit.QtRendering)

        // found, also where it lies far from the start
        const term = lines[200].slice(20, 24)
        startSearch(viewer, term)
        keyClick(Qt.Key_Return)
        tryVerify(() => text.selectedText === term, 30000, "the match is selected")
        keyClick(Qt.Key_Escape)

        // a new size, once its fonts are loaded
        keyClick(Qt.Key_Plus, Qt.ControlModifier)
        compare(GYCSettings.textFontPointSize, 16)
        tryVerify(() => text.font.pointSize === 16, 60000, "the text is laid out at the new size")
        verify(text.text.includes(lines[200]))
    }

    function test_fontSize_data() {
        return [
            { tag: "Ctrl+Plus", start: 10, key: Qt.Key_Plus, mods: Qt.ControlModifier, stored: 11 },
            { tag: "Ctrl+Equal", start: 10, key: Qt.Key_Equal, mods: Qt.ControlModifier, stored: 11 },
            { tag: "Ctrl+Plus has no limit", start: 300, key: Qt.Key_Plus, mods: Qt.ControlModifier, stored: 301 },
            { tag: "Ctrl+Plus below 4", start: 2, key: Qt.Key_Plus, mods: Qt.ControlModifier, stored: 3 },
            { tag: "Ctrl+Minus", start: 10, key: Qt.Key_Minus, mods: Qt.ControlModifier, stored: 9 },
            { tag: "Ctrl+Minus at 4", start: 4, key: Qt.Key_Minus, mods: Qt.ControlModifier, stored: 4 },
            { tag: "Ctrl+Minus below 4", start: 2, key: Qt.Key_Minus, mods: Qt.ControlModifier, stored: 4 },
            { tag: "Ctrl+0", start: 20, key: Qt.Key_0, mods: Qt.ControlModifier, stored: 12 },
            { tag: "Ctrl+Shift+Plus", start: 10, key: Qt.Key_Plus, mods: Qt.ControlModifier | Qt.ShiftModifier, stored: 10 },
            { tag: "Plus alone", start: 10, key: Qt.Key_Plus, mods: Qt.NoModifier, stored: 10 }
        ]
    }

    function test_fontSize(data) {
        GYCSettings.textFontPointSize = data.start
        const viewer = open(write("font.txt", "some text\nin two lines\n"))
        const text = part(viewer, "imageitem")
        compare(text.font.pointSize, Math.max(4, data.start))
        keyClick(data.key, data.mods)
        compare(GYCSettings.textFontPointSize, data.stored)
        compare(text.font.pointSize, Math.max(4, data.stored))
        compare(part(viewer, "htmldisplay_txt").font.pointSize, Math.max(4, data.stored))
    }

    function test_keys_data() {
        const many = Array.from({ length: 300 }, (v, i) => "line " + i).join("\n")
        return [
            { tag: "Down, short text", text: "short", key: Qt.Key_Down, mods: Qt.NoModifier, passed: false, moves: false },
            { tag: "Up, short text", text: "short", key: Qt.Key_Up, mods: Qt.NoModifier, passed: false, moves: false },
            { tag: "Right, wrapped", text: many, key: Qt.Key_Right, mods: Qt.NoModifier, passed: false, moves: false },
            { tag: "Down, long text", text: many, key: Qt.Key_Down, mods: Qt.NoModifier, passed: false, moves: true },
            { tag: "Shift+Down, long text", text: many, key: Qt.Key_Down, mods: Qt.ShiftModifier, passed: false, moves: true },
            { tag: "Ctrl+Down, long text", text: many, key: Qt.Key_Down, mods: Qt.ControlModifier, passed: false, moves: true },
            { tag: "Page Down", text: many, key: Qt.Key_PageDown, mods: Qt.NoModifier, passed: false, moves: true },
            { tag: "End", text: many, key: Qt.Key_End, mods: Qt.NoModifier, passed: false, moves: true },
            { tag: "E", text: many, key: Qt.Key_E, mods: Qt.NoModifier, passed: true, moves: false },
            { tag: "Escape", text: many, key: Qt.Key_Escape, mods: Qt.NoModifier, passed: true, moves: false },
            { tag: "Ctrl+O", text: many, key: Qt.Key_O, mods: Qt.ControlModifier, passed: true, moves: false }
        ]
    }

    function test_keys(data) {
        const viewer = open(write("keys.txt", data.text))
        const flick = part(viewer, "flickme")
        // the view follows the area from the start timer's second run on
        tryCompare(flick, "height", 350)
        keyClick(data.key, data.mods)
        // the modifier keys pressed on the way are keys of their own
        const passed = keySpy.signalArguments.filter(args => args[1] === data.key)
        compare(passed.length, data.passed ? 1 : 0)
        if (data.passed)
            compare(passed[0][0], data.mods)
        if (data.moves)
            tryVerify(() => flick.contentY > 0, 2000)
        else {
            wait(50)
            compare(flick.contentY, 0)
            compare(flick.contentX, 0)
        }
    }

    function test_ctrlDownStepsOneLine() {
        const viewer = open(write("steps.txt", Array.from({ length: 101 }, (v, i) => "line " + i).join("\n")))
        const flick = part(viewer, "flickme")
        const bar = part(viewer, "vBar")
        tryCompare(flick, "height", 350)
        keyClick(Qt.Key_Down, Qt.ControlModifier)
        fuzzyCompare(bar.position, 1 / 100, 1e-9)
        keyClick(Qt.Key_Home)
        compare(flick.contentY, 0)
        keyClick(Qt.Key_End)
        compare(flick.contentY, flick.contentHeight - flick.height)
    }

    function test_wrap() {
        const line = Array.from({ length: 200 }, (v, i) => "word" + i).join(" ")
        const viewer = open(write("wrap.txt", line))
        const flick = part(viewer, "flickme")
        const text = part(viewer, "imageitem")
        tryCompare(flick, "width", 480)
        verify(text.lineCount > 1)
        compare(flick.contentWidth, flick.width)
        verify(text.width <= flick.width - 10)

        GYCSettings.textWordWrap = false
        compare(text.lineCount, 1)
        verify(text.width > flick.width)
        compare(flick.contentWidth, part(viewer, "cont").width + part(viewer, "vBar").width)
        keyClick(Qt.Key_Right)
        tryVerify(() => flick.contentX > 0, 2000)

        GYCSettings.textWordWrap = true
        verify(text.lineCount > 1)
        compare(flick.contentWidth, flick.width)
    }

    function test_missingFile() {
        ignoreWarning(/File does not exist/)
        const viewer = open(dir + "/nothing here.txt")
        const text = part(viewer, "imageitem")
        compare(text.text, "")
        compare(part(viewer, "formatbut").visible, false)
        const menu = openContextMenu(viewer)
        compare(part(viewer, "copyselection").enabled, false)
        compare(part(viewer, "searchselection").enabled, false)
        compare(part(viewer, "selectall").enabled, true)
        menu.close()
    }

    // The text's right-click menu, opened by a right click on the text.
    function openContextMenu(viewer) {
        mouseClick(part(viewer, "imageitem"), 20, 10, Qt.RightButton)
        const menu = part(viewer, "contextmenu")
        tryCompare(menu, "opened", true)
        return menu
    }

    // The menu is made by the first right click; each entry acts on the
    // text and its selection.
    function test_contextMenu_data() {
        const all = "alpha beta gamma"
        return [
            { tag: "copy selection", entry: "copyselection", select: [6, 10], clipboard: "beta" },
            { tag: "copy selection, nothing selected", entry: "copyselection", enabled: false },
            { tag: "search for the selection", entry: "searchselection", select: [11, 16], search: "gamma" },
            { tag: "search, nothing selected", entry: "searchselection", enabled: false },
            { tag: "select all", entry: "selectall", selected: all },
            { tag: "select all, a part selected", entry: "selectall", select: [0, 5], selected: all },
            { tag: "copy all", entry: "copyall", select: [0, 5], clipboard: all }
        ]
    }

    function test_contextMenu(data) {
        const viewer = open(write("menu.txt", "alpha beta gamma"))
        const text = part(viewer, "imageitem")
        verify(findChild(viewer, "contextmenu") === null)
        gyNative.setClipboardText("before")
        if (data.select)
            text.select(data.select[0], data.select[1])
        const menu = openContextMenu(viewer)
        const entry = part(viewer, data.entry)
        compare(entry.enabled, data.enabled !== false)
        mouseClick(entry)
        if (data.enabled === false) {
            // a greyed entry does nothing and leaves the menu open
            wait(50)
            compare(menu.visible, true)
            menu.close()
        }
        tryCompare(menu, "visible", false)
        compare(gyNative.clipboardText(), data.clipboard || "before")
        if (data.selected)
            compare(text.selectedText, data.selected)
        const box = part(viewer, "searchrect")
        compare(box.shown, data.search !== undefined)
        if (data.search) {
            const input = part(viewer, "searchinput")
            compare(input.text, data.search)
            tryVerify(() => input.activeFocus)
            compare(GYCConstants.menuIsOpen, true)
        }
        // the same menu again
        compare(openContextMenu(viewer), menu)
        menu.close()
    }

    // The corner buttons' right-click menus: one entry doing what the
    // button does, an open menu of the program while shown.
    function test_cornerButtonMenus_data() {
        return [
            { tag: "search", mouse: "searchmouse", menu: "searchmenu", text: "Search in file" },
            { tag: "process", mouse: "formatmouse", menu: "formatmenu", text: "Process text" },
            { tag: "settings", mouse: "settingsmouse", menu: "settingsmenu", text: "Show settings" }
        ]
    }

    function test_cornerButtonMenus(data) {
        const viewer = open(write("corner.json", "{\"a\": 1}"))
        const mouse = part(viewer, data.mouse)
        verify(findChild(viewer, data.menu) === null)
        mouseClick(mouse, mouse.width / 2, mouse.height / 2, Qt.RightButton)
        const menu = part(viewer, data.menu)
        tryCompare(menu, "opened", true)
        compare(GYCConstants.menuIsOpen, true)
        compare(menu.count, 1)
        const entry = menu.itemAt(0)
        compare(entry.text, data.text)

        // closeAllMenus closes it, as a later start does
        GYCNotify.closeAllMenus()
        tryCompare(menu, "visible", false)
        compare(GYCConstants.menuIsOpen, false)

        mouseClick(mouse, mouse.width / 2, mouse.height / 2, Qt.RightButton)
        tryCompare(menu, "opened", true)
        mouseClick(entry)
        tryCompare(menu, "visible", false)
        if (data.menu === "searchmenu") {
            compare(part(viewer, "searchrect").shown, true)
            tryVerify(() => part(viewer, "searchinput").activeFocus)
        } else if (data.menu === "formatmenu") {
            compare(GYCConstants.mainwindowOverrideTitleSuffix, " (processed)")
            tryCompare(part(viewer, "imageitem"), "text", GYCTextProcessing.prettifyJSON("{\"a\": 1}"))
        } else {
            tryCompare(part(viewer, "settingsrect"), "opacity", 1)
        }
    }

    // However a menu of the viewer closes (by an entry, by Escape, by a
    // click beside it), the keys scroll the text again at once, without a
    // click on it, in a small file and in a large one.
    function test_keysAfterMenu_data() {
        const rows = []
        for (const large of [false, true]) {
            const file = large ? "large file" : "small file"
            rows.push({ tag: "Copy all content, " + file, large: large, close: "copyall" })
            rows.push({ tag: "Select all, " + file, large: large, close: "selectall" })
            rows.push({ tag: "Escape, " + file, large: large, close: "escape" })
            rows.push({ tag: "click beside, " + file, large: large, close: "beside" })
        }
        rows.push({ tag: "settings button's menu, its entry", corner: "settings", close: "entry" })
        rows.push({ tag: "settings button's menu, Escape", corner: "settings", close: "escape" })
        rows.push({ tag: "format button's menu, Escape", corner: "format", close: "escape" })
        return rows
    }

    function test_keysAfterMenu(data) {
        const viewer = open(write(data.corner === "format" ? "keys.json" : "keys.log", log(data.large ? 6000 : 400)))
        const flick = part(viewer, "flickme")
        const bar = part(viewer, "vBar")
        tryCompare(flick, "height", 350)
        compare(part(viewer, "large").active, data.large === true)

        let menu
        if (data.corner) {
            const mouse = part(viewer, data.corner + "mouse")
            mouseClick(mouse, mouse.width / 2, mouse.height / 2, Qt.RightButton)
            menu = part(viewer, data.corner + "menu")
            tryCompare(menu, "opened", true)
        } else {
            menu = openContextMenu(viewer)
        }
        if (data.close === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.close === "beside")
            mouseClick(testcase, testcase.width - 5, testcase.height - 5)
        else
            mouseClick(data.corner ? menu.itemAt(0) : part(viewer, data.close))
        tryCompare(menu, "visible", false)

        keyClick(Qt.Key_End)
        tryVerify(() => bar.position > 0 && bar.position + bar.size > 1 - 1e-6, 10000,
                  "End: " + bar.position + " + " + bar.size)
        keyClick(Qt.Key_Home)
        tryVerify(() => bar.position === 0 && flick.contentY === 0, 10000, "Home: " + bar.position)
        keyClick(Qt.Key_PageDown)
        tryVerify(() => flick.contentY > 0, 10000, "Page Down")
        verify(part(viewer, "imageitem").activeFocus)
    }

    // A corner button's tooltip is made on its first hover and shows while
    // the pointer is there, except over what the button opened.
    function test_cornerButtonTooltip() {
        const viewer = open(write("tooltip.txt", "text"))
        const mouse = part(viewer, "settingsmouse")
        verify(findChild(viewer, "cornertooltip") === null)
        mouseMove(mouse, mouse.width / 2, mouse.height / 2)
        const tip = part(viewer, "cornertooltip")
        tryCompare(tip, "visible", true)
        compare(tip.text, "settings specific for text files")
        mouseMove(viewer, 100, 100)
        tryCompare(tip, "visible", false)

        // while the panel is open the tooltip stays away
        mouseClick(mouse)
        tryCompare(part(viewer, "settingsrect"), "opacity", 1)
        mouseMove(mouse, mouse.width / 2 + 1, mouse.height / 2)
        tryVerify(() => mouse.containsMouse)
        wait(50)
        compare(tip.visible, false)
    }

    // The scroll bar: it follows the view, its handle shows while it is
    // used, a drag moves the view and a press beside the handle brings it
    // there.
    function test_scrollBar() {
        const viewer = open(write("bar.log", log(400)))
        const flick = part(viewer, "flickme")
        const bar = part(viewer, "vBar")
        const handle = part(bar, "handle")
        tryCompare(flick, "height", 350)
        compare(bar.x, flick.width - bar.width)
        // it ends above the settings button in the corner
        compare(bar.height, flick.height - part(viewer, "settingsbut").height)
        compare(bar.position, 0)
        fuzzyCompare(bar.size, flick.height / flick.contentHeight, 1e-9)
        verify(bar.size < 0.2)
        compare(handle.opacity, 0)

        // the view moved by keys: the bar follows
        keyClick(Qt.Key_End)
        fuzzyCompare(bar.position, 1 - bar.size, 1e-9)
        verify(handle.y + handle.height > bar.height - 3)
        keyClick(Qt.Key_Home)
        compare(bar.position, 0)
        compare(handle.y, 2)

        // hovered, the handle shows; left, it fades
        mouseMove(bar, bar.width / 2, handle.y + 5)
        tryCompare(handle, "opacity", 0.75)
        tryCompare(bar, "opacity", 1)
        mouseMove(viewer, 100, 100)
        tryCompare(handle, "opacity", 0, 3000)

        // dragged by the handle: the grip stays under the pointer
        const grip = handle.y + 5
        mousePress(bar, bar.width / 2, grip)
        mouseMove(bar, bar.width / 2, grip + 40)
        mouseMove(bar, bar.width / 2, grip + 100)
        verify(bar.pressed)
        fuzzyCompare(handle.y, 2 + 100, 1)
        fuzzyCompare(flick.contentY, bar.position * flick.contentHeight, 1e-6)
        verify(flick.contentY > 0)
        // and no further than the end
        mouseMove(bar, bar.width / 2, bar.height + 200)
        mouseRelease(bar, bar.width / 2, bar.height + 200)
        fuzzyCompare(flick.contentY, flick.contentHeight - flick.height, 1e-6)
        // the text keeps the keys
        verify(part(viewer, "imageitem").activeFocus)

        // a press beside the handle centres it there
        keyClick(Qt.Key_Home)
        mouseClick(bar, bar.width / 2, bar.height / 2)
        fuzzyCompare(handle.y + handle.height / 2, bar.height / 2, 1)
        verify(flick.contentY > 0)
    }

    // Unwrapped, a long line gets a horizontal bar that moves the view sideways.
    function test_horizontalScrollBar() {
        GYCSettings.textWordWrap = false
        const viewer = open(write("wide.txt", "x".repeat(2000) + "\nshort\n"))
        const flick = part(viewer, "flickme")
        const bar = part(viewer, "hBar")
        tryCompare(flick, "width", 480)
        compare(bar.y, flick.height - bar.height)
        // between the search button and the settings button
        const searchbut = part(viewer, "searchbut")
        compare(bar.x, searchbut.x + searchbut.width)
        compare(bar.x + bar.width, part(viewer, "settingsbut").x)
        verify(bar.size < 0.5)
        bar.position = 0.5
        fuzzyCompare(flick.contentX, 0.5 * flick.contentWidth, 1e-6)
        flick.contentX = 0
        compare(bar.position, 0)
        const handle = part(bar, "handle")
        mouseClick(bar, bar.width / 2, bar.height / 2)
        fuzzyCompare(handle.x + handle.width / 2, bar.width / 2, 1)
        fuzzyCompare(flick.contentX, bar.position * flick.contentWidth, 1e-6)
    }

    // Every bar's handle keeps a length a pointer can grab, lies under no
    // corner button (nor the search box) at either end of its track, and a
    // drag from its centre takes the view to either end, in a small file and
    // in a large one, whose vertical bar stands for the whole file.
    function test_scrollBarHandleReachable_data() {
        const wide = "x".repeat(20000)
        return [
            { tag: "vertical, long text", name: "long.log", content: log(2000), bar: "vBar" },
            { tag: "vertical, large file", name: "large.log", content: log(6000), bar: "vBar", large: true },
            { tag: "horizontal, long line", name: "wide.txt", content: wide + "\nshort\n", bar: "hBar" },
            { tag: "horizontal, long line, format button", name: "wide.json", content: "[\"" + wide + "\"]", bar: "hBar",
              format: true },
            { tag: "horizontal, long line, search box open", name: "wide.txt", content: wide + "\nshort\n", bar: "hBar",
              search: true }
        ]
    }

    function test_scrollBarHandleReachable(data) {
        GYCSettings.textWordWrap = false
        const viewer = open(write(data.name, data.content))
        const flick = part(viewer, "flickme")
        const bar = part(viewer, data.bar)
        const handle = part(bar, "handle")
        const vertical = data.bar === "vBar"
        tryCompare(flick, "height", 350)
        tryCompare(flick, "width", 480)
        compare(part(viewer, "large").active, data.large === true)
        compare(part(viewer, "formatbut").visible, data.format === true)
        if (data.search) {
            part(viewer, "searchrect").show()
            tryCompare(part(viewer, "searchrect"), "width", 150)
        }
        verify(bar.size < 0.05, String(bar.size))
        const length = () => vertical ? bar.height : bar.width
        const handleStart = () => vertical ? handle.y : handle.x
        const handleLength = () => vertical ? handle.height : handle.width

        // The handle: long enough, and a press at its centre reaches the
        // bar, not a button lying over it.
        const grab = () => {
            verify(handleLength() >= 20, String(handleLength()))
            const centre = handle.mapToItem(viewer, handle.width / 2, handle.height / 2)
            for (const name of ["searchbut", "searchrect", "formatbut", "settingsbut"]) {
                const item = part(viewer, name)
                if (item.visible)
                    verify(!item.contains(item.mapFromItem(viewer, centre.x, centre.y)), name + " lies over the handle")
            }
            return bar.mapFromItem(viewer, centre.x, centre.y)
        }
        // (a large file places its first line at the view's top)
        const atStart = () => bar.position === 0 && (data.large ? firstLineInView(viewer) === 0
                                                               : (vertical ? flick.contentY : flick.contentX) === 0)
        const atEnd = () => bar.position > 0 && bar.position + bar.size > 1 - 1e-6

        // at the start, the handle at the track's start
        compare(bar.position, 0)
        compare(handleStart(), bar.padding)
        let from = grab()
        const beyond = length() + 50
        mouseDrag(bar, from.x, from.y, vertical ? 0 : beyond, vertical ? beyond : 0)
        tryVerify(atEnd, 10000, "dragged to the end: " + bar.position + " + " + bar.size)
        if (data.large)
            tryVerify(() => inView(viewer).indexOf("line 5999 ") >= 0, 10000)
        else if (vertical)
            compare(flick.contentY, flick.contentHeight - flick.height)
        else
            compare(flick.contentX, flick.contentWidth - flick.width)

        // at the end, the handle at the track's end
        fuzzyCompare(handleStart() + handleLength(), length() - bar.padding, 1)
        from = grab()
        mouseDrag(bar, from.x, from.y, vertical ? 0 : -beyond, vertical ? -beyond : 0)
        tryVerify(atStart, 10000, "dragged to the start: " + bar.position)
        compare(handleStart(), bar.padding)
    }

    function test_destruction() {
        GYCConstants.currentSource = write("gone.txt", "text that goes")
        const viewer = txtComponent.createObject(testcase)
        compare(viewer.objectName, "GYTxt")
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
        GYCConstants.menuIsOpen = true
        focusSpy.clear()
        viewer.destroy()
        tryCompare(GYCConstants, "menuIsOpen", false)
        compare(focusSpy.count, 1)
    }

    // A log of count lines of 100 bytes each, numbered; words holds lines
    // of its own by their numbers.
    function log(count, words) {
        const lines = []
        for (let i = 0; i < count; ++i) {
            const line = (words && words[i]) ? words[i] : "line " + i
            lines.push(line + " ".repeat(99 - line.length))
        }
        return lines.join("\n") + "\n"
    }

    // The lines in view, as text.
    function inView(viewer) {
        const text = part(viewer, "imageitem")
        const flick = part(viewer, "flickme")
        const from = text.positionAt(0, flick.contentY - text.y)
        const to = text.positionAt(1e7, flick.contentY + flick.height - 1 - text.y)
        return text.text.substring(from, to)
    }

    // The number of the first "line N" in view.
    // A large file's view has settled: on a busy machine the text's width
    // may still change after the first stretch, and the stretch read anew
    // for it puts back the top it kept, undoing a scroll that came first.
    function settle(viewer) {
        const large = part(viewer, "large")
        tryVerify(() => !large.reading && large.keptTop < 0, 10000, "the view has settled")
    }

    function firstLineInView(viewer) {
        const found = /line (\d+)/.exec(inView(viewer))
        return found ? Number(found[1]) : -1
    }

    // No character is cut: no stand-in for undecodable bytes, and every
    // surrogate of the four-byte characters with its pair.
    function wholeCharacters(s) {
        return s.indexOf("\uFFFD") < 0 && !/[\uD800-\uDFFF]/.test(s.replace(/\uD834\uDD1E/g, ""))
    }

    function writeAs(name, content, utf16) {
        const path = dir + "/" + name
        if (utf16)
            gyNative.writeUtf16(path, content)
        else
            gyNative.writeFile(path, content)
        return path
    }

    // Below the bound of what is laid out at once (512 KB, 10000 lines) a
    // file is shown whole, as ever. Above it, the beginning shows as fast,
    // with no notice, and the whole file is within reach: End shows its
    // last line, Home its first, the bar stands for the whole file, and
    // "Copy all content" copies all of it.
    function test_largeFile_data() {
        const words = Array.from({ length: 12000 }, (v, i) => "w" + i)
        return [
            { tag: "6000 lines of 100 bytes", content: log(6000, { 5999: "the last line" }),
              first: "line 0 ", last: "the last line" },
            { tag: "12000 lines of a few bytes", content: words.join("\n") + "\n", first: "w0\nw1\n", last: "w11999\n" },
            { tag: "UTF-16 after its mark", utf16: true,
              content: log(6000, { 0: "première ligne", 5999: "dernière ligne \u2713" }),
              first: "première ligne", last: "dernière ligne \u2713" },
            { tag: "one line of 1.8 MB of many-byte characters",
              content: "ä€\uD834\uDD1E".repeat(200000) + " the end", first: "ä€\uD834\uDD1Eä€", last: "\uD834\uDD1E the end" }
        ]
    }

    function test_largeFile(data) {
        const viewer = open(writeAs("large.log", data.content, data.utf16))
        const text = part(viewer, "imageitem")
        const flick = part(viewer, "flickme")
        const bar = part(viewer, "vBar")
        tryCompare(flick, "height", 350)
        compare(part(viewer, "cutnotice").visible, false)
        verify(text.text.startsWith(data.first), text.text.substring(0, 40))
        verify(text.text.length < data.content.length / 2, "a stretch is laid out, not the whole file")
        verify(wholeCharacters(text.text))
        verify(bar.size < 0.5)
        compare(bar.position, 0)

        keyClick(Qt.Key_End)
        tryVerify(() => inView(viewer).indexOf(data.last.trim()) >= 0, 10000, inView(viewer))
        verify(text.text.replace(/\s+$/, "").endsWith(data.last.trim()))
        fuzzyCompare(bar.position + bar.size, 1, 1e-6)
        verify(wholeCharacters(text.text))

        // the middle, by the bar
        const file = part(viewer, "large").file
        mouseClick(bar, bar.width / 2, bar.height / 2)
        tryVerify(() => !file.atEnd, 5000)
        verify(bar.position > 0.3 && bar.position < 0.7, String(bar.position))
        // (by the stretch's place in the file: a file that repeats itself
        // can begin and end a stretch in the middle with its own first and
        // last characters)
        verify(!file.atStart && file.start > file.textStart, String(file.start))
        verify(file.end < file.fileBytes, String(file.end))
        verify(wholeCharacters(text.text))

        keyClick(Qt.Key_Home)
        // (a file that repeats itself may show its first characters at the
        // top of a stretch in the middle too: the stretch is the file's start)
        tryVerify(() => file.atStart && inView(viewer).startsWith(data.first), 10000)
        compare(bar.position, 0)

        const menu = openContextMenu(viewer)
        mouseClick(part(viewer, "copyall"))
        tryCompare(menu, "visible", false)
        tryVerify(() => GYCScriptsOther.getClipboardContents() === data.content, 10000, "the whole file is copied")
        compare(part(viewer, "copynotice").visible, false)
    }

    // Scrolled down a page at a time, the lines follow one another to the
    // file's end, across every new stretch; a flick goes on across them.
    function test_largeFileScrolledThrough() {
        const viewer = open(write("through.log", log(6000)))
        const text = part(viewer, "imageitem")
        const flick = part(viewer, "flickme")
        tryCompare(flick, "height", 350)
        settle(viewer)
        let line = firstLineInView(viewer)
        compare(line, 0)
        const perPage = Math.floor(flick.height / text.cursorRectangle.height)
        let stretches = 0
        let start = part(viewer, "large").file.start
        const file = part(viewer, "large").file
        while (!file.atEnd || flick.contentY < flick.contentHeight - flick.height) {
            flick.contentY = Math.min(flick.contentY + flick.height, flick.contentHeight - flick.height)
            wait(0)
            const next = firstLineInView(viewer)
            verify(next >= line && next <= line + perPage + 1, line + " then " + next)
            line = next
            if (file.start !== start) {
                start = file.start
                ++stretches
            }
        }
        verify(stretches >= 5, String(stretches))
        verify(inView(viewer).indexOf("line 5999 ") >= 0)

        // flicked back up from the start of a stretch
        keyClick(Qt.Key_Home)
        tryVerify(() => firstLineInView(viewer) === 0, 10000)
        mouseClick(part(viewer, "vBar"), 5, part(viewer, "vBar").height / 2)
        tryVerify(() => firstLineInView(viewer) > 2000, 5000)
        const middle = firstLineInView(viewer)
        verify(middle < 4000, String(middle))
        for (let i = 0; i < 20; ++i) {
            keyClick(Qt.Key_PageUp)
            tryVerify(() => !flick.moving, 10000)
        }
        const up = firstLineInView(viewer)
        verify(up < middle - 20 * perPage, middle + " then " + up)
        verify(part(viewer, "large").file.start < 100 * (middle - 20 * perPage))
    }

    // The search covers the whole file, from the cursor on, wrapping at
    // either end, in any encoding, and selects the match in view.
    function test_largeFileSearch_data() {
        const words = { 100: "a needle near the start", 5900: "NEEDLE past the old bound", 5999: "last needle" }
        return [
            { tag: "UTF-8, folded", cs: false, term: "needle", content: log(6000, words),
              steps: [[false, 100], [false, 5900], [false, 5999], [false, 100], [true, 5999], [true, 5900]] },
            { tag: "UTF-8, case-sensitive", cs: true, term: "needle", content: log(6000, words),
              steps: [[false, 100], [false, 5999], [false, 100]] },
            { tag: "UTF-16, folded", cs: false, utf16: true, term: "needle", content: log(6000, words),
              steps: [[false, 100], [false, 5900], [true, 100]] },
            { tag: "a term beyond ASCII", cs: false, term: "ŒUVRE",
              content: log(6000, { 5500: "une œuvre", 5800: "l'Œuvre" }), steps: [[false, 5500], [false, 5800], [false, 5500]] },
            { tag: "nothing", cs: false, term: "absent", content: log(6000), steps: [[false, -1], [true, -1]] }
        ]
    }

    function test_largeFileSearch(data) {
        GYCSettings.textSearchCaseSensitive = data.cs
        const viewer = open(writeAs("search.log", data.content, data.utf16))
        const text = part(viewer, "imageitem")
        const box = part(viewer, "searchrect")
        const file = part(viewer, "large").file
        tryCompare(part(viewer, "flickme"), "height", 350)
        startSearch(viewer, data.term)
        for (const [back, line] of data.steps) {
            box.notFound = false
            text.deselect()
            if (back) {
                keyClick(Qt.Key_Return, Qt.ShiftModifier)
                keyRelease(Qt.Key_Shift, Qt.NoModifier)
            } else {
                keyClick(Qt.Key_Return)
            }
            if (line < 0) {
                tryCompare(box, "notFound", true, 30000)
                compare(text.selectedText, "")
                continue
            }
            tryVerify(() => text.selectedText !== "", 30000, "step to line " + line)
            compare(file.searching, false)
            compare(box.notFound, false)
            compare(text.selectedText.toLowerCase(), data.term.toLowerCase())
            // the match's line, in view
            const lineStart = text.text.lastIndexOf("\n", text.selectionStart) + 1
            const expected = data.content.split("\n")[line]
            compare(text.text.substring(lineStart, lineStart + expected.length), expected)
            tryVerify(() => inView(viewer).indexOf(expected) >= 0, 5000)
        }
    }

    // Windows line ends and bytes that are no UTF-8 leave every position
    // where it is: the match found is the one selected.
    function test_largeFileOddBytes_data() {
        return [
            { tag: "CRLF line ends", crlf: true },
            { tag: "bytes that are no UTF-8 before the match", crlf: false }
        ]
    }

    function test_largeFileOddBytes(data) {
        const lines = log(6000, { 5000: "une œuvre ici", 5999: "the end" }).split("\n")
        const path = dir + "/odd.log"
        if (data.crlf)
            gyNative.writeFile(path, lines.join("\r\n"))
        else
            // UTF-8 (its bytes written one by one) with a damaged byte in
            // every hundredth line: read as UTF-8 still
            gyNative.writeLatin1Then(path, lines.slice(0, 5000).map((line, i) => line.replace(/line/, i % 100 === 0 ? "caf\u00e9" : "caf\u00c3\u00a9")).join("\n") + "\n",
                                     lines.slice(5000).join("\n"))
        const viewer = open(path)
        const text = part(viewer, "imageitem")
        tryCompare(part(viewer, "flickme"), "height", 350)
        startSearch(viewer, "ŒUVRE")
        keyClick(Qt.Key_Return)
        tryVerify(() => text.selectedText !== "", 30000)
        compare(text.selectedText, "œuvre")
        keyClick(Qt.Key_Escape)
        tryCompare(part(viewer, "searchrect"), "visible", false)
        text.forceActiveFocus()
        tryVerify(() => text.activeFocus)
        keyClick(Qt.Key_End)
        tryVerify(() => inView(viewer).indexOf("the end") >= 0, 10000, JSON.stringify(inView(viewer).slice(-120)))
    }

    // Wrapped, a long line is held only in the part around what is shown
    // (all of a line is drawn as soon as any of it shows), and the view
    // still reads on through it, page by page. A long line next to the
    // lines held that does not fit in the room for long lines is held in
    // part, wrapped or not: the view shows it, and once at rest asks for
    // no further stretch (an unwrapped one shows in a line or two, always
    // near both ends of its stretch).
    function test_largeFileLongLinesHeldInPart_data() {
        const rows = Array.from({ length: 60 }, (v, i) => ("row " + i + " ").padEnd(10000, "x"))
        const afterShort = "short\n" + "abcdefghij".repeat(14336) + " the line's end\n"
        const wide = Array.from({ length: 4 }, (v, i) => ("wide " + i + " ").padEnd(55 * 1024, "z"))
        const pictures = "# Pictures\n" + Array.from({ length: 8000 }, (v, i) => "![p" + i + "](c" + i + ".png)").join(" ") + "\n"
        return [
            { tag: "a jump into a line of 1 MB", jump: true, content: log(2000) + "abcdefghij".repeat(100000) + "\n" + log(2000) },
            { tag: "a jump among lines of 60 KB", jump: true, content: Array.from({ length: 20 }, (v, i) => ("row " + i + " ").padEnd(60000, "y")).join("\n") },
            { tag: "a jump among lines of 10 KB", jump: true, content: rows.join("\n") + "\n" },
            { tag: "a line of 140 KB after a short one", content: afterShort, shows: "abcdefghij" },
            { tag: "four lines of 55 KB after a short one", content: "four wide lines\n" + wide.join("\n") + "\n", shows: "wide 0 zz" },
            { tag: "8,000 Markdown pictures as plain text", name: "pictures.md", content: pictures, shows: "![p0](c0.png) ![p1](c1.png)" },
            { tag: "a line of 140 KB after a short one, unwrapped", unwrapped: true, content: afterShort, shows: "abcdefghij" },
            { tag: "8,000 Markdown pictures as plain text, unwrapped", unwrapped: true, name: "pictures.md", content: pictures,
              shows: "![p0](c0.png) ![p1](c1.png)" },
            { tag: "a line of 140 KB, unwrapped, from the End", unwrapped: true, end: true, content: afterShort, shows: "abcdefghij the line's end" },
            { tag: "8,000 Markdown pictures, unwrapped, from the End", unwrapped: true, end: true, name: "pictures.md", content: pictures,
              shows: "![p7999](c7999.png)" }
        ]
    }

    function test_largeFileLongLinesHeldInPart(data) {
        GYCSettings.textWordWrap = !data.unwrapped
        const viewer = open(write(data.name ? data.name : "longlines.log", data.content))
        const flick = part(viewer, "flickme")
        const bar = part(viewer, "vBar")
        const large = part(viewer, "large")
        const file = large.file
        tryCompare(flick, "height", 350)
        verify(large.active)
        if (data.jump) {
            mouseClick(bar, bar.width / 2, bar.height / 2)
            tryVerify(() => !large.reading && !file.atStart && !file.atEnd, 10000)
            verify(file.end - file.start <= 32 * 1024 + 4, (file.end - file.start) + " bytes held")
            // on past the end of the part first held
            const firstEnd = file.end
            for (let i = 0; i < 80 && large.topOffset <= firstEnd; ++i) {
                keyClick(Qt.Key_PageDown)
                tryVerify(() => !flick.moving && !large.reading, 10000)
            }
            verify(large.topOffset > firstEnd, large.topOffset + " for " + firstEnd)
            verify(file.end - file.start <= 32 * 1024 + 4, (file.end - file.start) + " bytes held")
        } else {
            if (data.end)
                keyClick(Qt.Key_End)
            tryVerify(() => !large.reading && inView(viewer).indexOf(data.shows) >= 0, 10000,
                      JSON.stringify(inView(viewer).slice(0, 60)) + " for " + data.shows)
            verify(file.end - file.start <= 32 * 1024 + 4, (file.end - file.start) + " bytes held")
        }
        staysAtRest(viewer)
    }

    // Once at rest, the view asks for no further stretch: none is read
    // while the event loop turns over many times.
    function staysAtRest(viewer) {
        const large = part(viewer, "large")
        settle(viewer)
        const serial = large.readSerial
        const start = large.file.start
        const end = large.file.end
        for (let turn = 0; turn < 500 && large.readSerial === serial; ++turn)
            wait(0)
        compare(large.readSerial, serial, "no further stretch is asked for")
        compare(large.reading, false)
        compare(large.file.start, start)
        compare(large.file.end, end)
    }

    // Long lines unwrapped: a stretch still holds a few screens of them,
    // so the keys scroll and the view reads on.
    function test_largeFileLongLinesUnwrapped() {
        GYCSettings.textWordWrap = false
        const rows = Array.from({ length: 300 }, (v, i) => ("row " + i + " ").padEnd(20000, "x"))
        const viewer = open(write("wide.csv", rows.join("\n") + "\n"))
        const flick = part(viewer, "flickme")
        tryCompare(flick, "height", 350)
        verify(flick.contentHeight > 2 * flick.height, String(flick.contentHeight))
        keyClick(Qt.Key_Down)
        tryVerify(() => flick.contentY > 0, 5000)
        const file = part(viewer, "large").file
        while (!file.atEnd || flick.contentY < flick.contentHeight - flick.height) {
            flick.contentY = Math.min(flick.contentY + flick.height, flick.contentHeight - flick.height)
            wait(0)
        }
        verify(inView(viewer).indexOf("row 299 ") >= 0)
    }

    // A new font size, and word wrap turned off or on in the settings panel,
    // keep the line at the top where it was, also in the middle of a large
    // file.
    function test_largeFileKeepsItsPlace_data() {
        return [
            { tag: "Ctrl+Plus", key: Qt.Key_Plus },
            { tag: "Ctrl+Minus", key: Qt.Key_Minus },
            { tag: "word wrap off", wrap: true, mouse: "setwrapmouse" },
            { tag: "word wrap on", wrap: false, mouse: "setwrapmouse" },
            { tag: "a larger font in the panel", mouse: "setzoomplus" }
        ]
    }

    function test_largeFileKeepsItsPlace(data) {
        GYCSettings.textWordWrap = data.wrap !== false
        // lines that wrap: unwrapped, the text is half as high
        const words = {}
        for (let i = 0; i < 6000; ++i)
            words[i] = "line " + i + " " + "word ".repeat(15)
        const viewer = open(write("place.log", log(6000, words)))
        const bar = part(viewer, "vBar")
        const large = part(viewer, "large")
        tryCompare(part(viewer, "flickme"), "height", 350)
        mouseClick(bar, bar.width / 2, bar.height / 2)
        tryVerify(() => firstLineInView(viewer) > 2000 && !large.reading, 5000)
        const top = firstLineInView(viewer)
        if (data.key !== undefined) {
            keyClick(data.key, Qt.ControlModifier)
        } else {
            mouseClick(part(viewer, "settingsmouse"))
            tryCompare(part(viewer, "settingsrect"), "height", part(viewer, "setentrycol").height)
            mouseClick(part(viewer, data.mouse))
        }
        // (within a line: the view may have been held in its bounds first)
        const near = () => Math.abs(firstLineInView(viewer) - top) <= 1
        tryVerify(() => !large.reading && near(), 5000, firstLineInView(viewer) + " for " + top)
        // and stays there
        for (let i = 0; i < 5; ++i)
            wait(50)
        verify(near(), firstLineInView(viewer) + " for " + top)
        verify(bar.position > 0.3 && bar.position < 0.7, String(bar.position))
    }

    // A log that grows while it is shown keeps the length it had; one cut
    // meanwhile shows what is left, and nothing else.
    function test_largeFileChangesWhileShown() {
        const path = write("growing.log", log(6000))
        const viewer = open(path)
        const text = part(viewer, "imageitem")
        tryCompare(part(viewer, "flickme"), "height", 350)
        verify(gyNative.appendFile(path, "grown\n".repeat(1000)))
        keyClick(Qt.Key_End)
        tryVerify(() => text.text.endsWith("line 5999" + " ".repeat(90) + "\n"), 10000)
        startSearch(viewer, "grown")
        keyClick(Qt.Key_Return)
        tryCompare(part(viewer, "searchrect"), "notFound", true, 30000)
        keyClick(Qt.Key_Escape)
        // (the window's key item would hand the keys back to the text)
        text.forceActiveFocus()

        verify(gyNative.resizeFile(path, 300 * 1000))
        keyClick(Qt.Key_Home)
        keyClick(Qt.Key_End)
        tryVerify(() => text.text.endsWith("line 2999" + " ".repeat(90) + "\n"), 10000, text.text.slice(-120))
        verify(text.text.indexOf("\u0000") < 0)
        keyClick(Qt.Key_Home)
        tryVerify(() => text.text.startsWith("line 0 "), 10000)
    }

    // A large file whose path names a FIFO meanwhile: paging goes on in the
    // file that was opened, and a search, which opens the path anew, finds
    // nothing at once instead of waiting for a writer.
    function test_largeFileReplacedByAFifo() {
        const path = write("replaced.log", log(8000, { 7000: "far below" }))
        const viewer = open(path)
        tryCompare(part(viewer, "flickme"), "height", 350)
        verify(part(viewer, "large").active)
        settle(viewer)
        verify(gyNative.makeFifo(path))
        for (let i = 0; i < 5; ++i)
            keyClick(Qt.Key_PageDown)
        tryVerify(() => firstLineInView(viewer) > 0, 10000)
        ignoreWarning(/Not a regular file/)
        startSearch(viewer, "far below")
        keyClick(Qt.Key_Return)
        tryCompare(part(viewer, "searchrect"), "notFound", true, 30000)
        compare(part(viewer, "large").file.searching, false)
    }

    // Above the copy bound the window says that the file is too large to
    // copy whole, and the clipboard keeps what it held.
    function test_largeFileCopyBound() {
        const path = write("huge.log", log(6000))
        verify(gyNative.resizeFile(path, 64 * 1024 * 1024 + 1))
        const viewer = open(path)
        GYCScriptsFilesPaths.copyTextToClipboard("kept")
        const menu = openContextMenu(viewer)
        mouseClick(part(viewer, "copyall"))
        tryCompare(menu, "visible", false)
        tryCompare(part(viewer, "copynotice"), "visible", true)
        compare(part(viewer, "copynotice_txt").text, "The file is too large to copy whole (more than 64 MB)")
        compare(GYCScriptsOther.getClipboardContents(), "kept")
        tryCompare(part(viewer, "copynotice"), "visible", false, 10000)
    }

    // The formatted views are made of the same beginning.
    function test_formattedViewsFollowTheBound_data() {
        const entries = []
        for (let i = 0; i < 12000; ++i)
            entries.push("{\"id\": " + i + ", \"name\": \"entry " + i + "\"}")
        return [
            { tag: "Markdown", name: "large.md", content: log(7000, { 0: "# Heading" }), markdown: true },
            { tag: "JSON", name: "large.json", content: "[" + entries.join(", ") + "]", markdown: false }
        ]
    }

    function test_formattedViewsFollowTheBound(data) {
        const path = write(data.name, data.content)
        const viewer = open(path)
        const text = part(viewer, "imageitem")
        const notice = part(viewer, "cutnotice_txt")
        // unprocessed, the whole file is within reach
        verify(text.text.length < data.content.length)
        verify(data.content.startsWith(text.text))
        compare(part(viewer, "cutnotice").visible, false)
        const excerpt = GYCScriptsImages.getTextFileExcerpt(path)
        const raw = excerpt.text
        const rawNotice = "Showing the first " + excerpt.shownSize + " of " + excerpt.fileSize

        keyClick(Qt.Key_R, Qt.ControlModifier)
        tryCompare(part(viewer, "cutnotice"), "visible", true)
        if (data.markdown) {
            compare(part(viewer, "htmldisplay").visible, true)
            verify(part(viewer, "htmldisplay_txt").text === raw)
            compare(notice.text, rawNotice)
        } else {
            // laid out, the same beginning takes more lines than may be
            // shown: fewer bytes of the file are shown, and the notice says so
            const shown = text.text.split("\n").length - 1
            verify(shown <= 10000 && shown > 9000, shown)
            compare(text.text, GYCTextProcessing.prettifyJSON(raw, -1, shown))
            verify(notice.text !== rawNotice, notice.text)
            verify(notice.text.startsWith("Showing the first "), notice.text)
        }
    }

    // The image area hides a viewer before destroying it, and the window
    // changes its size for the next file: a hidden viewer lays nothing out.
    function test_hiddenViewerKeepsItsWidth() {
        const viewer = open(write("hidden.log", log(3000)))
        const text = part(viewer, "imageitem")
        tryCompare(part(viewer, "flickme"), "width", 480)
        const width = text.width
        const bar = part(viewer, "vBar")
        verify(bar.visible)
        verify(width < 480 - 10)

        viewer.visible = false
        GYCConstants.imageAvailableSize = Qt.size(300, 200)
        compare(text.width, width)

        viewer.visible = true
        tryCompare(text, "width", 300 - 10 - bar.width)
    }

    // Reads that stall: a file on a file system of the test's own whose
    // reads wait until the test lets them go, as those of a network or
    // FUSE file system that stops answering. The event loop counts its
    // turns while a read waits.
    property int turnsWhileHeld: 0
    Timer {
        id: turnCounter
        interval: 20
        repeat: true
        onTriggered: {
            if (gyNative.heldReads() > 0)
                ++testcase.turnsWhileHeld
        }
    }

    // The folder of such files, or a skip where it cannot be made.
    function stallingFolder() {
        const folder = gyNative.stallingFolder()
        if (folder === "")
            skip(gyNative.stallingProblem())
        turnsWhileHeld = 0
        turnCounter.start()
        return folder
    }

    function cleanup() {
        loading = null
        turnCounter.stop()
        gyNative.releaseReads()
    }

    // While the read of a text waits, the window goes on: its event loop
    // turns, and another file shows. The text shows once the read is
    // answered. (A read held for more than 20 s is answered anyway, so
    // that a viewer that waits for it fails here instead of hanging.)
    function test_readThatStalls() {
        stallingFolder()
        const content = log(50, { 0: "the first line" })
        const path = gyNative.addStallingFile("stalled.txt", content)
        gyNative.holdReadsFrom(0, 20000)
        GYCConstants.currentSource = path
        const viewer = createTemporaryObject(txtComponent, testcase)
        verify(viewer !== null)
        const text = part(viewer, "imageitem")
        tryVerify(() => gyNative.heldReads() > 0, 10000, "the file is being read")
        tryVerify(() => turnsWhileHeld >= 5, 10000, "the event loop turns while the read waits")
        compare(text.text, "")
        verify(GYCConstants.imageStatus !== Image.Ready)

        // another file meanwhile
        const other = open(write("meanwhile.txt", "another file"))
        compare(part(other, "imageitem").text, "another file")
        verify(gyNative.heldReads() > 0)
        other.destroy()

        gyNative.releaseReads()
        tryCompare(text, "text", content, 10000)
        tryCompare(GYCConstants, "imageStatus", Image.Ready, 10000)
    }

    // A large file: End asks for the stretch at the file's end, whose read
    // stalls; the view keeps what it shows meanwhile and goes to the end
    // once the stretch has come.
    function test_largeFileReadThatStalls() {
        stallingFolder()
        const content = log(15000, { 14999: "the last line" })
        const path = gyNative.addStallingFile("stalled.log", content)
        const viewer = open(path)
        const text = part(viewer, "imageitem")
        tryCompare(part(viewer, "flickme"), "height", 350)
        compare(firstLineInView(viewer), 0)
        // (the stretch at the start reaches 1 MB into the file)
        gyNative.holdReadsFrom(1.2e6, 20000)

        keyClick(Qt.Key_End)
        tryVerify(() => gyNative.heldReads() > 0, 10000, "the end is being read")
        tryVerify(() => turnsWhileHeld >= 5, 10000, "the event loop turns while the read waits")
        compare(firstLineInView(viewer), 0)

        gyNative.releaseReads()
        tryVerify(() => inView(viewer).indexOf("the last line") >= 0, 10000)
    }

    // End ends showing the file's last lines whatever is being read when it
    // is pressed: right after a press on the bar or after paging down, while
    // the stretch of that place is still being read (held here), and right
    // after the press, before the jump is made. The stretch that comes
    // later changes nothing.
    function test_largeFileEndAfterAJump_data() {
        const rows = []
        for (const wrap of [true, false]) {
            const how = wrap ? ", wrapped" : ", unwrapped"
            rows.push({ tag: "a press on the bar, its stretch still read" + how, wrap: wrap, by: "bar", held: true })
            rows.push({ tag: "paged down, the next stretch still read" + how, wrap: wrap, by: "pages", held: true })
            rows.push({ tag: "a press on the bar, at once" + how, wrap: wrap, by: "bar", held: false })
        }
        return rows
    }

    function test_largeFileEndAfterAJump(data) {
        GYCSettings.textWordWrap = data.wrap
        stallingFolder()
        // 6 MB: a stretch is read with up to 1 MB on either side of its
        // place, so the middle, the start and the end are read apart
        const content = log(60000, { 59999: "the last line" })
        const path = gyNative.addStallingFile("jump" + (++endJumps) + ".log", content)
        const viewer = open(path)
        const flick = part(viewer, "flickme")
        const bar = part(viewer, "vBar")
        tryCompare(flick, "height", 350)
        compare(firstLineInView(viewer), 0)
        settle(viewer)
        const large = part(viewer, "large")
        // what is read from 500 KB to 4.4 MB waits: the middle, and the
        // next stretch when paging down from the start; the end does not
        if (data.held)
            gyNative.holdReadsFrom(500000, 20000, 4400000)
        if (data.by === "bar") {
            mouseClick(bar, bar.width / 2, bar.height / 2)
        } else {
            // How many pages reach the held place depends on the line
            // height of the font installed: page on until the read begins,
            // each press either moving the view on or starting the read
            while (gyNative.heldReads() === 0) {
                const top = firstLineInView(viewer)
                keyClick(Qt.Key_PageDown)
                tryVerify(() => gyNative.heldReads() > 0 || firstLineInView(viewer) > top, 10000,
                          "PageDown moves on from line " + top + " or reads the next stretch")
            }
        }
        if (data.held)
            tryVerify(() => gyNative.heldReads() > 0, 10000, "the stretch of that place is being read")
        keyClick(Qt.Key_End)
        tryVerify(() => inView(viewer).indexOf("the last line") >= 0, 10000, inView(viewer).slice(0, 80))
        gyNative.releaseReads()
        tryVerify(() => gyNative.heldReads() === 0, 10000)
        // (what the held read gives comes a little later, and is dropped)
        for (let i = 0; i < 5; ++i)
            wait(50)
        verify(large.file.atEnd)
        verify(inView(viewer).indexOf("the last line") >= 0, inView(viewer).slice(0, 80))
        fuzzyCompare(bar.position + bar.size, 1, 1e-6)
    }
    property int endJumps: 0

    // A viewer left while its read stalls is not waited for: the next
    // file shows while the read still waits, and the read answered later
    // changes nothing (and warns of nothing).
    function test_leavingAStalledRead() {
        stallingFolder()
        const path = gyNative.addStallingFile("left.txt", "never shown")
        gyNative.holdReadsFrom(0, 20000)
        GYCConstants.currentSource = path
        const left = txtComponent.createObject(testcase)
        verify(left !== null)
        tryVerify(() => gyNative.heldReads() > 0, 10000, "the file is being read")
        left.destroy()

        const viewer = open(write("next.txt", "the next file"))
        verify(gyNative.heldReads() > 0, "the next file showed while the read waited")
        gyNative.releaseReads()
        tryVerify(() => gyNative.heldReads() === 0, 10000)
        compare(part(viewer, "imageitem").text, "the next file")
        compare(GYCConstants.imageStatus, Image.Ready)
    }

    // Bytes that are no text (noise named .log, small and large) are read
    // as 8-bit text, a character for each byte, and control characters show
    // as U+FFFD, one for each: the viewer becomes ready. Text around control
    // characters stays as it is.
    function test_unprintable_data() {
        return [
            { tag: "100 KB of noise", bytes: 100000 },
            { tag: "600 KB of noise (a stretch of it)", bytes: 600000 },
            { tag: "control characters in text", content: "plain\ttext\ncafé \u001b[31mred\u001b[0m\f\u0085\n",
              shown: "plain\ttext\ncafé \uFFFD[31mred\uFFFD[0m\uFFFD\uFFFD\n" }
        ]
    }

    function test_unprintable(data) {
        const path = dir + "/noise.log"
        if (data.bytes)
            gyNative.writeRandomBytes(path, data.bytes)
        else
            gyNative.writeFile(path, data.content)
        const viewer = open(path)
        const text = part(viewer, "imageitem").text
        if (data.shown !== undefined) {
            compare(text, data.shown)
            return
        }
        verify(text.length > 10000, String(text.length))
        verify(text.indexOf("\uFFFD") >= 0)
        const control = /[\u0000-\u0008\u000b-\u000c\u000e-\u001f\u007f-\u009f]/
        verify(!control.test(text), "a control character at " + text.search(control))
        // a character for each byte: Windows-1252's beyond ASCII
        verify(text.indexOf("\u00e9") >= 0 && text.indexOf("\u20ac") >= 0)
    }

    // Text reads in the encoding it was written in: UTF-8 (zero bytes
    // among it too), or what a byte-order mark names, else UTF-16 by the
    // pattern of its zero bytes, else (bytes that are no UTF-8) the
    // encoding its bytes tell, a short text and one mostly in ASCII too,
    // else an 8-bit encoding, Windows-1252 here. The same in the text laid
    // out whole and in a stretch of a large file (the first 512 KB decide),
    // and for the search (twice forwards, then back to the first match),
    // the selection, the offsets in the file and what is copied. (Legacy
    // encodings are written by iconv; zero bytes show as U+FFFD.)
    function test_encodings_data() {
        const rows = []
        const texts = [
            { tag: "Latin-1", bytes: "Un \u00e9t\u00e9 tr\u00e8s chaud \u00e0 No\u00ebl\n\u00c7a d\u00e9\u00e7oit o\u00f9?\n",
              shown: "Un été très chaud à Noël\nÇa déçoit où?\n", term: "déçoit", at: 28 },
            { tag: "Windows-1252 quotes", bytes: "\u0093Bonjour\u0094 \u0096 l\u0092\u00e9t\u00e9 d\u00e9\u00e7oit\n",
              shown: "\u201cBonjour\u201d \u2013 l\u2019été déçoit\n", term: "l\u2019été", at: 12 },
            { tag: "UTF-8", bytes: "Un \u00c3\u00a9t\u00c3\u00a9 tr\u00c3\u00a8s chaud, \u00c3\u00a7a d\u00c3\u00a9\u00c3\u00a7oit\n",
              shown: "Un été très chaud, ça déçoit\n", term: "déçoit", at: 26 },
            { tag: "UTF-16 with its mark", utf16: "Un été très chaud, ça déçoit\n",
              shown: "Un été très chaud, ça déçoit\n", term: "déçoit", at: 2 + 2 * 22 },
            { tag: "UTF-16LE without a mark", encoding: "UTF-16LE", term: "without",
              text: "This is plain English text, saved without a mark.\n" },
            { tag: "UTF-16BE without a mark", encoding: "UTF-16BE", term: "without",
              text: "This is plain English text, saved without a mark.\n" },
            { tag: "Russian in KOI8-R", encoding: "KOI8-R", term: "электрификация", text: russian },
            { tag: "Russian in Windows-1251", encoding: "CP1251", term: "электрификация", text: russian },
            { tag: "Czech in ISO-8859-2", encoding: "ISO-8859-2", term: "žluťoučký", text: czech },
            { tag: "Czech in Windows-1250", encoding: "CP1250", term: "žluťoučký", text: czech },
            { tag: "Polish in ISO-8859-2", encoding: "ISO-8859-2", term: "gęślą", text: polish },
            { tag: "Greek in ISO-8859-7", encoding: "ISO-8859-7", term: "χρυσαφί", text: greek },
            { tag: "Japanese in Shift-JIS", encoding: "SHIFT_JIS", term: "天気", text: japanese },
            { tag: "Japanese in EUC-JP", encoding: "EUC-JP", term: "天気", text: japanese },
            // (the second byte of "テ" is an "e")
            { tag: "Japanese in Shift-JIS, an ASCII term", encoding: "SHIFT_JIS", term: "e",
              text: japanese + "The end.\n" },
            { tag: "Chinese in GB18030", encoding: "GB18030", term: "公园", text: chinese },
            { tag: "Chinese in Big5", encoding: "BIG5", term: "公園", text: chineseTraditional },
            { tag: "Korean in EUC-KR", encoding: "EUC-KR", term: "날씨가", text: korean },
            // (zero bytes among the first bytes: UTF-16 to ICU's detector)
            { tag: "UTF-8 after NUL-separated words", latin1: "a\u0000b\u0000c\u0000d\u0000e\u0000",
              utf8: "Привет, мир! Это обычный текст.\nЭто обычный текст.\n", term: "обычный" },
            { tag: "a NUL-separated list", latin1: "a.c\u0000b.c\u0000c.c\u0000d.c\u0000e.c\u0000f.c\u0000g.c\u0000",
              utf8: "", term: ".c" },
            // (a few Russian words among ASCII: Windows-1252 to ICU's detector)
            { tag: "a KOI8-R settings file, mostly ASCII", encoding: "KOI8-R", term: "Файл",
              text: "[menu]\nlabel &File = &Файл\nlabel &Edit = &Правка\nlabel &View = &Вид\nshortcut = Ctrl+O\n"
                    + "enabled = true\nlabel &Help = &Справка\ntitle = Файл\n" },
            // (ISO-8859-2 to ICU's detector, "pręt")
            { tag: "one line of Latin-1", bytes: "Le caf\u00e9 est pr\u00eat.\n", shown: "Le café est prêt.\n",
              term: "prêt", at: 12 },
            { tag: "two lines of KOI8-R", encoding: "KOI8-R", term: "же",
              text: "Съешь же ещё этих мягких французских булок.\nДа выпей чаю, съешь же.\n" },
            { tag: "a short Shift-JIS line", encoding: "SHIFT_JIS", term: "にち", text: "こんにちは\n" },
            // (Shift_JIS at a confidence of 10 to ICU's detector)
            { tag: "Temp in Latin-1", bytes: "Temp: 20\u00b0C \u00b1 2\u00b0\n", shown: "Temp: 20°C ± 2°\n",
              term: "°", at: 8 },
            // one line each, where uchardet names an encoding whose letters
            // the text does not use (ISO-8859-4: "niņo", ISO-8859-13:
            // "Cittą", Windows-1258: "Dobrư")
            { tag: "Spanish in Latin-1", encoding: "LATIN1", term: "piña", text: "El niño comió piña.\n" },
            { tag: "Spanish in Windows-1252", encoding: "CP1252", term: "Año", text: "Año nuevo, vida nueva.\n" },
            { tag: "Italian in Latin-1", encoding: "LATIN1", term: "più", text: "Città più bella: Firenze.\n" },
            { tag: "German in Latin-1", encoding: "LATIN1", term: "schöne", text: "Grüße aus München, schöne Straße.\n" },
            { tag: "a Czech line in ISO-8859-2", encoding: "ISO-8859-2", term: "máte", text: "Dobrý den, jak se máte?\n" },
            // (Windows-1252 to ICU's detector)
            { tag: "Russian in CP866", encoding: "CP866", term: "мир", text: "Привет, мир!\n" },
            { tag: "two lines of Esperanto in ISO-8859-3", encoding: "ISO-8859-3", term: "ĝuis",
              text: "Ĉu vi ŝatas la ĥoran muzikon? Jes, ĝi estas bela.\nLa ĵurnalisto aĉetis ŝuojn kaj ĝuis la tagon.\n" },
            // (KOI8-R to uchardet, which has box-drawing signs for і, ї, є, ґ)
            { tag: "Ukrainian in KOI8-U", encoding: "KOI8-U", term: "ґудзики",
              text: "Загальна Інформація\nЇжак їсть ґудзики, а єнот п'є чай.\n" },
            { tag: "Japanese in ISO-2022-JP", encoding: "ISO-2022-JP", term: "テキスト", text: "日本語のテキストです。\n" },
            { tag: "Japanese in ISO-2022-JP, an unknown ending", encoding: "ISO-2022-JP", term: "テキスト",
              text: "日本語のテキストです。\n", name: "notes.ja" }
        ]
        for (const t of texts) {
            rows.push(Object.assign({}, t, { tag: t.tag + ", laid out whole", large: false }))
            rows.push(Object.assign({}, t, { tag: t.tag + ", a stretch of a large file", large: true }))
        }
        return rows
    }

    // a few sentences, over again to a few KB, as a text in each language
    function sentences(text) {
        return (text + "\n").repeat(12)
    }
    readonly property string russian: sentences("Съешь же ещё этих мягких французских булок, да выпей чаю. "
                                                + "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.")
    readonly property string czech: sentences("Příliš žluťoučký kůň úpěl ďábelské ódy. "
                                              + "Nechť již hříšné saxofony ďáblů rozezvučí síň úděsnými tóny waltzu, tanga a quickstepu.")
    readonly property string polish: sentences("Pchnąć w tę łódź jeża lub ośm skrzyń fig. Zażółć gęślą jaźń. "
                                               + "Mężny bądź, chroń pułk twój i sześć flag.")
    readonly property string greek: sentences("Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. "
                                              + "Γαζίες και μυρτιές δεν θα βρω πια στο χρυσαφί ξέφωτο.")
    readonly property string japanese: sentences("いろはにほへと ちりぬるを わかよたれそ つねならむ。"
                                                 + "日本語の文章を表示するためのテストです。東京都の天気は晴れです。")
    readonly property string chinese: sentences("我能吞下玻璃而不伤身体。中华人民共和国是一个位于东亚的国家。"
                                                + "今天的天气很好，我们去公园散步吧。")
    readonly property string chineseTraditional: sentences("我能吞下玻璃而不傷身體。中華民國是一個位於東亞的國家。"
                                                           + "今天的天氣很好，我們去公園散步吧。")
    readonly property string korean: sentences("나는 유리를 먹을 수 있어요. 그래도 아프지 않아요. "
                                               + "대한민국은 동아시아에 있는 나라입니다. 오늘 날씨가 아주 좋습니다.")

    function test_encodings(data) {
        const path = dir + "/encoded" + (++encodedFiles) + (data.name ? "-" + data.name : ".txt")
        // a large file goes on in ASCII beyond the first 512 KB
        const more = data.large ? log(7000) : ""
        if (data.encoding) {
            verify(gyNative.writeEncoded(path, data.text + more, data.encoding) > 0)
            data.shown = data.text
            data.at = gyNative.encodedLength(data.text.slice(0, data.text.indexOf(data.term)), data.encoding)
            // (iconv ends ISO-2022 on its own with the escape back to
            // ASCII, which the file has not where the Japanese goes on)
            if (data.encoding.startsWith("ISO-2022"))
                data.at -= 3
        } else if (data.latin1 !== undefined) {
            gyNative.writeLatin1Then(path, data.latin1, data.utf8 + more)
            data.shown = data.latin1.replace(/\u0000/g, "\uFFFD") + data.utf8
            // (a byte for each character of the Latin-1 part)
            const before = data.shown.slice(0, data.shown.indexOf(data.term))
            data.at = Math.min(before.length, data.latin1.length)
                      + gyNative.encodedLength(before.slice(data.latin1.length), "UTF-8")
        } else if (data.utf16) {
            gyNative.writeUtf16(path, data.utf16 + more)
        } else {
            gyNative.writeLatin1Then(path, data.bytes + more, "")
        }
        const viewer = open(path)
        const text = part(viewer, "imageitem")
        const large = part(viewer, "large")
        compare(large.active, data.large)
        tryVerify(() => text.text.startsWith(data.shown), 10000, JSON.stringify(text.text.slice(0, 60)))

        // forwards twice, then back: the first match (the only one, where
        // there is one)
        const first = data.shown.indexOf(data.term)
        const second = data.shown.indexOf(data.term, first + 1)
        startSearch(viewer, data.term)
        for (const [back, index] of [[false, first], [false, second >= 0 ? second : first], [true, first]]) {
            text.deselect()
            if (back) {
                keyClick(Qt.Key_Return, Qt.ShiftModifier)
                keyRelease(Qt.Key_Shift, Qt.NoModifier)
            } else {
                keyClick(Qt.Key_Return)
            }
            tryVerify(() => text.selectedText !== "", 30000, (back ? "back to " : "on to ") + index)
            if (data.large)
                compare(large.file.searching, false)
            compare(text.selectedText, data.term)
            compare(text.selectionStart, index)
        }
        // the match's place in the file, to the byte
        if (data.large)
            compare(large.file.offsetOf(text.selectionStart), data.at)

        // the selection and the whole text copied (a zero byte copied as
        // it is or as its stand-in)
        keyClick(Qt.Key_Escape)
        tryCompare(part(viewer, "searchrect"), "visible", false)
        gyNative.setClipboardText("before")
        // (clicked near the top of the view, on the text)
        const menuInView = () => {
            const at = text.mapFromItem(viewer, 20, 20)
            mouseClick(text, at.x, at.y, Qt.RightButton)
            const menu = part(viewer, "contextmenu")
            tryCompare(menu, "opened", true)
            return menu
        }
        let menu = menuInView()
        mouseClick(part(viewer, "copyselection"))
        tryCompare(menu, "visible", false)
        compare(gyNative.clipboardText(), data.term)
        menu = menuInView()
        mouseClick(part(viewer, "copyall"))
        tryCompare(menu, "visible", false)
        tryVerify(() => gyNative.clipboardText().replace(/\u0000/g, "\uFFFD").startsWith(data.shown), 30000,
                  JSON.stringify(gyNative.clipboardText().slice(0, 60)))
    }
    property int encodedFiles: 0

    // The processed views are made of the text as it reads: Latin-1 in a
    // Markdown file.
    function test_encodingOfTheRenderedView() {
        const path = dir + "/latin.md"
        gyNative.writeLatin1Then(path, "# \u00c9t\u00e9\n\nTr\u00e8s chaud \u00e0 No\u00ebl.\n", "")
        const viewer = open(path)
        const html = part(viewer, "htmldisplay_txt")
        keyClick(Qt.Key_R, Qt.ControlModifier)
        tryCompare(part(viewer, "htmldisplay"), "visible", true)
        verify(html.text.indexOf("# Été") >= 0 && html.text.indexOf("Très chaud à Noël.") >= 0, JSON.stringify(html.text))
    }

    // Opens the search box with Ctrl+F and types term into it (what a
    // keyboard here has no key for is put in as an input method would).
    function startSearch(viewer, term) {
        keyClick(Qt.Key_F, Qt.ControlModifier)
        const input = part(viewer, "searchinput")
        tryVerify(() => input.activeFocus)
        compare(GYCConstants.menuIsOpen, true)
        for (const c of term) {
            if (c.charCodeAt(0) < 128)
                keyClick(c)
            else
                input.insert(input.cursorPosition, c)
        }
        return input
    }

    function test_search_data() {
        return [
            { tag: "forward, wrapping", cs: false, term: "abc", steps: [[false, 0], [false, 4], [false, 8], [false, 0]] },
            { tag: "forward, case-sensitive", cs: true, term: "abc", steps: [[false, 0], [false, 8], [false, 0]] },
            { tag: "upper-case term", cs: false, term: "ABC", steps: [[false, 0], [false, 4]] },
            { tag: "upper-case term, case-sensitive", cs: true, term: "ABC", steps: [[false, 4], [false, 4], [true, 4]] },
            { tag: "backward, wrapping", cs: false, term: "abc", steps: [[true, 8], [true, 4], [true, 0], [true, 8]] },
            { tag: "forward then back", cs: false, term: "bc", steps: [[false, 1], [false, 5], [true, 1]] },
            { tag: "not found", cs: false, term: "xyz", steps: [[false, -1], [true, -1]] }
        ]
    }

    function test_search(data) {
        GYCSettings.textSearchCaseSensitive = data.cs
        const viewer = open(write("search.txt", "abc ABC abc"))
        const text = part(viewer, "imageitem")
        const box = part(viewer, "searchrect")
        startSearch(viewer, data.term)
        for (const [back, index] of data.steps) {
            if (back) {
                keyClick(Qt.Key_Return, Qt.ShiftModifier)
                keyRelease(Qt.Key_Shift, Qt.NoModifier)
            } else {
                keyClick(Qt.Key_Return)
            }
            if (index < 0) {
                compare(box.notFound, true)
                compare(text.selectedText, "")
            } else {
                compare(box.notFound, false)
                compare(text.selectionStart, index)
                compare(text.selectionEnd, index + data.term.length)
                compare(text.cursorPosition, index + data.term.length)
            }
        }
    }

    function test_searchFoldingKeepsPositions() {
        // the dotted capital I becomes two characters in lower case
        const viewer = open(write("fold.txt", "\u0130stanbul abc xyz ABC"))
        const text = part(viewer, "imageitem")
        startSearch(viewer, "abc")
        keyClick(Qt.Key_Return)
        compare(text.selectedText, "abc")
        keyClick(Qt.Key_Return)
        compare(text.selectedText, "ABC")
    }

    function test_searchWaitsAndClears() {
        const viewer = open(write("wait.txt", "one two three two"))
        const text = part(viewer, "imageitem")
        const box = part(viewer, "searchrect")
        const input = startSearch(viewer, "two")
        compare(text.selectedText, "")
        tryCompare(text, "selectionStart", 4, 3000)
        compare(text.selectedText, "two")

        // a failed search turns the box red until the input is emptied
        keyClick(Qt.Key_A, Qt.ControlModifier)
        type("zzz")
        keyClick(Qt.Key_Return)
        compare(box.notFound, true)
        tryCompare(box, "color", Qt.color("#ff4444"), 1000)

        input.selectAll()
        type("two")
        keyClick(Qt.Key_Return)
        compare(text.selectedText, "two")
        input.selectAll()
        keyClick(Qt.Key_Backspace)
        compare(input.text, "")
        compare(box.notFound, false)
        compare(text.selectedText, "two")
        tryCompare(text, "selectedText", "", 3000)
    }

    function test_searchFromSelection() {
        const viewer = open(write("selection.txt", "alpha beta alpha beta"))
        const text = part(viewer, "imageitem")
        text.select(6, 10)
        mouseClick(part(viewer, "searchmouse"))
        const input = part(viewer, "searchinput")
        tryVerify(() => input.activeFocus)
        compare(input.text, "beta")
        compare(input.selectedText, "beta")
        keyClick(Qt.Key_Return)
        compare(text.selectionStart, 17)
    }

    function test_escapeOrder() {
        const viewer = open(write("escape.txt", "some text"))
        const box = part(viewer, "searchrect")
        const panel = part(viewer, "settingsrect")
        startSearch(viewer, "te")
        tryCompare(box, "opacity", 1)
        mouseClick(part(viewer, "settingsmouse"))
        tryCompare(panel, "opacity", 1)
        tryVerify(() => part(viewer, "searchinput").activeFocus)

        focusSpy.clear()
        keySpy.clear()
        keyClick(Qt.Key_Escape)
        tryCompare(panel, "visible", false)
        compare(box.visible, true)
        compare(GYCConstants.menuIsOpen, false)
        compare(focusSpy.count, 0)
        compare(keySpy.count, 0)

        keyClick(Qt.Key_Escape)
        tryCompare(box, "visible", false)
        compare(focusSpy.count >= 1, true)
        compare(keySpy.count, 0)
        // the search button comes back
        tryCompare(part(viewer, "searchbut"), "visible", true)
    }

    function test_ctrlKeysInSearchInput() {
        const viewer = open(write("ctrl.json", "{\"a\": [1]}"))
        const input = startSearch(viewer, "a")
        keyClick(Qt.Key_Plus, Qt.ControlModifier)
        compare(GYCSettings.textFontPointSize, 11)
        keyClick(Qt.Key_R, Qt.ControlModifier)
        compare(GYCConstants.mainwindowOverrideTitleSuffix, " (processed)")
        compare(part(viewer, "searchrect").shown, true)
        keyClick(Qt.Key_F, Qt.ControlModifier)
        compare(input.selectedText, "a")
    }

    function test_closeAllMenus() {
        const viewer = open(write("close.txt", "text"))
        const panel = part(viewer, "settingsrect")
        const box = part(viewer, "searchrect")
        startSearch(viewer, "x")
        mouseClick(part(viewer, "settingsmouse"))
        tryCompare(panel, "opacity", 1)
        GYCNotify.closeAllMenus()
        tryCompare(panel, "visible", false)
        tryCompare(box, "visible", false)
        compare(GYCConstants.menuIsOpen, false)
        // a box already closed neither takes the focus nor touches the flag
        GYCConstants.menuIsOpen = true
        focusSpy.clear()
        GYCNotify.closeAllMenus()
        compare(focusSpy.count, 0)
        compare(GYCConstants.menuIsOpen, true)
    }

    function test_settingsPanel_data() {
        return [
            { tag: "+", mouse: "setzoomplus", start: 10, size: 11 },
            { tag: "+ below 4", mouse: "setzoomplus", start: 2, size: 3 },
            { tag: "-", mouse: "setzoomminus", start: 10, size: 9 },
            { tag: "- at 4", mouse: "setzoomminus", start: 4, size: 4 },
            { tag: "- below 4", mouse: "setzoomminus", start: 2, size: 4 },
            { tag: "0", mouse: "setzoomzero", start: 30, size: 12 },
            { tag: "case row", mouse: "setcasemouse", start: 10, size: 10, caseSensitive: true },
            { tag: "wrap row", mouse: "setwrapmouse", start: 10, size: 10, wrap: false }
        ]
    }

    function test_settingsPanel(data) {
        GYCSettings.textFontPointSize = data.start
        const viewer = open(write("panel.txt", "panel text"))
        const panel = part(viewer, "settingsrect")
        mouseClick(part(viewer, "settingsmouse"))
        compare(GYCConstants.menuIsOpen, true)
        tryCompare(panel, "height", part(viewer, "setentrycol").height)
        compare(panel.height, 119)
        // the pointer goes there first, as a hand would move it
        mouseMove(part(viewer, data.mouse))
        tryVerify(() => part(viewer, data.mouse).containsMouse)
        mouseClick(part(viewer, data.mouse))
        compare(GYCSettings.textFontPointSize, data.size)
        compare(part(viewer, "imageitem").font.pointSize, Math.max(4, data.size))
        compare(GYCSettings.textSearchCaseSensitive, data.caseSensitive === true)
        compare(GYCSettings.textWordWrap, data.wrap !== false)
        // the row's check box follows the setting
        const row = part(viewer, data.mouse === "setwrapmouse" ? "setwraprow" : "setcaserow")
        compare(row.checked, data.mouse === "setwrapmouse" ? GYCSettings.textWordWrap : GYCSettings.textSearchCaseSensitive)
        compare(part(row, "checkmark").visible, row.checked)
        // the panel stays open and the text keeps the keys
        compare(panel.visible, true)
        verify(part(viewer, "imageitem").activeFocus)
    }

    function test_closingLayer() {
        const viewer = open(write("layer.txt", "words to select by dragging"))
        const panel = part(viewer, "settingsrect")
        const text = part(viewer, "imageitem")
        const settings = part(viewer, "settingsmouse")
        mouseClick(settings)
        tryCompare(panel, "opacity", 1)
        compare(settings.parent.opacity, 1)
        // a drag over the text neither selects nor moves it; it closes the panel
        mouseDrag(text, 10, 10, 80, 0)
        tryCompare(panel, "visible", false)
        compare(text.selectedText, "")
        compare(GYCConstants.menuIsOpen, false)

        // the button and its menu entry toggle
        mouseClick(settings)
        tryCompare(panel, "opacity", 1)
        mouseClick(settings)
        tryCompare(panel, "visible", false)
        compare(GYCConstants.menuIsOpen, false)
    }
}
