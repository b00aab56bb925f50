import QtCore
import QtQuick
import QtQuick.Dialogs
import Glimmora 1.0

// Picks a program for one of the settings. It starts in the folder of the
// program set so far (a path), else in /usr/bin, and answers with the bare
// name when the search path finds exactly the chosen file under that name,
// else with the chosen file, cleaned (a symbolic link gives its target).
FileDialog {
    id: selectExe

    // which setting the answer is for, and the program it had so far
    property string category: ""
    property string prevexe: ""

    signal executableChosen(string category, string path)
    // answered either way; the dialog (and the button that opened it) took
    // the keys, and closing leaves them where nothing handles them: the page
    // gives them back to its window
    signal closed()

    title: qsTr("Select executable")
    fileMode: FileDialog.OpenFile
    // programs seldom have an ending: every file is offered
    nameFilters: ["All Files (*)"]

    function startFolder(prev) {
        if (prev.startsWith("/"))
            return "file://" + GYCScriptsFilesPaths.getDir(prev)
        return "file:///usr/bin"
    }

    // the text a setting stores for the chosen file (a URL or a path)
    function executableFor(selected) {
        const file = selected.toString()
        if (file === "")
            return ""
        const name = GYCScriptsFilesPaths.getFilename(file)
        const found = name === "" ? "" : StandardPaths.findExecutable(name).toString()
        // both as the text of a file URL
        const fileUrl = file.startsWith("file:") ? file : "file://" + file
        return GYCScriptsFilesPaths.cleanPath(found !== "" && found === fileUrl ? name : file)
    }

    function openFor(cat, prev) {
        category = cat
        prevexe = prev
        currentFolder = startFolder(prev)
        open()
    }

    onAccepted: {
        executableChosen(category, executableFor(selectedFile))
        closed()
    }
    onRejected: closed()
}
