import QtQuick
import QtTest
import Glimmora 1.0

TestCase {
    id: testcase
    name: "GYIconButton"
    width: 300
    height: 200
    when: windowShown
    visible: true

    // black, so that the translucent grey of an inactive button has a
    // known colour; its mouse area counts the clicks that pass the button
    Rectangle {
        id: ground
        anchors.fill: parent
        color: "#000000"
        MouseArea {
            id: underneath
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            property int clicks: 0
            onClicked: clicks += 1
        }
    }

    Component {
        id: buttonComponent
        GYIconButton {
            x: 20
            y: 20
            height: 38
            source: "image://svg/:/open.svg"
            tooltip: "Open it"
        }
    }

    SignalSpy { id: pressedSpy; signalName: "pressed" }
    SignalSpy { id: releasedSpy; signalName: "released" }
    SignalSpy { id: clickedSpy; signalName: "clicked" }

    function init() {
        GYCConstants.currentSource = ""
        GYCConstants.menuIsOpen = false
        underneath.clicks = 0
        // the pointer starts outside every button
        mouseMove(ground, 250, 180)
    }

    function cleanup() {
        GYCNotify.closeAllMenus()
    }

    function makeButton(properties) {
        const button = createTemporaryObject(buttonComponent, ground, properties || {})
        verify(button !== null)
        for (const spy of [pressedSpy, releasedSpy, clickedSpy]) {
            spy.target = button
            spy.clear()
        }
        return button
    }

    // the colour drawn at x, y of the item, once the 200 ms fades are over
    function colourAt(item, x, y) {
        wait(300)
        return grabImage(item).pixel(x, y)
    }

    function near(colour, expected) {
        const c = Qt.color(expected)
        return Math.abs(colour.r - c.r) < 3 / 255 && Math.abs(colour.g - c.g) < 3 / 255 && Math.abs(colour.b - c.b) < 3 / 255
    }

    function test_geometry() {
        const button = makeButton()
        compare(button.width, 38)
        const icon = findChild(button, "icon")
        compare([icon.width, icon.height], [19, 19])
        // centred, on whole pixels
        verify([9, 10].includes(icon.x) && [9, 10].includes(icon.y), icon.x + "," + icon.y)
        compare(icon.sourceSize, Qt.size(19, 19))
        verify(!icon.smooth)
        verify(!icon.mipmap)
        compare(String(icon.source), "image://svg/:/open.svg")
    }

    function test_tooltip_data() {
        return [
            { tag: "active", active: true, text: "Open it", source: "", expected: "Open it" },
            { tag: "inactive, no file loaded", active: false, text: "Open it", source: "", expected: "No file loaded" },
            { tag: "inactive, a file loaded", active: false, text: "Open it", source: gyTestImage,
              expected: "Action not supported for this file type" },
            { tag: "active without a text", active: true, text: "", source: "", expected: "" },
        ]
    }

    function test_tooltip(data) {
        GYCConstants.currentSource = data.source
        const button = makeButton({ active: data.active, tooltip: data.text })
        // made by the first hover
        compare(findChild(button, "tooltipitem"), null)

        mouseMove(button, 10, 10)
        verify(button.hovered)
        const tip = findChild(button, "tooltipitem")
        verify(tip !== null)
        // not before half a second
        wait(300)
        verify(!tip.visible)
        if (data.expected === "") {
            wait(500)
            verify(!tip.visible)
        } else {
            tryCompare(tip, "visible", true, 1000)
            compare(tip.text, data.expected)
            // it stays while the pointer stays
            wait(1000)
            verify(tip.visible)
        }

        mouseMove(ground, 250, 180)
        verify(!button.hovered)
        tryCompare(tip, "visible", false, 1000)
    }

    function test_clicks_data() {
        return [
            { tag: "active, left", active: true, button: Qt.LeftButton, signals: [1, 1, 1], menu: false },
            { tag: "active, right", active: true, button: Qt.RightButton, signals: [1, 1, 0], menu: true },
            { tag: "inactive, left", active: false, button: Qt.LeftButton, signals: [0, 0, 0], menu: false },
            { tag: "inactive, right", active: false, button: Qt.RightButton, signals: [0, 0, 0], menu: false },
        ]
    }

    function test_clicks(data) {
        const button = makeButton({ active: data.active })
        mouseClick(button, 19, 19, data.button)
        compare([pressedSpy.count, releasedSpy.count, clickedSpy.count], data.signals)
        // made by the first right click that opens it
        const menu = findChild(button, "buttonmenu")
        compare(menu !== null, data.menu)
        if (data.menu)
            tryCompare(menu, "opened", true, 1000)
        else
            wait(100)
        compare(menu !== null && menu.visible, data.menu)
        compare(GYCConstants.menuIsOpen, data.menu)
        // active or not, nothing passes through the button
        compare(underneath.clicks, 0)
        verify(!button.down)
    }

    function test_releaseOutside() {
        const button = makeButton()
        mousePress(button, 19, 19)
        verify(button.down)
        compare(pressedSpy.count, 1)
        verify(near(colourAt(button, 4, 4), "#000000"))

        mouseMove(button, 150, 100)
        mouseRelease(button, 150, 100)
        verify(!button.down)
        compare(releasedSpy.count, 1)
        compare(clickedSpy.count, 0)
        compare(underneath.clicks, 0)
    }

    function test_menu() {
        const button = makeButton()
        mouseClick(button, 30, 30, Qt.RightButton)
        const menu = findChild(button, "buttonmenu")
        tryCompare(menu, "opened", true, 1000)
        verify(GYCConstants.menuIsOpen)

        compare(menu.count, 3)
        const title = menu.itemAt(0)
        compare(title.text, "Open it")
        verify(!title.enabled)
        verify(title.font.italic)
        const trigger = menu.itemAt(2)
        compare(trigger.text, "Trigger action")
        // opened at the pointer
        const origin = menu.contentItem.mapToItem(button, 0, 0)
        verify(Math.abs(origin.x - 30) < 20 && Math.abs(origin.y - 30) < 20, origin.x + "," + origin.y)

        // a click on the title line does nothing
        mouseClick(title)
        verify(menu.opened)
        compare(clickedSpy.count, 0)

        mouseClick(trigger)
        compare(clickedSpy.count, 1)
        tryCompare(menu, "visible", false, 1000)
        verify(!GYCConstants.menuIsOpen)

        // the hub closes it
        mouseClick(button, 30, 30, Qt.RightButton)
        tryCompare(menu, "opened", true, 1000)
        verify(GYCConstants.menuIsOpen)
        GYCNotify.closeAllMenus()
        tryCompare(menu, "visible", false, 1000)
        verify(!GYCConstants.menuIsOpen)
        compare(clickedSpy.count, 1)
    }

    function test_colours_data() {
        // an inactive button is #88666666: 0x66 at 0x88/0xff over black
        const grey = Math.round(0x66 * 0x88 / 0xff)
        const greyOnBlack = Qt.rgba(grey / 255, grey / 255, grey / 255, 1)
        return [
            { tag: "idle", active: true, hover: false, press: false, expected: "#222222" },
            { tag: "hovered", active: true, hover: true, press: false, expected: "#444444" },
            { tag: "held down", active: true, hover: true, press: true, expected: "#000000" },
            { tag: "inactive", active: false, hover: false, press: false, expected: greyOnBlack },
            { tag: "inactive, hovered", active: false, hover: true, press: false, expected: greyOnBlack },
            { tag: "inactive, held down", active: false, hover: true, press: true, expected: greyOnBlack },
        ]
    }

    function test_colours(data) {
        const button = makeButton({ active: data.active })
        if (data.hover)
            mouseMove(button, 19, 19)
        if (data.press)
            mousePress(button, 19, 19)
        const colour = colourAt(button, 4, 4)
        verify(near(colour, data.expected), colour + " instead of " + data.expected)
        // the icon: white, and dimmed on an inactive button
        const icon = findChild(button, "icon")
        compare(icon.opacity, data.active ? 1 : 0.5)
        const drawn = grabImage(button)
        let brightest = 0
        for (let y = icon.y; y < icon.y + 19; ++y)
            for (let x = icon.x; x < icon.x + 19; ++x)
                brightest = Math.max(brightest, drawn.pixel(x, y).r)
        verify(data.active ? brightest > 0.95 : (brightest > 0.5 && brightest < 0.75), brightest)
        if (data.press)
            mouseRelease(button, 19, 19)
    }

    function test_fadeWhileHovered() {
        const button = makeButton()
        const icon = findChild(button, "icon")
        mouseMove(button, 19, 19)
        verify(near(colourAt(button, 4, 4), "#444444"))

        button.active = false
        wait(100)
        // half way
        verify(icon.opacity > 0.5 && icon.opacity < 1, icon.opacity)
        // the colour on its way from #444444 to #88666666
        verify(button.color.a < 0.99 && button.color.a > 0x88 / 255 + 0.01, button.color)
        verify(button.color.r > 0x44 / 255 + 0.01 && button.color.r < 0x66 / 255 - 0.01, button.color)
        tryCompare(icon, "opacity", 0.5, 500)

        button.active = true
        tryCompare(icon, "opacity", 1, 500)
        verify(near(colourAt(button, 4, 4), "#444444"))
    }

    function test_borders_data() {
        return [
            { tag: "right only (default)", left: undefined, right: undefined, expected: [false, true] },
            { tag: "both", left: true, right: true, expected: [true, true] },
            { tag: "none", left: false, right: false, expected: [false, false] },
            { tag: "left only", left: true, right: false, expected: [true, false] },
        ]
    }

    function test_borders(data) {
        const properties = {}
        if (data.left !== undefined)
            properties.borderLeft = data.left
        if (data.right !== undefined)
            properties.borderRight = data.right
        const button = makeButton(properties)
        wait(300)
        const shot = grabImage(button)
        for (const y of [0, 19, 37]) {
            compare(near(shot.pixel(0, y), "#ffffff"), data.expected[0], "left edge at " + y)
            compare(near(shot.pixel(37, y), "#ffffff"), data.expected[1], "right edge at " + y)
            // one pixel wide
            verify(near(shot.pixel(1, y), "#222222"))
            verify(near(shot.pixel(36, y), "#222222"))
        }
    }
}
