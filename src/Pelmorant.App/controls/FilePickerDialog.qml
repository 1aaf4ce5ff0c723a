import QtQuick
import QtQuick.Dialogs

// One run of the desktop's picker for files or a folder, over the window this item is in: the
// desktop's own dialog where its platform theme or xdg-desktop-portal offers one, else Qt's.
// `chosen` gives the chosen URLs, none when cancelled.
Item {
    id: picker

    property bool pickFolder: false
    property bool multiple: false
    property url startFolder
    property var nameFilters: []

    signal chosen(var urls)

    function open() {
        if (pickFolder)
            folderDialog.open()
        else
            fileDialog.open()
    }

    FileDialog {
        id: fileDialog
        objectName: "PickerFileDialog"
        parentWindow: picker.Window.window
        currentFolder: picker.startFolder
        nameFilters: picker.nameFilters
        fileMode: picker.multiple ? FileDialog.OpenFiles : FileDialog.OpenFile
        onAccepted: picker.chosen(selectedFiles)
        onRejected: picker.chosen([])
    }
    FolderDialog {
        id: folderDialog
        objectName: "PickerFolderDialog"
        parentWindow: picker.Window.window
        currentFolder: picker.startFolder
        onAccepted: picker.chosen([selectedFolder])
        onRejected: picker.chosen([])
    }
}
