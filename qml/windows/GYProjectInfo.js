.pragma library

// The program's own addresses, shown by the About, Help and Welcome windows.
// None of them is translated.

const website = "https://glimmora.example.org"
const licenseName = "GPL 2.0 or later"
const licenseUrl = "https://www.gnu.org/licenses/old-licenses/gpl-2.0.html"
const developer = "The Glimmora developers"
const developerUrl = "https://glimmora.example.org/team"
const contact = "hello@glimmora.example.org"
// the full image viewer along the same lines
const halvaneWebsite = "https://halvane.example.org"
