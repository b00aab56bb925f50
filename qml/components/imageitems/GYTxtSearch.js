.pragma library

// Text search of the text viewer. Positions found in the folded copies are
// positions in the original text, so folding keeps every character at its
// place: a character whose lower case is longer than itself (as the dotted
// capital I) is left as it is.
function fold(s) {
    const lower = s.toLowerCase()
    if (lower.length === s.length)
        return lower
    let out = ""
    for (let k = 0; k < s.length; ++k) {
        const l = s[k].toLowerCase()
        out += l.length === 1 ? l : s[k]
    }
    return out
}

// The index of the next match of term in content, -1 for none. Forwards:
// the first match that begins at or after start, else the first one of all.
// Backwards: the last match that begins before the one ending at start,
// else the last one of all.
function find(content, term, start, backwards, caseSensitive) {
    if (term === "")
        return -1
    const text = caseSensitive ? content : fold(content)
    const what = caseSensitive ? term : fold(term)
    let index = -1
    if (!backwards) {
        index = text.indexOf(what, Math.max(0, start))
        if (index < 0)
            index = text.indexOf(what)
    } else {
        const bound = start - what.length - 1
        if (bound >= 0)
            index = text.lastIndexOf(what, bound)
        if (index < 0)
            index = text.lastIndexOf(what)
    }
    return index
}
