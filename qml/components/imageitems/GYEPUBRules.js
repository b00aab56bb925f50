.pragma library

// The rules of the e-book reader that need no web view: chapter addresses
// and how a followed link is matched to a chapter, the remembered position,
// the number format it is written in, and the texts of its two overlays.

// The address of a chapter path as the book model holds it. The path is
// absolute, so the text has four slashes after "file:"; a percent escape
// of the package document stays an escape.
function chapterUrl(path) {
    return "file:///" + path
}

// An address reduced to what names the file: no fragment, no "file:" and
// one leading slash, percent escapes decoded. The web view reports the
// addresses it follows decoded and with three slashes, the chapter
// addresses carry four and the package's escapes, so only the reduced
// forms can be compared.
function normalizedUrl(url) {
    let text = String(url)
    const hash = text.indexOf("#")
    if (hash >= 0)
        text = text.slice(0, hash)
    if (text.startsWith("file:"))
        text = "/" + text.slice(5).replace(/^\/+/, "")
    try {
        text = decodeURIComponent(text)
    } catch (e) {
        // a stray "%" is no escape: the text stays as it is
    }
    return text
}

// The index of the first chapter whose address names the same file as
// url, or current when none does.
function chapterIndexOf(url, chapterPaths, current) {
    const wanted = normalizedUrl(url)
    for (let i = 0; i < chapterPaths.length; ++i) {
        if (normalizedUrl(chapterUrl(chapterPaths[i])) === wanted)
            return i
    }
    return current
}

// A real number as the position cache writes it: at most six significant
// digits, no trailing zeros, exponent form (two digits at least) below
// 1e-4 and from 1e6 on; nan, inf and -inf for what is no finite number.
function formatReal(value) {
    const x = Number(value)
    if (isNaN(x))
        return "nan"
    if (!isFinite(x))
        return x > 0 ? "inf" : "-inf"
    if (x === 0)
        return "0"
    const expText = x.toExponential(5)
    const at = expText.indexOf("e")
    const exponent = parseInt(expText.slice(at + 1), 10)
    const trim = s => s.indexOf(".") >= 0 ? s.replace(/0+$/, "").replace(/\.$/, "") : s
    if (exponent < -4 || exponent >= 6) {
        const mantissa = trim(expText.slice(0, at))
        const digits = String(Math.abs(exponent)).padStart(2, "0")
        return mantissa + "e" + (exponent < 0 ? "-" : "+") + digits
    }
    return trim(x.toFixed(5 - exponent))
}

// The text the position cache keeps for a book.
function positionText(chapter, fraction, zoom) {
    return "%1::%2::%3".arg(Math.trunc(chapter)).arg(formatReal(fraction)).arg(formatReal(zoom))
}

// A remembered position split into its parts: the chapter (always, when
// there is an entry), the scroll fraction (from two parts on) and the zoom
// (from three parts on, and only a usable one). Missing parts are
// undefined; an empty text gives null.
function parsePosition(text) {
    if (text === undefined || text === null || String(text) === "")
        return null
    const parts = String(text).split("::")
    const position = { chapter: Number(parts[0]) }
    if (parts.length > 1)
        position.fraction = Number(parts[1])
    if (parts.length > 2) {
        const zoom = Number(parts[2])
        if (isFinite(zoom) && zoom >= 0.25 && zoom <= 5)
            position.zoom = zoom
    }
    return position
}

// How far the chapter is scrolled, in percent, as the progress box shows
// it: capped at 100, rounded half up, never "-0".
function progressText(scrollY, contentsHeight, viewHeight) {
    let r = scrollY / (contentsHeight - viewHeight) * 100
    if (r >= 100)
        r = 100
    const rounded = (r >= -0.5 && r < 0.5) ? 0 : Math.floor(r + 0.5)
    return String(rounded === 0 ? 0 : rounded) + "%"
}

// The chapter counter: with a cover, the cover is the first item.
function counterText(current, count, hasCover) {
    const shown = hasCover ? current + 2 : current + 1
    const total = hasCover ? count + 1 : count
    return "%1 / %2".arg(shown).arg(total)
}

// The index the back and next operations lead to.
function previousChapter(current, hasCover) {
    return Math.max(hasCover ? -1 : 0, current - 1)
}
function nextChapter(current, count) {
    return Math.min(count - 1, current + 1)
}
