import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Pelmorant.Bindings
import Pelmorant.Controls

// The Settings page: the section names beside one scrolling column of sections. A click on a
// name (also the one already selected) brings its heading to the top. `page` is the page's code
// (SettingsPage, `main.settings`): the rows' buttons hand it their row.
RowLayout {
    id: root
    required property QtObject vm
    required property QtObject main
    readonly property QtObject page: main.settings
    spacing: 8

    component Heading: Text {
        color: Skin.skinText
        font.pixelSize: 18
        font.bold: true
        topPadding: 12
    }
    component Note: Text {
        Layout.fillWidth: true
        color: Skin.skinMuted
        wrapMode: Text.Wrap
    }

    Rectangle {
        objectName: "SettingsSectionArea"
        Layout.fillHeight: true
        Layout.preferredWidth: 180
        radius: 8
        color: Skin.skinSurface
        border.color: Skin.skinBorder

        ListView {
            id: sectionList
            objectName: "SettingsSectionList"
            anchors.fill: parent
            anchors.margins: 6
            model: root.page.sections
            currentIndex: -1
            delegate: ItemDelegate {
                id: sectionName
                required property string modelData
                required property int index
                objectName: "SectionName" + modelData
                width: ListView.view.width
                text: modelData
                highlighted: ListView.isCurrentItem
                contentItem: Text {
                    text: sectionName.text
                    color: Skin.skinText
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    ListView.view.currentIndex = index
                    root.page.ShowSettingsSection(modelData)
                }
            }
        }
    }

    Rectangle {
        objectName: "SettingsPageArea"
        Layout.fillWidth: true
        Layout.fillHeight: true
        radius: 8
        color: Skin.skinSurface
        border.color: Skin.skinBorder
        clip: true

        Flickable {
            id: scroller
            objectName: "SettingsScroller"
            // The headings in section order, one per section name.
            readonly property var headings: [appearanceHeading, hotkeysHeading, foldersHeading, startupHeading,
                addOnsHeading, systemHeading, aboutHeading]
            readonly property bool scrolling: scrollAnimation.running

            // Brings the heading at `index` to the top of the column, animated.
            function scrollToHeading(index) {
                const heading = headings[index]
                scrollAnimation.to = Math.max(0, Math.min(heading.y, contentHeight - height))
                scrollAnimation.restart()
            }

            anchors.fill: parent
            anchors.margins: 16
            contentWidth: width
            // Room below the last section, so that every heading can reach the top.
            contentHeight: sections.height + Math.max(0, height - (sections.height - aboutHeading.y))
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Connections {
                target: root.page
                function onSectionRequested(index) {
                    scroller.scrollToHeading(index)
                }
            }
            NumberAnimation {
                id: scrollAnimation
                target: scroller
                property: "contentY"
                duration: 250
                easing.type: Easing.OutCubic
            }

            ColumnLayout {
                id: sections
                objectName: "SettingsSections"
                width: scroller.width - 12
                spacing: 8

                // Appearance.
                Heading { id: appearanceHeading; objectName: "HeadingAppearance"; text: "Appearance" }
                RowLayout {
                    spacing: 12
                    PlainComboBox {
                        id: styleList
                        objectName: "StyleList"
                        model: ["Solid", "Glass", "Frost"]
                        onActivated: index => styleWay.write(index)
                        TwoWay { id: styleWay; control: styleList; shows: "currentIndex"; source: root.vm; member: "AppearanceStyleIndex" }
                    }
                    PlainComboBox {
                        id: modeList
                        objectName: "ModeList"
                        model: ["System", "Light", "Dark"]
                        onActivated: index => modeWay.write(index)
                        TwoWay { id: modeWay; control: modeList; shows: "currentIndex"; source: root.vm; member: "AppearanceModeIndex" }
                    }
                }
                Note {
                    objectName: "AppearanceNote"
                    text: "System follows the desktop's light or dark setting. High contrast always overrides these."
                }

                // Hotkeys.
                Heading { id: hotkeysHeading; objectName: "HeadingHotkeys"; text: "Hotkeys" }
                Button {
                    objectName: "ResetAllHotkeysButton"
                    text: "Reset all"
                    onClicked: root.page.OnResetAllHotkeysClick()
                }
                ColumnLayout {
                    objectName: "HotkeyList"
                    Layout.fillWidth: true
                    spacing: 4
                    Repeater {
                        model: root.vm?.Hotkeys ?? null
                        delegate: ColumnLayout {
                            id: hotkeyRow
                            required property QtObject item
                            readonly property string action: item.Action?.name ?? ""
                            Layout.fillWidth: true
                            spacing: 2

                            Text {
                                text: hotkeyRow.item.Header ?? ""
                                visible: Conv.VisibleIf(hotkeyRow.item.Header)
                                color: Skin.skinMuted
                                font.bold: true
                                topPadding: 6
                            }
                            RowLayout {
                                spacing: 8
                                Button {
                                    objectName: "HotkeyButton" + hotkeyRow.action
                                    Layout.preferredWidth: 200
                                    text: hotkeyRow.item.ComboText ?? ""
                                    enabled: root.page.CanChangeHotkey(hotkeyRow.item)
                                    highlighted: hotkeyRow.item.IsCapturing ?? false
                                    Accessible.name: Conv.HotkeyButtonName(hotkeyRow.item.Title, hotkeyRow.item.ComboText)
                                    onClicked: {
                                        forceActiveFocus()
                                        root.page.OnHotkeyClick(hotkeyRow.item)
                                    }
                                    // Run before the button's own keys, so that a captured Space
                                    // or Enter does not click it again.
                                    Keys.onPressed: event => event.accepted = root.page.OnHotkeyKeyDown(event.key, event.modifiers)
                                    Keys.onReleased: event => event.accepted = root.page.OnHotkeyKeyUp(event.key, event.modifiers)
                                    onActiveFocusChanged: if (!activeFocus) root.page.OnHotkeyLostFocus()
                                }
                                Button {
                                    objectName: "ResetHotkey" + hotkeyRow.action
                                    text: "Reset"
                                    visible: hotkeyRow.item.IsChanged ?? false
                                    Accessible.name: Conv.ResetHotkeyName(hotkeyRow.item.Title)
                                    onClicked: root.page.OnResetHotkeyClick(hotkeyRow.item)
                                }
                                Text {
                                    text: hotkeyRow.item.Title ?? ""
                                    color: Skin.skinText
                                }
                                Text {
                                    objectName: "HotkeyStatus" + hotkeyRow.action
                                    Layout.fillWidth: true
                                    text: hotkeyRow.item.Status ?? ""
                                    visible: Conv.VisibleIf(hotkeyRow.item.Status)
                                    color: Skin.skinMuted
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }

                // Folders.
                Heading { id: foldersHeading; objectName: "HeadingFolders"; text: "Folders" }
                Text { text: "Screen recordings"; color: Skin.skinText; font.bold: true }
                Text {
                    objectName: "RecordingsFolderText"
                    Layout.fillWidth: true
                    text: root.vm?.ScreenRecordingsFolder ?? ""
                    color: Skin.skinText
                    elide: Text.ElideMiddle
                }
                Note {
                    objectName: "SettingsRecordingsFolderNotice"
                    text: root.vm?.ScreenRecordingsFolderNotice ?? ""
                    visible: root.vm ? Conv.VisibleIf(root.vm.ScreenRecordingsFolderNotice) : false
                }
                RowLayout {
                    spacing: 8
                    Button {
                        objectName: "ChooseRecordingsFolderButton"
                        text: "Choose"
                        onClicked: root.page.OnChooseRecordingsFolderClick()
                    }
                    Button {
                        objectName: "DefaultRecordingsFolderButton"
                        text: "Default"
                        visible: root.vm?.IsScreenRecordingsFolderChosen ?? false
                        Accessible.name: root.page.defaultRecordingsFolderName
                        onClicked: root.page.OnDefaultRecordingsFolderClick()
                    }
                }
                Text { text: "Snapshots"; color: Skin.skinText; font.bold: true }
                Text {
                    objectName: "SnapshotFolderText"
                    Layout.fillWidth: true
                    text: root.vm?.SnapshotFolder ?? ""
                    color: Skin.skinText
                    elide: Text.ElideMiddle
                }
                RowLayout {
                    spacing: 8
                    Button {
                        objectName: "ChangeSnapshotFolderButton"
                        text: "Change"
                        onClicked: root.page.OnChangeSnapshotFolderClick()
                    }
                    Button {
                        objectName: "OpenSnapshotFolderButton"
                        text: "Open folder"
                        flat: true
                        onClicked: root.page.OnOpenSnapshotFolderClick()
                    }
                }

                // Startup.
                Heading { id: startupHeading; objectName: "HeadingStartup"; text: "Startup" }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "KeepRunningLine"
                        text: Conv.InfoTipLine(root.vm?.KeepRunningNote ?? "")
                        color: Skin.skinText
                        wrapMode: Text.Wrap
                        Layout.maximumWidth: sections.width - 40
                    }
                    InfoTip { text: Conv.InfoTipMore(root.vm?.KeepRunningNote ?? "") }
                }
                Switch {
                    id: startAtLogin
                    objectName: "StartAtLoginSwitch"
                    text: root.vm?.StartAtLoginText ?? ""
                    Accessible.name: text
                    onToggled: startAtLoginWay.write(checked)
                    TwoWay { id: startAtLoginWay; control: startAtLogin; shows: "checked"; source: root.vm; member: "StartWithWindows" }
                }
                Note {
                    objectName: "StartupNotice"
                    text: root.vm?.StartupNotice ?? ""
                    visible: root.vm ? Conv.VisibleIf(root.vm.StartupNotice) : false
                }
                Note {
                    objectName: "StartAtLoginCaption"
                    text: root.vm?.StartWithWindowsCaption ?? ""
                    visible: root.vm ? Conv.VisibleIf(root.vm.StartWithWindowsCaption) : false
                }
                PlainCheckBox {
                    objectName: "KeepRunningCheck"
                    text: root.page.keepRunningText
                }

                // Add-ons.
                Heading { id: addOnsHeading; objectName: "HeadingAdd-ons"; text: "Add-ons" }
                ColumnLayout {
                    objectName: "AddOnRows"
                    Layout.fillWidth: true
                    Repeater {
                        model: root.vm?.AddOns?.Rows ?? null
                        delegate: RowLayout {
                            id: addOnRow
                            required property QtObject item
                            spacing: 8
                            Button {
                                objectName: "RemoveAddOn" + (addOnRow.item.Name ?? "")
                                text: "Remove"
                                visible: addOnRow.item.IsInstalled ?? false
                                Accessible.name: Conv.RemoveAddOnName(addOnRow.item.Name)
                                onClicked: root.page.OnRemoveAddOnClick(addOnRow.item)
                            }
                            Text { text: addOnRow.item.Name ?? ""; color: Skin.skinText }
                            Text {
                                objectName: "AddOnStatus" + (addOnRow.item.Name ?? "")
                                text: (addOnRow.item.SizeText ?? "") + "  " + (addOnRow.item.StatusText ?? "")
                                color: Skin.skinMuted
                            }
                        }
                    }
                }
                Note {
                    objectName: "AddOnMessage"
                    text: root.vm?.AddOns?.Message ?? ""
                    visible: root.vm?.AddOns ? Conv.VisibleIf(root.vm.AddOns.Message) : false
                }

                // System.
                Heading { id: systemHeading; objectName: "HeadingSystem"; text: "System" }
                Note { text: root.vm?.SystemCheckCaption ?? "" }
                Repeater {
                    model: root.page.systemRows
                    delegate: ColumnLayout {
                        id: systemRow
                        required property QtObject modelData
                        readonly property string feature: modelData.Feature ?? ""
                        Layout.fillWidth: true
                        spacing: 2
                        Accessible.name: modelData.AutomationName ?? ""

                        RowLayout {
                            spacing: 8
                            Text {
                                text: systemRow.feature + "  " + (systemRow.modelData.SupportText ?? "")
                                color: Skin.skinText
                                font.bold: true
                            }
                            Text {
                                objectName: "ModelStatus" + systemRow.feature
                                text: systemRow.modelData.StatusText ?? ""
                                visible: systemRow.modelData.IsDownloadable ?? false
                                color: Skin.skinMuted
                            }
                            Button {
                                objectName: "DownloadModel" + systemRow.feature
                                text: "Download"
                                visible: systemRow.modelData.CanDownload ?? false
                                Accessible.name: systemRow.modelData.DownloadName ?? ""
                                onClicked: root.page.OnDownloadModelClick(systemRow.modelData)
                            }
                            Button {
                                objectName: "CancelModel" + systemRow.feature
                                text: "Cancel"
                                visible: systemRow.modelData.IsBusy ?? false
                                Accessible.name: systemRow.modelData.CancelName ?? ""
                                onClicked: root.page.OnCancelModelClick(systemRow.modelData)
                            }
                            Button {
                                objectName: "RemoveModel" + systemRow.feature
                                text: "Remove"
                                visible: systemRow.modelData.CanRemove ?? false
                                Accessible.name: systemRow.modelData.RemoveName ?? ""
                                onClicked: root.page.OnRemoveModelClick(systemRow.modelData)
                            }
                        }
                        Note { text: systemRow.modelData.Note ?? "" }
                        ProgressBar {
                            objectName: "ModelProgress" + systemRow.feature
                            from: 0
                            to: 100
                            value: systemRow.modelData.ProgressPercent ?? 0
                            visible: systemRow.modelData.IsBusy ?? false
                        }
                        Note {
                            text: systemRow.modelData.Message ?? ""
                            visible: Conv.VisibleIf(systemRow.modelData.Message)
                        }
                    }
                }

                // About.
                Heading { id: aboutHeading; objectName: "HeadingAbout"; text: "About" }
                Note {
                    objectName: "UpdateNotice"
                    text: root.vm?.UpdateNotice ?? ""
                    visible: root.vm ? Conv.VisibleIf(root.vm.UpdateNotice) : false
                }
                Button {
                    objectName: "RestartToUpdateButton"
                    text: "Restart to update"
                    visible: root.vm?.IsUpdateReady ?? false
                    onClicked: root.page.OnRestartToUpdateClick()
                }
                Button {
                    objectName: "QuitButton"
                    text: "Quit Pelmorant"
                    onClicked: root.main.OnQuitClick()
                }
                Text {
                    objectName: "VersionLine"
                    text: root.vm?.Version ?? ""
                    color: Skin.skinMuted
                }
            }
        }
    }
}
