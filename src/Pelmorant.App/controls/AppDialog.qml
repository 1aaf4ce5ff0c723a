import QtQuick
import QtQuick.Controls.Basic

// The program's confirmation dialog, modal over its window: a title, a text or a text box, a
// primary and a close button. Enter presses the default button, Escape the close button; the
// default button is the accent button in the skin's accent colours. The text box (a name prompt)
// opens with its whole text selected. `finished` tells which button closed it (primary 1, close 3,
// as AppDialogButton numbers them).
Dialog {
    id: dialog

    property string contentText
    property string primaryText
    property string closeText
    property int defaultButton: 3
    // The text box's header, text and accessible name; no header, no text box.
    property string fieldHeader
    property string fieldText
    property string fieldName
    readonly property bool hasField: fieldHeader !== ""
    // The owner's theme, set by whoever makes the dialog: the surface and the text follow it.
    property color surfaceColor
    property color surface2Color
    property color borderColor
    property color textColor

    signal finished(var button)

    function finish(button) {
        close()
        finished(button)
    }

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: Math.min(448, parent ? parent.width - 48 : 448)
    padding: 24
    topPadding: 8

    background: Rectangle {
        radius: 16
        color: dialog.surfaceColor
        border.color: dialog.borderColor
    }
    header: Label {
        objectName: "AppDialogTitle"
        text: dialog.title
        color: dialog.textColor
        font.pixelSize: 20
        font.bold: true
        elide: Text.ElideRight
        padding: 24
        bottomPadding: 8
    }
    contentItem: Column {
        spacing: 6

        Label {
            objectName: "AppDialogContent"
            width: parent.width
            text: dialog.contentText
            visible: !dialog.hasField
            color: dialog.textColor
            wrapMode: Text.Wrap
            focus: !dialog.hasField
            Keys.onReturnPressed: dialog.finish(dialog.defaultButton)
            Keys.onEnterPressed: dialog.finish(dialog.defaultButton)
            Keys.onEscapePressed: dialog.finish(3)
        }
        Label {
            text: dialog.fieldHeader
            visible: dialog.hasField
            color: dialog.textColor
        }
        TextField {
            id: field
            objectName: "AppDialogField"
            width: parent.width
            text: dialog.fieldText
            visible: dialog.hasField
            focus: dialog.hasField
            color: dialog.textColor
            Accessible.name: dialog.fieldName
            background: Rectangle {
                radius: 10
                color: dialog.surface2Color
                border.color: field.activeFocus ? Skin.skinAccent : dialog.borderColor
            }
            Keys.onReturnPressed: dialog.finish(dialog.defaultButton)
            Keys.onEnterPressed: dialog.finish(dialog.defaultButton)
            Keys.onEscapePressed: dialog.finish(3)
        }
    }
    onOpened: {
        if (!hasField)
            return
        field.forceActiveFocus()
        field.selectAll()
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 24
        topPadding: 0

        AppDialogButton {
            objectName: "AppDialogCloseButton"
            plainColor: dialog.surface2Color
            plainTextColor: dialog.textColor
            borderColor: dialog.borderColor
            text: dialog.closeText
            visible: text !== ""
            accent: dialog.defaultButton === 3
            onClicked: dialog.finish(3)
        }
        AppDialogButton {
            objectName: "AppDialogPrimaryButton"
            plainColor: dialog.surface2Color
            plainTextColor: dialog.textColor
            borderColor: dialog.borderColor
            text: dialog.primaryText
            visible: text !== ""
            accent: dialog.defaultButton === 1
            onClicked: dialog.finish(1)
        }
    }

    // A button with corners of 16: the accent one in the skin's accent colours, the other in the
    // dialog's colours.
    component AppDialogButton: Button {
        id: button

        property bool accent: false
        property color plainColor
        property color plainTextColor
        property color borderColor

        focusPolicy: Qt.NoFocus
        padding: 10
        leftPadding: 20
        rightPadding: 20
        contentItem: Text {
            text: button.text
            font: button.font
            color: button.accent ? Skin.skinOnAccent : button.plainTextColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            objectName: "Background"
            radius: 16
            color: !button.accent ? button.plainColor
                 : (button.down || button.hovered ? Skin.skinAccentHover : Skin.skinAccent)
            border.color: button.accent ? "transparent" : button.borderColor
        }
    }
}
