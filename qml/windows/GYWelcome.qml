import QtQuick
import Glimmora 1.0
import "GYProjectInfo.js" as ProjectInfo

// Greets the user at the very first start: what the program is for, that
// it waits in the system tray, and where to write. The main window creates
// it and calls show(); it has no name to be requested by, and once closed
// it stays hidden for the rest of the run.
GYSubWindow {
    id: welcome_top
    objectName: "welcome"

    visibleFlag: "windowWelcomeVisible"
    //: window title
    title: qsTr("Welcome to Glimmora")
    width: 500
    height: 350
    //: button that closes the Welcome window
    buttonText: qsTr("Get started")

    GYWindowPage {
        id: page
        objectName: "page"
        pageWindow: welcome_top

        Text {
            objectName: "heading"
            width: page.columnWidth
            horizontalAlignment: Text.AlignHCenter
            font.pointSize: 20
            font.bold: true
            color: page.textColor
            //: heading of the Welcome window
            text: qsTr("Welcome to Glimmora")
        }

        GYWindowParagraph {
            objectName: "purpose"
            font.bold: true
            //: paragraph of the Welcome window
            text: qsTr("Glimmora is a simple application for previewing all kinds of files.")
        }

        GYWindowParagraph {
            objectName: "lightweight"
            //: paragraph of the Welcome window
            text: qsTr("It is optimized for speed and lightweight and thus does not have all the features one might expect from an image/document viewer. You can always pass on a file to an external application through a button and shortcut. The selection of external applications can be adjusted freely.")
        }

        GYWindowParagraph {
            objectName: "systemtray"
            //: paragraph of the Welcome window
            text: qsTr("When not in use, Glimmora sits idle in the system tray, ready to be shown as instanteneously as possible.")
        }

        GYWindowParagraph {
            objectName: "contact"
            font.bold: true
            //: in the Welcome window; an e-mail address follows
            text: qsTr("Questions? Feedback? Send me an email:") + " " + ProjectInfo.contact
        }

        GYWindowParagraph {
            objectName: "website"
            //: in the Welcome window; a web address follows
            text: qsTr("Also check out the website:") + " " + ProjectInfo.website
        }
    }
}
