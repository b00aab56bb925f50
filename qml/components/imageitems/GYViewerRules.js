.pragma library

// The rules all viewer items share: placement under a rotation, the size
// they ask the decoder for, where floating bars sit, index wrap-around and
// the modifier tests of their key handlers.

const errorIcon = "image://svg/:/errorimage.svg"

// What shows source again at once, from memory, while the next picture
// loads: a decoded picture as the "kept" provider holds it, an interface
// icon as it is; "" for anything else.
function standInFor(source) {
    const full = "image://full/"
    if (source.startsWith(full))
        return "image://kept/" + source.slice(full.length)
    if (source.startsWith("image://svg/"))
        return source
    return ""
}

// A quarter turn swaps width and height. The remainder keeps the sign of
// the rotation, so -90 and 450 are quarter turns and -180 and 360 are not.
function isQuarterTurn(rotation) {
    return rotation % 180 !== 0
}

// Width and height of a box that is turned by rotation to cover width x
// height exactly.
function turnedSize(width, height, rotation) {
    return isQuarterTurn(rotation) ? Qt.size(height, width) : Qt.size(width, height)
}

// True while the window follows the content: the setting is on and the
// window is neither maximized, full screen nor resized by hand.
function windowAdapts(settingOn, maximized, fullscreen, manuallyResized) {
    return settingOn && !maximized && !fullscreen && !manuallyResized
}

// The default window size as a decode request; never below 50 pixels.
function defaultRequest(defaultWidth, defaultHeight) {
    return Qt.size(Math.max(50, defaultWidth), Math.max(50, defaultHeight))
}

// The size a viewer asks the decoder for. Under the window-fit rule a
// window that adapts to the content asks for the default window size, so
// that the window's own resize animation causes no new decode; otherwise,
// and always under the settled-size rule, the settled size of the area.
function requestedSize(windowFit, adapts, defaultSize, settled, rotation) {
    const base = (windowFit && adapts) ? defaultSize : settled
    return turnedSize(base.width, base.height, rotation)
}

// The image area of a window of the default size: the frame of 5 pixels
// on each side, and the top bar unless it hides itself.
function defaultArea(defaultWidth, defaultHeight, topBarAutoHide) {
    return Qt.size(Math.max(1, defaultWidth - 10), Math.max(1, defaultHeight - (topBarAutoHide ? 10 : 50)))
}

// The size content of ownWidth x ownHeight is painted at when it fills an
// area of areaWidth x areaHeight as far as its aspect allows (as an image
// of that size does with PreserveAspectFit), in whole pixels. Empty while
// the content has no size.
function paintedSize(ownWidth, ownHeight, areaWidth, areaHeight) {
    if (!(ownWidth > 0) || !(ownHeight > 0))
        return Qt.size(0, 0)
    const widthScale = areaWidth / ownWidth
    const heightScale = areaHeight / ownHeight
    return widthScale <= heightScale
            ? Qt.size(Math.round(areaWidth), Math.round(widthScale * ownHeight))
            : Qt.size(Math.round(heightScale * ownWidth), Math.round(areaHeight))
}

// The size a decoder draws content of ownWidth x ownHeight at to fit an
// area of areaWidth x areaHeight, as it scales a drawing or a page (with
// QSize::scaled: the side that does not fill the area has its fraction
// cut off), never less than a pixel on a side. Empty while the content
// has no size.
function scaledSize(ownWidth, ownHeight, areaWidth, areaHeight) {
    if (!(ownWidth > 0) || !(ownHeight > 0))
        return Qt.size(0, 0)
    const width = Math.floor(areaHeight * ownWidth / ownHeight)
    const scaled = width <= areaWidth ? Qt.size(width, areaHeight)
                                      : Qt.size(areaWidth, Math.floor(areaWidth * ownHeight / ownWidth))
    return Qt.size(Math.max(1, scaled.width), Math.max(1, scaled.height))
}

// Top-left corner of a floating control bar of the given size in an image
// area of the given size: centred horizontally, its top at most 100 pixels
// above the bottom edge, with a gap of 10 pixels or a tenth of the height.
function barX(areaWidth, barWidth) {
    return (areaWidth - barWidth) / 2
}
function barY(areaHeight, barHeight) {
    return Math.max(Math.min(0.9 * areaHeight, areaHeight - barHeight - 10), areaHeight - 100)
}

// An index wrapped into 0 ... count - 1, also from below; with no entries
// (or no number at all) it is 0, never NaN.
function wrapIndex(index, count) {
    if (!(count > 0) || !isFinite(index))
        return 0
    const rest = Math.trunc(index) % count
    return rest < 0 ? rest + count : rest
}

// The index a page key leads to from index among count pages: Left and
// Right (or Space) step with wrap-around, Home and End jump to the ends
// (End gives -1 when there is nothing). Any other key keeps the index.
function pageKeyIndex(keycode, index, count) {
    switch (keycode) {
    case Qt.Key_Left:
        return wrapIndex(index - 1, count)
    case Qt.Key_Right:
    case Qt.Key_Space:
        return wrapIndex(index + 1, count)
    case Qt.Key_Home:
        return 0
    case Qt.Key_End:
        return count - 1
    }
    return index
}

// Modifier tests of the key handlers compare the whole flag set, so the
// keypad flag or any held modifier counts.
function isUnmodified(modifiers) {
    return modifiers === Qt.NoModifier
}
function isExactlyControl(modifiers) {
    return modifiers === Qt.ControlModifier
}
