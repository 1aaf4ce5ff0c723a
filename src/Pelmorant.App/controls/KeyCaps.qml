import QtQuick

// A key combination as a row of key-cap chips, one per key name in `keys` (none: no chips).
Row {
    id: keyCaps

    property var keys: []

    spacing: 4

    Repeater {
        model: keyCaps.keys || []

        Rectangle {
            objectName: "KeyCap"
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            implicitWidth: Math.max(keyName.implicitWidth + 12, 22)
            implicitHeight: 22
            width: implicitWidth
            height: implicitHeight
            radius: 5
            color: Skin.skinSurface2
            border.color: Skin.skinBorder

            Text {
                id: keyName
                anchors.centerIn: parent
                text: modelData
                font.pixelSize: 11
                color: Skin.skinText
            }
        }
    }
}
