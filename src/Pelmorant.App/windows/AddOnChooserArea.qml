import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The first start's add-on chooser: a check box per add-on, the total, the progress, the
// outcome, and Download, Cancel and Skip.
ScrollView {
    required property QtObject chooser
    required property QtObject main
    objectName: "ChooserArea"
    visible: false
    contentWidth: availableWidth

    ColumnLayout {
        objectName: "ChooserList"
        width: Math.min(parent.width - 48, 640)
        x: (parent.width - width) / 2
        spacing: 12

        Text {
            Layout.topMargin: 32
            text: "Add-ons"
            color: Skin.skinText
            font.pixelSize: 20
        }
        Text {
            Layout.fillWidth: true
            text: "Choose what to download now. You can add or remove them later in Settings."
            color: Skin.skinMuted
            wrapMode: Text.Wrap
        }
        Column {
            objectName: "AddOnList"
            Layout.fillWidth: true
            enabled: chooser?.CanChange ?? false
            spacing: 6

            Repeater {
                model: chooser?.Choices ?? null
                delegate: Column {
                    required property QtObject item
                    width: parent.width
                    spacing: 2

                    PlainCheckBox {
                        id: choice
                        objectName: "Choice" + (item.Row?.Name ?? "")
                        text: (item.Row?.Name ?? "") + "  " + (item.Row?.SizeText ?? "")
                        enabled: item.CanChoose ?? false
                        Accessible.name: item.AutomationName ?? ""
                        onToggled: chosenWay.write(checked)
                        TwoWay { id: chosenWay; control: choice; shows: "checked"; source: item; member: "IsChosen" }
                    }
                    Text {
                        leftPadding: 32
                        text: item.StatusText ?? ""
                        visible: Conv.VisibleIf(item.StatusText)
                        color: Skin.skinMuted
                    }
                }
            }
        }
        Text {
            objectName: "ChooserTotal"
            text: chooser?.TotalText ?? ""
            color: Skin.skinText
        }
        ProgressBar {
            objectName: "ChooserProgress"
            Layout.fillWidth: true
            from: 0
            to: 100
            value: chooser?.ProgressPercent ?? 0
            visible: chooser?.IsDownloading ?? false
        }
        Text {
            objectName: "ChooserMessage"
            Layout.fillWidth: true
            text: chooser?.Message ?? ""
            visible: chooser ? Conv.VisibleIf(chooser.Message) : false
            color: Skin.skinText
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            spacing: 8
            Button {
                objectName: "DownloadButton"
                text: chooser?.DownloadText ?? "Download"
                enabled: chooser?.CanDownload ?? false
                onClicked: main.OnChooserDownloadClick()
            }
            Button {
                objectName: "CancelButton"
                text: "Cancel"
                visible: chooser?.IsDownloading ?? false
                onClicked: main.OnChooserCancelClick()
            }
            Button {
                objectName: "SkipButton"
                text: chooser?.SkipText ?? "Skip"
                enabled: chooser?.CanChange ?? false
                onClicked: main.OnChooserSkipClick()
            }
        }
    }
}
