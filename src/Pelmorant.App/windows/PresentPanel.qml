import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Controls

// The Present tab's side panel: on its card the ten saved texts (typed in place), Add, the next
// text with Restart, the hotkeys of the present tools and the Screen Ink settings. `main.present`
// (PresentTab) fills the colour rows and runs the buttons; the rest is bound to the view model.
// The window measures the card (PublishPresentPanel), so the card stays put and its content
// scrolls inside it.
Item {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject present: main.present

    // Gives the box of saved text `index` the keyboard focus and scrolls it into view (a
    // Flickable does not follow the focus).
    function focusSavedText(index) {
        const row = savedTexts.itemAt(index)
        if (!row)
            return
        content.ensurePolished()
        row.box.forceActiveFocus(Qt.OtherFocusReason)
        const top = row.mapToItem(content, 0, 0).y
        const bottom = top + row.height
        if (top < scroller.contentY)
            scroller.contentY = top
        else if (bottom > scroller.contentY + scroller.height)
            scroller.contentY = Math.max(0, Math.min(bottom, content.height) - scroller.height)
    }

    component Caption: Text {
        Layout.fillWidth: true
        color: Skin.skinText
        font.bold: true
        topPadding: 8
    }

    Item {
        objectName: "PresentSideCard"
        anchors.fill: parent
        anchors.margins: 12

        Flickable {
            id: scroller
            objectName: "PresentScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: content.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: content
                width: scroller.width
                spacing: 6

                Caption { text: "Saved texts" }
                Repeater {
                    id: savedTexts
                    objectName: "SavedTextList"
                    model: root.vm?.SavedTexts ?? null
                    delegate: SavedTextBox { Layout.fillWidth: true }
                }
                Button {
                    objectName: "AddTextButton"
                    text: "Add text"
                    visible: root.vm?.CanAddText ?? false
                    onClicked: {
                        const index = root.present.OnAddSavedTextClick()
                        if (index >= 0)
                            root.focusSavedText(index)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "NextTextStatus"
                        Layout.fillWidth: true
                        text: root.vm?.NextTextStatus ?? ""
                        color: Skin.skinMuted
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "RestartTextsButton"
                        text: "Restart"
                        onClicked: root.present.OnRestartTextsClick()
                    }
                }

                Caption { text: "Hotkeys" }
                Repeater {
                    objectName: "PresentShortcutList"
                    model: root.vm?.PresentShortcuts ?? null
                    delegate: ShortcutLine { Layout.fillWidth: true }
                }

                ScreenInkGroup {
                    Layout.fillWidth: true
                    vm: root.vm
                    present: root.present
                }
            }
        }
    }
}
