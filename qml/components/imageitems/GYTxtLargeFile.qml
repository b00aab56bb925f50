import QtQuick
import Glimmora 1.0

// The text viewer's way through a file too large to lay out at once. The
// text item holds a stretch of whole lines around what is in view, and
// gets the stretch around the new place whenever the view comes near
// either of its ends; the view keeps what it showed where it was, and a
// flick goes on. The vertical scroll bar stands for the whole file, by
// byte offsets. The selection and the cursor are kept as offsets, so they
// outlast a new stretch that still holds them. The file is opened and each
// stretch read beside the interface, and the fonts a stretch needs are
// loaded before it is laid out: the view keeps what it has meanwhile, and
// takes the new stretch when it comes.
Item {
    id: large

    required property TextEdit text
    required property Flickable view
    required property Item bar
    // what loads the fonts of a stretch before it is laid out
    required property GYCTextFonts fonts

    // the viewer shows a large file this way
    property bool active: false
    // no stretch is changed meanwhile (an animation moves the view)
    property bool paused: false
    readonly property GYCTextFile file: textfile

    // the offset of the first character in view
    property real topOffset: 0
    // where the cursor was, and the selection ("" when none)
    property real cursorOffset: 0
    property var selectionOffsets: null

    // a search ended: offset -1 when nothing was found
    signal found(real offset, real length)
    // a stretch is in the text item (the first one: the file shows)
    signal filled()
    // the file cannot be opened or read
    signal failed()

    property bool refilling: false
    // what places the view once the stretch being read is in the text
    // item; null while no stretch is being read
    property var whenRead: null
    readonly property bool reading: whenRead !== null

    GYCTextFile {
        id: textfile
        wrapped: large.text.wrapMode !== TextEdit.NoWrap
        onFound: (offset, length) => large.found(offset, length)
        onOpened: {
            large.cursorOffset = textStart
            large.toStart()
        }
        onStretchRead: large.prepareStretch()
        onFailed: {
            large.whenRead = null
            large.failed()
        }
    }

    // Answered by filled() once the file's start is in the text item, or
    // by failed().
    function open(path) {
        active = true
        whenRead = null
        restingTop = -1
        ++readSerial
        selectionOffsets = null
        // (opened anew also when it is the file open already)
        textfile.source = ""
        textfile.source = path
    }

    function close() {
        if (!active)
            return
        active = false
        whenRead = null
        restingTop = -1
        redrawWanted = false
        ++readSerial
        textfile.cancelSearch()
        textfile.source = ""
    }

    // (a place asked for, End and Home come after what was kept at the top)
    function toStart() {
        jumpWanted = false
        keptTop = -1
        fill(textfile.textStart, () => {
            view.contentX = 0
            view.contentY = 0
            refilled()
        })
    }

    function toEnd() {
        jumpWanted = false
        keptTop = -1
        fill(textfile.fileBytes, () => {
            view.contentX = 0
            refilled()
            toBottom()
            atBottom = true
        })
    }

    // The view shows the file's end and stays there while the text is
    // still being laid out (a long line grows as it is).
    property bool atBottom: false
    property bool movingToBottom: false
    function toBottom() {
        movingToBottom = true
        view.contentY = Math.max(0, view.contentHeight - view.height)
        movingToBottom = false
    }

    // The stretch around offset, with offset's line shown at y pixels below
    // the view's top; then() follows.
    function place(offset, y, then) {
        keptTop = -1
        fill(offset, () => {
            placeView(offset, y)
            refilled()
            if (then)
                then()
        })
    }

    // offset's line at y pixels below the view's top
    function placeView(offset, y) {
        const pos = textfile.positionOf(offset)
        const rect = text.positionToRectangle(Math.max(0, pos))
        view.contentY = boundedY(text.y + rect.y - y)
    }

    function boundedY(y) {
        return Math.max(0, Math.min(y, view.contentHeight - view.height))
    }

    // Reads the stretch around offset; once it has come, takeStretch()
    // puts it in the text item and has then(where) place the view and
    // call refilled(). where tells what was at the view's top just before:
    // the view may have moved on while the stretch was read. forTop: the
    // offset at the view's top the stretch is read for, when it is read
    // for what is in view (see restingTop). A new fill replaces the one
    // underway.
    function fill(offset, then, forTop) {
        whenRead = then
        readForTop = forTop === undefined ? -1 : forTop
        ++readSerial
        textfile.readStretch(offset)
    }
    property real readForTop: -1

    // The offset at the view's top where the last stretch placed it, -1
    // for none: the stretch around it is the one shown (to within a line
    // laid out anew), so no stretch is read for it again until the view
    // moves. A stretch that ends so near the view that its edge still
    // shows (a long line held in part, unwrapped) stays. Not set when
    // the view moved on while a stretch was read for what was in view:
    // the stretch around the new place is read then.
    property real restingTop: -1

    // The stretch read, once the fonts its characters need are loaded
    // (at once when there is nothing to load): a stretch read again
    // meanwhile takes its place.
    property int readSerial: 0
    function prepareStretch() {
        const serial = readSerial
        fonts.prepare(textfile.readText(), text.font, text.font.pointSize, () => {
            if (serial === large.readSerial)
                large.takeStretch()
        })
    }

    // The stretch read, in the text item, laid out whole, so that the view
    // knows its height.
    function takeStretch() {
        const then = whenRead
        const forTop = readForTop
        whenRead = null
        restingTop = -1
        if (!active || then === null)
            return
        const pos = topPosition()
        const where = {
            offset: textfile.offsetOf(pos),
            y: text.y + text.positionToRectangle(pos).y - view.contentY,
            velocity: view.verticalVelocity,
            flicking: view.flicking
        }
        // the bottom of the view before the new text
        const shownTo = view.contentY + view.height
        refilling = true
        keepSelection()
        text.text = textfile.takeStretch()
        text.positionToRectangle(text.length)
        then(where)
        if (forTop < 0 || forTop === where.offset)
            restingTop = textfile.offsetOf(topPosition())
        filled()
        if (text.y + text.height < shownTo)
            redrawAfterFrame()
        // the view may have come near an edge again meanwhile, and the text
        // laid out anew while the stretch was read
        Qt.callLater(followEdges)
        if (keptTop >= 0)
            Qt.callLater(keepTopNow)
    }

    // Qt's TextEdit draws a new text only near where the view was when
    // the text came: one that ends above that place (the stretch of a file
    // cut to a few lines, while its end was shown) would stay undrawn. Once
    // a frame has been drawn at the new place, the text is touched (a
    // character put in and taken out again), which has it drawn there.
    // (Connected to the window only while a redraw is wanted, and never
    // once the viewer is gone.)
    property bool redrawWanted: false
    function redrawAfterFrame() {
        redrawWanted = true
    }
    Connections {
        target: large.redrawWanted ? large.text.Window.window : null
        function onFrameSwapped() {
            large.redrawWanted = false
            large.text.insert(0, " ")
            large.text.remove(0, 1)
        }
    }

    function refilled() {
        restoreSelection()
        refilling = false
        followView()
    }

    function keepSelection() {
        if (text.selectionStart !== text.selectionEnd)
            selectionOffsets = [textfile.offsetOf(text.selectionStart), textfile.offsetOf(text.selectionEnd)]
        else
            selectionOffsets = null
    }

    function restoreSelection() {
        if (selectionOffsets !== null) {
            const from = textfile.positionOf(selectionOffsets[0])
            const to = textfile.positionOf(selectionOffsets[1])
            if (from >= 0 && to >= 0) {
                text.select(from, to)
                return
            }
        }
        const cursor = textfile.positionOf(cursorOffset)
        text.cursorPosition = cursor >= 0 ? cursor : 0
    }

    // The text's position at the top of the view, and its offset.
    function topPosition() {
        return text.positionAt(0, view.contentY - text.y)
    }

    // The bar follows the view: from the first offset in view to the last.
    function followView() {
        if (!active || refilling)
            return
        topOffset = textfile.offsetOf(topPosition())
        const bottomOffset = textfile.offsetOf(text.positionAt(1e7, view.contentY + view.height - text.y))
        const total = Math.max(1, textfile.fileBytes - textfile.textStart)
        bar.externalSize = Math.max(0, bottomOffset - topOffset) / total
        bar.show((topOffset - textfile.textStart) / total)
    }

    // Near an end of the stretch that is not the file's, the stretch around
    // the place in view takes its place.
    function followEdges() {
        if (!active || refilling || reading || paused || view.dragging || text.length === 0)
            return
        const margin = Math.max(200, view.height)
        const nearTop = view.contentY < margin && !textfile.atStart
        const nearEnd = view.contentY + view.height > view.contentHeight - margin && !textfile.atEnd
        if (!nearTop && !nearEnd)
            return
        const top = textfile.offsetOf(topPosition())
        if (top === restingTop)
            return
        fill(top, (where) => {
            placeView(where.offset, where.y)
            refilled()
            if (where.flicking && where.velocity !== 0)
                view.flick(0, -where.velocity)
        }, top)
    }

    // What is at the top now stays there once the text is laid out anew
    // (a new font size, width or wrapping), and the file's end stays in
    // view. Told before the new lay-out: the view's place in it no longer
    // says what was at the top. (A stretch being read places the view
    // itself when it comes.)
    property real keptTop: -1
    function keepTop() {
        if (!active)
            return
        // the first of several changes in a row tells what was at the top
        if (keptTop < 0)
            keptTop = topOffset
        Qt.callLater(keepTopNow)
    }
    function keepTopNow() {
        // a stretch being read comes first, and then this
        if (reading)
            return
        const offset = keptTop
        keptTop = -1
        if (!active || refilling || offset < 0)
            return
        if (atBottom && textfile.atEnd)
            toEnd()
        else
            place(offset, 0)
    }

    // A drag or press on the bar: the place it stands for, at the top. (End
    // or Home pressed before the jump is made wins: it came later.)
    property real wantedPosition: 0
    property bool jumpWanted: false
    function jump(position) {
        wantedPosition = position
        jumpWanted = true
        Qt.callLater(jumpNow)
    }
    function jumpNow() {
        if (!active || !jumpWanted)
            return
        jumpWanted = false
        if (wantedPosition >= 1 - bar.size - 1e-9) {
            toEnd()
            return
        }
        const total = Math.max(1, textfile.fileBytes - textfile.textStart)
        place(textfile.textStart + wantedPosition * total, 0)
    }

    // One line up (-1) or down (1).
    function stepLine(direction) {
        view.contentY = boundedY(view.contentY + direction * text.cursorRectangle.height)
    }

    // Looks for term from the cursor (or the selection's end) on.
    function find(term, backwards, caseSensitive) {
        textfile.find(term, cursorOffset, backwards, caseSensitive)
    }

    // The match at offset, selected; when the stretch does not hold it
    // well inside, the stretch around it, with the match at y pixels below
    // the view's top. Then then(the match's position in the text).
    function showMatch(offset, length, y, then) {
        const inside = (o) => {
            const pos = textfile.positionOf(o)
            if (pos < 0)
                return false
            const top = text.positionToRectangle(pos).y
            return (textfile.atStart || top > 2 * view.height)
                && (textfile.atEnd || top < view.contentHeight - 2 * view.height)
        }
        const select = () => {
            const from = textfile.positionOf(offset)
            const to = textfile.positionOf(offset + length)
            text.select(from, to)
            cursorOffset = offset + length
            selectionOffsets = [offset, offset + length]
            then(from)
        }
        if (!inside(offset) || !inside(offset + length))
            place(offset, y, select)
        else
            select()
    }

    Connections {
        target: large.view
        enabled: large.active
        function onContentYChanged() {
            if (!large.movingToBottom)
                large.atBottom = false
            large.followView()
            Qt.callLater(large.followEdges)
        }
        function onHeightChanged() { large.followView() }
        function onContentHeightChanged() {
            if (large.atBottom && textfile.atEnd)
                large.toBottom()
        }
        function onDraggingChanged() { Qt.callLater(large.followEdges) }
    }
    Connections {
        target: large.text
        enabled: large.active
        function onCursorPositionChanged() {
            if (!large.refilling)
                large.cursorOffset = textfile.offsetOf(large.text.cursorPosition)
        }
    }
    onPausedChanged: {
        if (!paused)
            Qt.callLater(followEdges)
    }
}
