import QtQml

// Keeps one property of a control on a two-way member of a bound object. It shows the member's
// value whenever the object is set and after every notice of the member, also one whose value did
// not change (a write the view model refused), which no property binding would show; write() hands
// the control's value to the member and shows what the member holds afterwards.
QtObject {
    id: way

    required property QtObject control
    // The control's property that shows the member ("checked", "currentIndex", "text").
    required property string shows
    // The bound object; null until the view model is attached, when the control keeps its value.
    property QtObject source
    required property string member

    function show() {
        if (source && source[member] !== undefined)
            control[shows] = source[member]
    }

    function write(value) {
        if (!source)
            return
        source[member] = value
        show()
    }

    onSourceChanged: show()

    property Connections notices: Connections {
        target: way.source ? way.source.notifier(way.member) : null
        function onNotified() {
            way.show()
        }
    }
}
