import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Controls

// The Present tab's side panel: its card holds the Screen Ink settings. `main.present` (PresentTab)
// fills the colour rows and runs the buttons; the rest is bound to the view model. The window
// measures the card (PublishPresentPanel), so the card stays put and its content scrolls inside it.
Item {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject present: main.present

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

                ScreenInkGroup {
                    Layout.fillWidth: true
                    vm: root.vm
                    present: root.present
                }
            }
        }
    }
}
