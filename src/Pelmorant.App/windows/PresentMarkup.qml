import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls
import Pelmorant.Windows

// The Present tab's Markup stretches: the guest stage (the join box, the host's picture with
// everyone's marks, the guest's tools) and the host's controls (Start, the session's code and
// link, the guest list). `main.markup` (MarkupSections) runs the handlers, fits and draws the
// stage and moves the guest view into the full-screen layer and back; the rest is bound to the
// view model.
Flickable {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject markup: main.markup

    component Caption: Text {
        Layout.fillWidth: true
        color: Skin.skinText
        font.bold: true
        topPadding: 8
    }

    contentWidth: width
    contentHeight: content.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: content
        width: root.width
        spacing: 6

        Caption { text: "Join a Markup Session" }
        ColumnLayout {
            objectName: "JoinPrompt"
            Layout.fillWidth: true
            visible: root.vm?.ShowsJoinBox ?? true
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: joinCode
                    objectName: "JoinCodeBox"
                    Layout.preferredWidth: 120
                    placeholderText: "Join Code"
                    Accessible.name: "Join Code"
                    onTextEdited: codeWay.write(text)
                    TwoWay { id: codeWay; control: joinCode; shows: "text"; source: root.vm; member: "MarkupJoinCode" }
                }
                TextField {
                    id: guestName
                    objectName: "GuestNameBox"
                    Layout.fillWidth: true
                    placeholderText: "Your name"
                    Accessible.name: "Your name"
                    onTextEdited: nameWay.write(text)
                    TwoWay { id: nameWay; control: guestName; shows: "text"; source: root.vm; member: "MarkupGuestName" }
                }
                Button {
                    objectName: "JoinButton"
                    text: "Join"
                    enabled: root.vm?.CanJoinMarkup ?? false
                    onClicked: root.markup.OnJoinMarkupClick()
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "GuestStatus"
                Layout.fillWidth: true
                text: root.vm?.GuestStatus ?? ""
                visible: Conv.VisibleIf(text)
                color: Skin.skinMuted
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "CancelJoinButton"
                text: "Cancel"
                visible: root.vm?.ShowsGuestCancel ?? false
                onClicked: root.markup.OnLeaveMarkupClick()
            }
        }

        // The guest view's place in the window; in full screen the window moves the view into
        // the full-screen layer and back.
        Item {
            id: guestPage
            objectName: "GuestPage"
            Layout.fillWidth: true
            implicitHeight: guestView.windowed && guestView.visible ? guestView.implicitHeight : 0

            // In the window the tools sit above the stage and the status and buttons below it. In
            // full screen the stage host takes the whole layer, so the picture fills the screen's
            // height or width with bars beside it, and the tools and buttons lie over its edges.
            Item {
                id: guestView
                objectName: "GuestView"
                readonly property bool windowed: parent === guestPage
                readonly property real spacing: 6
                width: parent ? parent.width : 0
                height: windowed ? implicitHeight : (parent ? parent.height : 0)
                implicitHeight: stageHost.y + stageHost.implicitHeight + spacing + below.implicitHeight
                visible: root.vm?.IsGuestViewShown ?? false

                // Behind the tools and the buttons while they lie over the picture (over it: z 1).
                Rectangle {
                    z: 1
                    width: toolBar.childrenRect.width
                    height: toolBar.height
                    visible: !guestView.windowed && toolBar.visible
                    color: Skin.skinBackground
                }
                Flow {
                    id: toolBar
                    objectName: "GuestTools"
                    z: 1
                    width: parent.width
                    visible: root.vm?.IsGuestIn ?? false
                    spacing: 8

                    RadioButtons {
                        id: tools
                        objectName: "GuestToolChoice"
                        items: ["Pen", "Text", "Click wave"]
                        enabled: root.vm?.CanGuestDraw ?? false
                        onActivated: index => toolWay.write(index)
                        TwoWay { id: toolWay; control: tools; shows: "selectedIndex"; source: root.vm; member: "GuestToolIndex" }
                    }
                    Slider {
                        id: penWidth
                        objectName: "GuestPenWidth"
                        width: 120
                        from: 2
                        to: 20
                        stepSize: 1
                        snapMode: Slider.SnapAlways
                        enabled: root.vm?.CanGuestDraw ?? false
                        Accessible.name: "Pen width"
                        onMoved: widthWay.write(value)
                        TwoWay { id: widthWay; control: penWidth; shows: "value"; source: root.vm; member: "GuestPenWidth" }
                    }
                    Switch {
                        id: fade
                        objectName: "GuestFadeSwitch"
                        text: "Fade"
                        enabled: root.vm?.CanGuestDraw ?? false
                        onToggled: fadeWay.write(checked)
                        TwoWay { id: fadeWay; control: fade; shows: "checked"; source: root.vm; member: "GuestFade" }
                    }
                    Row {
                        objectName: "GuestColourRow"
                        spacing: 4
                        Repeater {
                            model: root.vm?.GuestColours ?? null
                            delegate: Button {
                                id: swatch
                                required property QtObject item
                                required property int index
                                readonly property bool mine: item.IsMine ?? false
                                readonly property bool choosable: item.CanChoose ?? false
                                objectName: "GuestColour" + index
                                width: 28
                                height: 28
                                enabled: choosable
                                opacity: choosable || mine ? 1 : 0.2
                                ToolTip.text: item.Label ?? ""
                                ToolTip.visible: hovered
                                Accessible.name: item.Label ?? ""
                                background: Rectangle {
                                    radius: 14
                                    color: Conv.RgbBrush(swatch.item.Rgb)
                                    border.width: swatch.mine ? 3 : 1
                                    border.color: Skin.skinText
                                }
                                onClicked: root.markup.OnGuestColourClick(item)
                            }
                        }
                    }
                    Button {
                        objectName: "ClearMyMarkupButton"
                        text: "Clear my markup"
                        onClicked: root.markup.OnClearMyMarkupClick()
                    }
                }

                Item {
                    id: stageHost
                    objectName: "GuestStageHost"
                    y: guestView.windowed && toolBar.visible ? toolBar.height + guestView.spacing : 0
                    width: parent.width
                    height: guestView.windowed ? implicitHeight : parent.height
                    implicitHeight: stage.height
                    onWidthChanged: root.markup.OnGuestStageHostSizeChanged()
                    onHeightChanged: root.markup.OnGuestStageHostSizeChanged()

                    // The stage before the first picture arrives.
                    Rectangle {
                        anchors.fill: stage
                        color: "#202020"
                        opacity: stage.opacity
                    }
                    GuestStageItem {
                        id: stage
                        objectName: "GuestStage"
                        anchors.centerIn: parent
                        opacity: Conv.Greyed(root.vm?.IsGuestEnded ?? false)

                        MouseArea {
                            objectName: "GuestInkCanvas"
                            anchors.fill: parent
                            enabled: root.vm?.IsGuestIn ?? false
                            hoverEnabled: true
                            preventStealing: true
                            acceptedButtons: Qt.LeftButton
                            onPressed: mouse => mouse.accepted = root.markup.OnGuestInkPressed(mouse.buttons, mouse.x, mouse.y)
                            onPositionChanged: mouse => root.markup.OnGuestInkMoved(mouse.x, mouse.y)
                            onReleased: root.markup.OnGuestInkReleased()
                            onCanceled: root.markup.OnGuestInkReleased()
                            onExited: root.markup.OnGuestInkExited(pressed)
                        }
                        TextField {
                            objectName: "GuestTypingBox"
                            width: 200
                            visible: false
                            Accessible.name: "Text to place"
                            Keys.onPressed: event => event.accepted = root.markup.OnGuestTypingKeyDown(event.key)
                            onActiveFocusChanged: if (!activeFocus) root.markup.OnGuestTypingLostFocus()
                        }
                    }
                }
                Rectangle {
                    z: 1
                    y: below.y
                    width: below.implicitWidth
                    height: below.height
                    visible: !guestView.windowed
                    color: Skin.skinBackground
                }
                ColumnLayout {
                    id: below
                    z: 1
                    width: parent.width
                    y: guestView.windowed ? stageHost.y + stageHost.height + guestView.spacing : parent.height - height
                    spacing: guestView.spacing

                    Text {
                        objectName: "GuestEndStatus"
                        Layout.fillWidth: true
                        text: root.vm?.GuestStatus ?? ""
                        visible: root.vm?.IsGuestEnded ?? false
                        color: Skin.skinText
                        wrapMode: Text.Wrap
                    }
                    RowLayout {
                        Button {
                            objectName: "GuestFullScreenButton"
                            text: (root.vm?.IsGuestFullScreen ?? false) ? "Exit full screen" : "Full screen"
                            onClicked: root.markup.OnGuestFullScreenClick()
                        }
                        Button {
                            objectName: "LeaveMarkupButton"
                            text: "Leave"
                            onClicked: root.markup.OnLeaveMarkupClick()
                        }
                    }
                }
            }
        }

        Caption { text: "Host a Markup Session" }
        Button {
            objectName: "StartMarkupButton"
            text: "Start"
            enabled: root.vm?.CanStartMarkup ?? false
            onClicked: root.markup.OnStartMarkupClick()
        }
        Text {
            objectName: "MarkupStatus"
            Layout.fillWidth: true
            text: root.vm?.MarkupStatus ?? ""
            visible: Conv.VisibleIf(text)
            color: Skin.skinMuted
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            objectName: "MarkupSessionPanel"
            Layout.fillWidth: true
            visible: Conv.VisibleIf(root.vm?.MarkupCode ?? "")
            RowLayout {
                Text {
                    text: "Join Code"
                    color: Skin.skinText
                }
                Text {
                    objectName: "MarkupCodeText"
                    text: root.vm?.MarkupCode ?? ""
                    color: Skin.skinText
                    font.bold: true
                    font.pixelSize: 18
                }
                Button {
                    objectName: "NewMarkupCodeButton"
                    text: "New code"
                    onClicked: root.markup.OnNewMarkupCodeClick()
                }
            }
            TextField {
                objectName: "MarkupLinkBox"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                text: root.vm?.MarkupLink ?? ""
                Accessible.name: "Join link"
            }
            Repeater {
                objectName: "MarkupGuestList"
                model: root.vm?.MarkupGuests ?? null
                delegate: GridLayout {
                    id: guestRow
                    required property QtObject item
                    required property int index
                    readonly property string name: item.Name ?? ""
                    objectName: "GuestRow" + index
                    Layout.fillWidth: true
                    columns: 2
                    opacity: Conv.Greyed(item.IsLeft ?? false)

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            objectName: "GuestRowName"
                            text: guestRow.name
                            color: Skin.skinText
                            font.bold: true
                        }
                        Text {
                            objectName: "GuestRowState"
                            text: (guestRow.item.StateText ?? "")
                                  + (Conv.VisibleIf(guestRow.item.ColorName) ? " · " + guestRow.item.ColorName : "")
                            color: Skin.skinMuted
                        }
                        Text {
                            objectName: "GuestRowUnverified"
                            text: "Name not verified"
                            visible: guestRow.item.IsUnverified ?? false
                            color: Skin.skinMuted
                            font.italic: true
                        }
                    }
                    Flow {
                        spacing: 4
                        Row {
                            objectName: "GuestRowRequest"
                            spacing: 4
                            visible: guestRow.item.IsWaiting ?? false
                            Button {
                                objectName: "GuestRowAllow"
                                text: "Allow"
                                Accessible.name: "Allow " + guestRow.name
                                onClicked: root.markup.OnAllowGuestClick(guestRow.item)
                            }
                            Button {
                                objectName: "GuestRowDeny"
                                text: "Deny"
                                Accessible.name: "Deny " + guestRow.name
                                onClicked: root.markup.OnDenyGuestClick(guestRow.item)
                            }
                        }
                        CheckBox {
                            objectName: "GuestRowCanDraw"
                            text: "Can draw"
                            visible: guestRow.item.ShowsCanDraw ?? false
                            checked: guestRow.item.CanDraw ?? false
                            Accessible.name: "Can draw: " + guestRow.name
                            onClicked: root.markup.OnCanDrawGuestClick(guestRow.item, checked)
                        }
                        Button {
                            objectName: "GuestRowRemove"
                            text: "Remove"
                            visible: guestRow.item.CanRemove ?? false
                            Accessible.name: "Remove " + guestRow.name
                            onClicked: root.markup.OnRemoveGuestClick(guestRow.item)
                        }
                        Button {
                            objectName: "GuestRowClear"
                            text: "Clear"
                            visible: guestRow.item.CanClear ?? false
                            Accessible.name: "Clear the markup of " + guestRow.name
                            onClicked: root.markup.OnClearGuestClick(guestRow.item)
                        }
                    }
                }
            }
        }
        RowLayout {
            Button {
                objectName: "ClearAllMarkupButton"
                text: "Clear all"
                visible: root.vm?.IsMarkupOn ?? false
                onClicked: root.markup.OnClearAllMarkupClick()
            }
            Button {
                objectName: "StopMarkupButton"
                text: "Stop"
                visible: root.vm?.IsMarkupOn ?? false
                onClicked: root.markup.OnStopMarkupClick()
            }
        }
    }
}
