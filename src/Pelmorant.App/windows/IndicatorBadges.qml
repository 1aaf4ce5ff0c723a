import QtQuick
import Pelmorant.Bindings
import Pelmorant.Controls

// The four badges of what meeting apps see, one shown at a time by the indicator; each named
// `prefix` + its indicator + "Badge" (its text + "Text").
Row {
    id: badges
    required property QtObject vm
    property string prefix
    spacing: 6

    Repeater {
        model: ["Live", "StandIn", "Switching", "CameraUnavailable"]
        delegate: Rectangle {
            required property string modelData
            objectName: badges.prefix + modelData + "Badge"
            visible: badges.vm ? Conv.VisibleFor(badges.vm.Indicator, modelData) : false
            width: badgeText.implicitWidth + 12
            height: badgeText.implicitHeight + 4
            radius: height / 2
            color: modelData === "Live" ? "#107C10" : modelData === "CameraUnavailable" ? "#A4262C" : Skin.skinAccent
            Text {
                id: badgeText
                objectName: badges.prefix + parent.modelData + "Text"
                anchors.centerIn: parent
                text: badges.vm?.IndicatorText ?? ""
                color: "white"
            }
        }
    }
}
