.pragma library
.import QtQml as QtQml

// Makes the object of the QML file at url (an absolute address) for parent,
// with the given initial properties: for the parts of the interface that
// are made only when first needed. Null, after a warning, when the file
// cannot be loaded or its object not made.
function make(url, parent, properties) {
    const component = Qt.createComponent(url)
    if (component.status !== QtQml.Component.Ready) {
        console.warn("ERROR:", component.errorString())
        return null
    }
    return component.createObject(parent, properties === undefined ? {} : properties)
}
