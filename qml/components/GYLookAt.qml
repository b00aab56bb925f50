import QtQuick
import Glimmora 1.0

// Asks what a file's content tells the questions about it (its kind,
// whether it is supported), which is read beside the interface, and goes
// on once that is known: at once when it already is, else when the look
// is done or its time is up (then answered with false: what the file is
// could not be read in time). Only the latest question is answered.
QtObject {
    id: look

    // the path asked about (cleaned), "" while no question waits
    property string path: ""
    property var then: null

    // Calls then(looked) once what path's content tells is known.
    function ask(asked, answer) {
        path = GYCScriptsFilesPaths.cleanPath(asked)
        then = answer
        if (GYCScriptsImages.lookAt(path))
            finish(true)
    }

    // Calls then(true) when the file or address at path can be shown,
    // then(false) when it is not supported: at once where its name tells,
    // else once its content has been looked at. One whose content could
    // not be read in time counts as shown (it shows the error icon).
    function whenSupported(asked, answer) {
        if (GYCScriptsFilesPaths.isFileSupported(asked)) {
            drop()
            answer(true)
            return
        }
        ask(asked, (looked) => answer(!looked || GYCScriptsFilesPaths.isFileSupported(asked)))
    }

    // The question waiting is not answered.
    function drop() {
        path = ""
        then = null
    }

    function finish(looked) {
        const answer = then
        drop()
        if (answer !== null)
            answer(looked)
    }

    property Connections watch: Connections {
        target: GYCScriptsImages
        function onLooked(path, answered) {
            if (path !== "" && path === look.path)
                look.finish(answered)
        }
    }
}
