import QtQuick

// Makes one secondary window, synchronously, when it is first activated;
// once active it stays so, and the window lives until the program ends.
Loader {
    // the name the window is requested by ("" for none)
    property string subWindowName: ""

    active: false
    asynchronous: false
}
