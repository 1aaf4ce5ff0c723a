import QtQuick
import QtQuick.Controls.Basic
import Pelmorant.Controls

// The main window's navigation rail: the nine tabs in three captioned groups and Settings, with
// dividers between the groups, over the collapse button. It shows icons only when the user chose
// compact (`userCompact`) or when it is too short for the labels (forced); its width follows.
// `neededHeight` is what it needs as laid out now, for the window to move its bars beside it. It
// always keeps a selection once it has one; a change of it raises `chosen` with the previous index.
Rectangle {
    id: rail

    property bool userCompact: false
    property int selectedIndex: -1
    readonly property var tabs: RailLayout.Tabs()
    readonly property string selectedTab: selectedIndex >= 0 ? tabs[selectedIndex] : ""
    // The icon of each tab, in rail order.
    readonly property var glyphs: ["\uE714", "\uE81E", "\uE722", "\uE7C8", "\uE786", "\uEB9F", "\uE8D2", "\uE7F4", "\uE713"]
    // The first item of each captioned group, with its caption.
    readonly property var groups: [[0, "Live"], [3, "Create"], [7, "Share"]]
    // Room above a group's first item for its caption, and above Settings for its divider.
    readonly property real captionRoom: 18
    readonly property real settingsRoom: 10
    readonly property real padding: 6

    // The padding and the collapse button with its margins.
    readonly property real frame: 2 * padding + collapseButton.height + 2 * collapseMargin
    readonly property real collapseMargin: 4
    readonly property var labelledMeasures: items.measures(false)
    readonly property bool iconsOnly: !RailLayout.ShowsLabels(userCompact, height, RailLayout.LabelledNeeded(frame, labelledMeasures))
    readonly property bool forcedCompact: iconsOnly && !userCompact
    readonly property real neededHeight: RailLayout.Needed(frame, items.measures(true))

    // The user asked to flip the compact choice.
    signal compactToggled(bool compact)
    signal chosen(int previous)

    // Places the captions and dividers after a layout of the rail, to whole pixels (halves to
    // even): a caption 3 above its group's first item and centred on it; a divider midway between
    // the previous item's bottom and the caption, and 4 above Settings.
    function placeGroups() {
        for (let g = 0; g < groups.length; ++g) {
            const first = items.railItem(groups[g][0])
            const label = captions.itemAt(g)
            if (!first || !label)
                return
            const at = first.mapToItem(canvas, 0, 0)
            label.y = RailLayout.Round(at.y - label.height - 3)
            label.x = RailLayout.Round((first.width - label.width) * 0.5 + at.x)
            if (g > 0) {
                const previous = items.railItem(groups[g][0] - 1)
                placeDivider(dividers.itemAt(g - 1), first, at.x,
                             (previous.height + previous.mapToItem(canvas, 0, 0).y + label.y) * 0.5)
            }
        }
        const settings = items.railItem(tabs.length - 1)
        if (settings)
            placeDivider(dividers.itemAt(groups.length - 1), settings, settings.mapToItem(canvas, 0, 0).x,
                         settings.mapToItem(canvas, 0, 0).y - 4)
    }
    function placeDivider(divider, item, x, y) {
        if (!divider)
            return
        divider.y = RailLayout.Round(y)
        divider.x = RailLayout.Round((item.width - divider.width) * 0.5 + x)
    }

    objectName: "Rail"
    implicitWidth: iconsOnly ? 56 : 88
    width: implicitWidth
    color: Skin.skinSurface
    border.color: Skin.skinBorder
    onWidthChanged: Qt.callLater(placeGroups)

    Column {
        id: column
        objectName: "RailList"
        y: rail.padding
        anchors.horizontalCenter: parent.horizontalCenter
        onPositioningComplete: Qt.callLater(rail.placeGroups)

        Repeater {
            id: items
            // Each item's measure; with `asLaidOut` false the heights are left out, as the
            // labelled height counts a fixed height per item.
            function railItem(index) {
                const spacer = itemAt(index)
                return spacer ? spacer.item : null
            }
            function measures(asLaidOut) {
                const all = []
                for (let i = 0; i < count; ++i) {
                    const item = railItem(i)
                    if (item)
                        all.push({ height: asLaidOut ? item.height : 0, marginTop: item.marginTop, marginBottom: item.marginBottom, visible: item.visible })
                }
                return all
            }

            model: rail.tabs

            // The margins are spacers around the item, so that positions follow them.
            Item {
                readonly property alias item: railItem
                width: railItem.width
                height: railItem.marginTop + railItem.height + railItem.marginBottom

                RailItem {
                    id: railItem
                    y: railItem.marginTop
                    tab: modelData
                    glyph: rail.glyphs[index]
                    railIndex: index
                    selected: rail.selectedIndex === index
                    iconsOnly: rail.iconsOnly
                    marginTop: rail.groups.some(group => group[0] === index) ? rail.captionRoom
                               : index === rail.tabs.length - 1 ? rail.settingsRoom : 2
                    onInvoked: {
                        const previous = rail.selectedIndex
                        if (previous === index)
                            return
                        rail.selectedIndex = index
                        rail.chosen(previous)
                    }
                }
            }
        }
    }

    Item {
        id: canvas
        objectName: "RailCanvas"
        anchors.fill: parent

        Repeater {
            id: captions
            model: rail.groups

            Text {
                objectName: "RailGroup" + (index + 1)
                visible: !rail.iconsOnly
                text: modelData[1]
                font.pixelSize: 10
                font.bold: true
                color: Skin.skinMuted
            }
        }
        Repeater {
            id: dividers
            model: 3

            Rectangle {
                objectName: "RailDivider" + (index + 1)
                width: 24
                height: 1
                color: Skin.skinBorder
            }
        }
    }

    Button {
        id: collapseButton
        objectName: "RailCollapse"
        readonly property string label: rail.forcedCompact ? "Labels show when the window is taller"
                                        : rail.iconsOnly ? "Show labels" : "Show icons only"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: rail.padding + rail.collapseMargin
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36
        height: 28
        flat: true
        Accessible.name: label
        ToolTip.visible: hovered
        ToolTip.text: label
        contentItem: Glyph {
            objectName: "RailCollapseGlyph"
            glyph: rail.iconsOnly ? "\uE76C" : "\uE76B"
            size: 14
            color: Skin.skinMuted
        }
        onClicked: {
            if (!rail.forcedCompact)
                rail.compactToggled(!rail.userCompact)
        }
    }
}
