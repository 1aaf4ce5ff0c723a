import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings

// The notices above every tab: the error bar, the camera notice, the camera hint, the system
// notice and the add-on download strip.
ColumnLayout {
    required property QtObject vm
    required property QtObject main
    spacing: 4

    InfoBar {
        objectName: "ErrorBar"
        Layout.fillWidth: true
        open: vm?.HasError ?? false
        message: vm?.ErrorMessage ?? ""
        onClosed: main.OnErrorBarClosed()
    }
    InfoBar {
        objectName: "CameraNotice"
        Layout.fillWidth: true
        title: vm?.Camera?.NoticeTitle ?? "Camera not installed"
        open: vm?.Camera?.CanRetry ?? false
        message: vm?.Camera?.Notice ?? ""
        Button {
            objectName: "CameraRetryButton"
            text: "Try again"
            onClicked: main.OnCameraRetryClick()
        }
    }
    InfoBar {
        objectName: "CameraHint"
        Layout.fillWidth: true
        open: vm?.ShowsCameraHint ?? false
        message: vm?.CameraHint ?? ""
        onClosed: byCloseButton => main.OnCameraHintClosed(byCloseButton)
    }
    InfoBar {
        objectName: "SystemNotice"
        Layout.fillWidth: true
        open: vm?.HasSystemNotice ?? false
        message: vm?.SystemNotice ?? ""
        onClosed: byCloseButton => main.OnSystemNoticeClosed(byCloseButton)
    }
    InfoBar {
        objectName: "AddOnStrip"
        Layout.fillWidth: true
        closable: false
        title: vm?.AddOns?.PromptText ?? ""
        open: vm?.AddOns?.IsPrompting ?? false
        message: vm?.AddOns?.PromptMessage ?? ""
        ProgressBar {
            objectName: "AddOnProgress"
            from: 0
            to: 100
            value: vm?.AddOns?.ProgressPercent ?? 0
            visible: vm?.AddOns?.IsDownloading ?? false
        }
        Button {
            objectName: "AddOnDownloadButton"
            text: "Download"
            visible: vm?.AddOns?.CanDownload ?? false
            onClicked: main.OnAddOnDownloadClick()
        }
        Button {
            objectName: "AddOnTryAgainButton"
            text: "Try again"
            visible: vm?.AddOns?.CanRetry ?? false
            onClicked: main.OnAddOnDownloadClick()
        }
        Button {
            objectName: "AddOnCancelButton"
            text: "Cancel"
            onClicked: main.OnAddOnCancelClick()
        }
    }
}
