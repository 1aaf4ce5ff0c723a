import QtQuick
import QtQuick.Controls.Basic

// A number field with a header. `value` is a double, NaN for an empty box. A typed text is taken
// on Enter and when the field loses focus: empty is NaN, a number is held within `minimum` and
// `maximum`, anything else springs back to the shown value. `edited` tells each change the user
// made; setting `value` from outside shows it without raising `edited`.
Column {
    id: box

    property string header
    property real value: NaN
    property real minimum: -Infinity
    property real maximum: Infinity
    readonly property alias text: field.text
    readonly property alias field: field

    signal edited(real value)

    function shownText(number) {
        return isNaN(number) ? "" : String(Math.round(number * 1e6) / 1e6)
    }
    // Takes the typed text (see above).
    function commit() {
        const typed = field.text.trim()
        let taken = NaN
        if (typed.length > 0) {
            taken = Number(typed)
            if (!isFinite(taken)) {
                field.text = shownText(value)
                return
            }
            taken = Math.min(Math.max(taken, minimum), maximum)
        }
        const changed = !(isNaN(taken) && isNaN(value)) && taken !== value
        value = taken
        field.text = shownText(value)
        if (changed)
            edited(value)
    }

    spacing: 2
    onValueChanged: field.text = shownText(value)

    Text {
        text: box.header
        visible: box.header.length > 0
        color: Skin.skinText
    }
    TextField {
        id: field
        width: box.width > 0 ? box.width : implicitWidth
        text: box.shownText(box.value)
        color: Skin.skinText
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        Accessible.name: box.header
        onAccepted: box.commit()
        onActiveFocusChanged: if (!activeFocus) box.commit()
    }
}
