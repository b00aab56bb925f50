.pragma library

// The rules the audio and the video player share: whole seconds for the
// playback bar, the volume steps, the player keys and the media
// information they publish.

// Names of the volume steps, loudest first; the icon of a step is
// "image://svg/:/volume_" + name + ".svg".
const volumeIcon = ["high", "medium", "low", "mute"]
const muteStep = 3

// Milliseconds as whole seconds, a half going up; nothing known counts as 0.
function wholeSeconds(ms) {
    if (!isFinite(ms) || ms <= 0)
        return 0
    return Math.floor(ms / 1000 + 0.5)
}

// The volume icon's click: high, medium, low, mute, high.
function nextVolume(index) {
    return (index + 1) % volumeIcon.length
}

// Control+M: any audible step mutes, mute goes back to full volume.
function toggledMute(index) {
    return index === muteStep ? 0 : muteStep
}

// What a key press asks of a player: "toggle", "back", "forward", "mute",
// "start", "end", or "" for nothing. Modifiers must match as a whole set.
function keyAction(modifiers, key) {
    const plain = modifiers === Qt.NoModifier
    if (plain && key === Qt.Key_Space)
        return "toggle"
    if (plain && key === Qt.Key_Left)
        return "back"
    if (plain && key === Qt.Key_Right)
        return "forward"
    if (modifiers === Qt.ControlModifier && key === Qt.Key_M)
        return "mute"
    if (plain && key === Qt.Key_Home)
        return "start"
    if (plain && key === Qt.Key_End)
        return "end"
    return ""
}

// The media texts in the order they are cleared.
const mediaTexts = ["Title", "Artist", "Album", "Date", "Genre", "Copyright", "AudioTrack",
                    "AudioBitRate", "AudioCodec", "VideoFrameRate", "VideoBitRate", "VideoCodec", "VideoHdr"]

// Empties the media information of constants; a video player announces
// itself at once.
function resetMediaInfo(constants, isVideo) {
    constants.mediainfoIsAudio = false
    constants.mediainfoIsVideo = isVideo
    for (const name of mediaTexts)
        constants["mediainfo" + name] = ""
}

// Fills the media information of constants from a medium's metadata.
// text(key) gives the metadata text of a key name of MediaMetaData ("" when
// missing); fallbackTitle stands in for a missing title. Returns nothing;
// writes the window-title override when there is a title or an artist.
function applyMetadata(constants, text, fallbackTitle, isVideo) {
    let title = text("Title")
    if (title === "")
        title = fallbackTitle
    let artist = text("AlbumArtist")
    if (artist === "")
        artist = text("ContributingArtist")
    constants.mediainfoTitle = title
    constants.mediainfoArtist = artist

    if (title !== "" && artist !== "")
        constants.mainwindowOverrideTitle = title + " | " + artist
    else if (title !== "" || artist !== "")
        constants.mainwindowOverrideTitle = title + artist

    constants.mediainfoDate = text("Date")
    constants.mediainfoAlbum = text("AlbumTitle")
    constants.mediainfoAudioTrack = text("TrackNumber")
    constants.mediainfoGenre = text("Genre")
    constants.mediainfoCopyright = text("Copyright")

    if (isVideo) {
        constants.mediainfoVideoFrameRate = text("VideoFrameRate")
        constants.mediainfoVideoBitRate = text("VideoBitRate")
        constants.mediainfoVideoCodec = text("VideoCodec")
        // not known to this Qt version
        constants.mediainfoVideoHdr = text("HasHdrContent")
    } else {
        constants.mediainfoAudioBitRate = text("AudioBitRate")
        constants.mediainfoAudioCodec = text("AudioCodec")
    }
}

// The text function for applyMetadata over a player's metaData: keys this
// Qt version does not know give "".
function metadataText(metaData, keys) {
    return name => {
        if (!metaData || keys[name] === undefined)
            return ""
        const value = metaData.stringValue(keys[name])
        return value === undefined || value === null ? "" : String(value)
    }
}
