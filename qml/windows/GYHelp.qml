import QtQuick
import Glimmora 1.0
import "GYProjectInfo.js" as ProjectInfo

// How the program is used from the keyboard, and where more help is found.
GYSubWindow {
    id: help_top
    objectName: "GYHelp"

    subWindowName: "help"
    visibleFlag: "windowHelpVisible"
    //: window title
    title: qsTr("Help")
    width: 500
    height: 500

    GYWindowPage {
        id: page
        objectName: "page"
        pageWindow: help_top

        Text {
            objectName: "heading"
            width: page.columnWidth
            horizontalAlignment: Text.AlignHCenter
            font.pointSize: 20
            font.bold: true
            color: page.textColor
            //: heading of the Help window
            text: qsTr("Help")
        }

        GYWindowParagraph {
            objectName: "mainwindowkeys"
            //: paragraph of the Help window
            text: qsTr("In the main application window, combining the Control modifier with either of O, P, or I launches the action to open a file, the settings, or the About information, respectively. F1 opens this help message, Escape hides the application, and Ctrl+Q quits it altogether. Double clicking on a loaded image toggles the fullscreen mode. Then there exists a customizable shortcut for opening a loaded file in an external application.")
        }

        GYWindowParagraph {
            objectName: "settingskeys"
            //: paragraph of the Help window
            text: qsTr("In the settings window, Escape, Enter, and Return all close the window, and Ctrl+Tab switches between the two tabs.")
        }

        GYWindowParagraph {
            objectName: "helpaboutkeys"
            //: paragraph of the Help window
            text: qsTr("In both the Help and About window, either one of Escape, Enter, and Return close the window.")
        }

        GYWindowParagraph {
            objectName: "viewerkeys"
            //: paragraph of the Help window
            text: qsTr("When special formats like archives and documents are loaded, the arrow keys allow switching between pages/files, and Home/End go to the beginning/end of the loaded document. Similarly, when video files are loaded, the space bar toggles the play status, the arrow keys jump left/right in the video file, and Home/End go to the start and end of the video.")
        }

        Column {
            width: page.columnWidth
            spacing: 0

            GYWindowParagraph {
                objectName: "morehelp"
                //: last paragraph of the Help window; the web address follows on a line of its own
                text: qsTr("Need more help? Then check out the website for Glimmora:")
            }

            Text {
                id: websiteline
                objectName: "websiteline"
                width: page.columnWidth
                horizontalAlignment: Text.AlignHCenter
                font.bold: true
                color: page.textColor
                text: ProjectInfo.website

                MouseArea {
                    objectName: "websitemouse"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Qt.openUrlExternally(ProjectInfo.website)
                }
            }
        }
    }
}
