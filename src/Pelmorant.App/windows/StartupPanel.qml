import QtQuick
import QtQuick.Controls.Basic
import Pelmorant.Controls

// The start-up panel: a progress ring while the engine starts; the title, the message and Retry
// after it failed. The window's code writes its texts.
Column {
    required property QtObject main
    objectName: "StartupPanel"
    spacing: 16
    visible: false

    BusyIndicator {
        objectName: "ProgressRing"
        anchors.horizontalCenter: parent.horizontalCenter
        running: false
    }
    Text {
        objectName: "StartupTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        color: Skin.skinText
        font.pixelSize: 20
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "StartupMessage"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        color: Skin.skinMuted
        wrapMode: Text.Wrap
        visible: text.length > 0
    }
    Button {
        objectName: "RetryButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Retry"
        visible: false
        onClicked: main.OnRetryClick()
    }
}
