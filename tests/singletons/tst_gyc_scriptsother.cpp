/*
 * Qt Test suite for the GYCScriptsOther singleton, reached through get() in every test. Each
 * data-driven pair has a _data function that builds named rows and a test function that fetches
 * the columns and compares one call's result exactly. The remaining tests check the clipboard,
 * system tray and screen queries against what Qt itself reports. The tray test installs its own
 * check functions and ends by installing an empty one, which puts Qt's answer back in place for
 * whatever runs after it in the same process.
 */
#include "singletons/gyc_scriptsother.h"

#include "gytesthelper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

class TestScriptsOther : public QObject
{
    Q_OBJECT

private slots:
    void keycodeToString_data();
    void keycodeToString();
    void convertSecondsToHumandFriendly_data();
    void convertSecondsToHumandFriendly();
    void fitSizeInsideSize_data();
    void fitSizeInsideSize();
    void getDomainOfUrl_data();
    void getDomainOfUrl();
    void clipboardRoundTrip();
    void systemTray();
    void availableScreenGeometry();
};

void TestScriptsOther::keycodeToString_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("expected");

    // Builds one row; the tag names the row in the test output, and the expected text is read as
    // UTF-8.
    const auto row = [](const char *tag, Qt::KeyboardModifiers modifiers, Qt::Key key, const char *expected) {
        QTest::newRow(tag) << modifiers << key << QString::fromUtf8(expected);
    };
    // Default-constructed flags have no bits set, so this means no modifier held.
    const Qt::KeyboardModifiers none;

    // modifiers, in their fixed order whatever the bit order
    row("Ctrl+Shift+Q", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Q, "Ctrl+Shift+Q");
    // The bits are given in reverse order, but the names still come out as Ctrl, Alt, Shift, Meta,
    // Keypad.
    row("all modifiers", Qt::KeypadModifier | Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier,
        Qt::Key_A, "Ctrl+Alt+Shift+Meta+Keypad+A");
    row("Alt+Meta", Qt::MetaModifier | Qt::AltModifier, Qt::Key_X, "Alt+Meta+X");
    // GroupSwitchModifier is not one of the five named modifiers, so it adds nothing to the text.
    row("other bits ignored", Qt::GroupSwitchModifier | Qt::ControlModifier, Qt::Key_X, "Ctrl+X");
    row("Keypad+5", Qt::KeypadModifier, Qt::Key_5, "Keypad+5");

    // a modifier key alone leaves the joining "+" for the real key
    row("Alt alone", Qt::AltModifier, Qt::Key_Alt, "Alt+");
    row("Ctrl alone", Qt::ControlModifier, Qt::Key_Control, "Ctrl+");
    // The modifier names come only from the flags; the Shift key itself adds no name, so the text
    // ends in "+".
    row("Shift pressed with Ctrl held", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Shift, "Ctrl+Shift+");
    row("Meta alone", Qt::MetaModifier, Qt::Key_Meta, "Meta+");
    // With no flag set, a modifier key on its own gives an empty string, not even the "+".
    row("modifier key without flag", none, Qt::Key_Shift, "");

    // the fixed names
    row("Space", none, Qt::Key_Space, "Space");
    row("Escape", none, Qt::Key_Escape, "Esc");
    row("Tab", none, Qt::Key_Tab, "Tab");
    // Backtab is named "Tab", so Shift+Backtab reads as Shift+Tab.
    row("Shift+Backtab", Qt::ShiftModifier, Qt::Key_Backtab, "Shift+Tab");
    row("Return", none, Qt::Key_Return, "Return");
    row("Enter", none, Qt::Key_Enter, "Enter");
    row("Insert", none, Qt::Key_Insert, "Insert");
    row("Delete", none, Qt::Key_Delete, "Delete");
    row("Pause", none, Qt::Key_Pause, "Pause");
    row("Print", none, Qt::Key_Print, "Print");
    row("SysReq", none, Qt::Key_SysReq, "SysReq");
    row("Clear", none, Qt::Key_Clear, "Clear");
    row("Home", none, Qt::Key_Home, "Home");
    row("End", none, Qt::Key_End, "End");
    row("Left", none, Qt::Key_Left, "Left");
    row("Up", none, Qt::Key_Up, "Up");
    row("Right", none, Qt::Key_Right, "Right");
    row("Down", none, Qt::Key_Down, "Down");
    row("PageUp", none, Qt::Key_PageUp, "Page Up");
    row("Ctrl+PageDown", Qt::ControlModifier, Qt::Key_PageDown, "Ctrl+Page Down");
    row("CapsLock", none, Qt::Key_CapsLock, "CapsLock");
    row("NumLock", none, Qt::Key_NumLock, "NumLock");
    row("ScrollLock", none, Qt::Key_ScrollLock, "ScrollLock");
    row("F1", none, Qt::Key_F1, "F1");
    row("Shift+F12", Qt::ShiftModifier, Qt::Key_F12, "Shift+F12");
    row("F35", none, Qt::Key_F35, "F35");
    row("Super_L", none, Qt::Key_Super_L, "Super L");
    row("Super_R", none, Qt::Key_Super_R, "Super R");
    row("Menu", none, Qt::Key_Menu, "Menu");
    row("Hyper_L", none, Qt::Key_Hyper_L, "Hyper L");
    row("Hyper_R", none, Qt::Key_Hyper_R, "Hyper R");
    row("Help", none, Qt::Key_Help, "Help");
    row("Direction_L", none, Qt::Key_Direction_L, "Direction L");
    row("Direction_R", none, Qt::Key_Direction_R, "Direction R");

    // everything else: Qt's portable key text
    row("Backspace", none, Qt::Key_Backspace, "Backspace");
    // The key's own text is "+", so it follows the joining "+" and gives "Ctrl++".
    row("Ctrl+Plus", Qt::ControlModifier, Qt::Key_Plus, "Ctrl++");
    row("Minus", none, Qt::Key_Minus, "-");
    row("Q", none, Qt::Key_Q, "Q");
    row("Ctrl+7", Qt::ControlModifier, Qt::Key_7, "Ctrl+7");
}

void TestScriptsOther::keycodeToString()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Qt::Key, key);
    QFETCH(QString, expected);

    QCOMPARE(GYCScriptsOther::get().keycodeToString(modifiers, key), expected);
}

void TestScriptsOther::convertSecondsToHumandFriendly_data()
{
    QTest::addColumn<int>("secs");
    QTest::addColumn<int>("reference");
    QTest::addColumn<QString>("expected");

    // The tag is made from both numbers, e.g. "75 ref 30".
    const auto row = [](int secs, int reference, const char *expected) {
        QTest::addRow("%d ref %d", secs, reference) << secs << reference << QString::fromLatin1(expected);
    };

    // without reference the value picks the form
    row(0, -1, "0");
    row(7, -1, "7");
    row(59, -1, "59");
    row(60, -1, "1:00");
    row(65, -1, "1:05");
    row(75, -1, "1:15");
    row(750, -1, "12:30");
    row(3599, -1, "59:59");
    row(3600, -1, "1:00:00");
    row(3723, -1, "1:02:03");
    row(37230, -1, "10:20:30");

    // the reference picks the form, whatever the value
    row(75, 30, "75");
    row(61, 59, "61");
    row(5, 0, "5");
    row(5, 60, "0:05");
    row(5, 3599, "0:05");
    // In the minute form the minutes are not limited to 59: 7200 s gives 120 minutes, "120:00".
    row(7200, 100, "120:00");
    row(5, 3600, "0:00:05");
    row(5, 4000, "0:00:05");
    // -2 does not mean "no reference" the way -1 does; it selects the hour form, so 65 gives
    // "0:01:05".
    row(65, -2, "0:01:05");

    // negative values: the remainders keep the sign and are not padded
    row(-5, -1, "-5");
    row(-75, -1, "-75");
    // In m:ss form, -75 splits into -1 minute and -15 seconds; each part keeps its minus sign.
    row(-75, 100, "-1:-15");
    // In hour form, hours 0 and minutes "00" come out padded, but the negative seconds stay "-5".
    row(-5, 4000, "0:00:-5");
}

void TestScriptsOther::convertSecondsToHumandFriendly()
{
    QFETCH(int, secs);
    QFETCH(int, reference);
    QFETCH(QString, expected);

    QCOMPARE(GYCScriptsOther::get().convertSecondsToHumandFriendly(secs, reference), expected);
}

void TestScriptsOther::fitSizeInsideSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<QSize>("expected");

    // The size is scaled with its aspect ratio kept, by the smaller of the two axis ratios, both
    // up and down: 400x300 into 800x600 uses min(2, 2), giving 800x600.
    QTest::newRow("enlarged") << QSize(400, 300) << QSize(800, 600) << QSize(800, 600);
    // Ratios are 0.8 for width and 1.2 for height; 0.8 wins, so the result is 800x400.
    QTest::newRow("reduced, width limits") << QSize(1000, 500) << QSize(800, 600) << QSize(800, 400);
    // Ratios are 8 for width and 3 for height; 3 wins, so the result is 300x600.
    QTest::newRow("enlarged, height limits") << QSize(100, 200) << QSize(800, 600) << QSize(300, 600);
    QTest::newRow("fits exactly") << QSize(800, 600) << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("zero width gives the maximum") << QSize(0, 300) << QSize(800, 600) << QSize(800, 600);
}

void TestScriptsOther::fitSizeInsideSize()
{
    QFETCH(QSize, size);
    QFETCH(QSize, maximum);
    QFETCH(QSize, expected);

    // fitSizeInsideSize writes this debug line with its four arguments; the text must match word
    // for word for QTest to swallow it.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("args: w h maxw maxh = %1 %2 %3 %4")
                                                    .arg(size.width())
                                                    .arg(size.height())
                                                    .arg(maximum.width())
                                                    .arg(maximum.height())));
    QCOMPARE(GYCScriptsOther::get().fitSizeInsideSize(size.width(), size.height(), maximum.width(), maximum.height()),
             expected);
}

void TestScriptsOther::getDomainOfUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    // Only scheme, user information, host and port are kept, with the host's case as given; path,
    // query and a trailing slash are dropped.
    QTest::newRow("path and query dropped") << "https://example.com/watch/x?v=1" << "https://example.com";
    QTest::newRow("no path") << "http://example.com" << "http://example.com";
    QTest::newRow("trailing slash") << "http://example.com/" << "http://example.com";
    QTest::newRow("port and user information kept") << "https://user:pw@Example.COM:8443/a/b"
                                                    << "https://user:pw@Example.COM:8443";
    // A scheme with nothing after it comes back unchanged.
    QTest::newRow("bare scheme") << "http://" << "http://";
    // The scheme check is case-sensitive: only lower-case http and https give a result, and
    // anything else gives an empty string.
    QTest::newRow("upper-case scheme") << "HTTPS://example.com/a" << "";
    QTest::newRow("mixed-case scheme") << "Http://example.com" << "";
    QTest::newRow("ftp") << "ftp://example.com/file" << "";
    QTest::newRow("no scheme") << "example.com/a" << "";
    QTest::newRow("local path") << "/home/user/http://x" << "";
    QTest::newRow("empty") << "" << "";
}

void TestScriptsOther::getDomainOfUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);

    QCOMPARE(GYCScriptsOther::get().getDomainOfUrl(url), expected);
}

void TestScriptsOther::clipboardRoundTrip()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("probe"));
    // Checks first that the platform keeps clipboard text at all, so that a failure below points
    // at the code rather than at the platform.
    QVERIFY2(clipboard->text() == QLatin1String("probe"), "the platform kept no clipboard text");

    GYCScriptsOther &other = GYCScriptsOther::get();
    // Leading and trailing spaces, a newline and a non-ASCII character must all survive the round
    // trip unchanged.
    const QString text = QStringLiteral("  /tmp/a b.png\nsecond line \u2713 ");
    other.copyTextToClipboard(text);
    QCOMPARE(clipboard->text(QClipboard::Clipboard), text);
    QCOMPARE(other.getClipboardContents(), text);

    // getClipboardContents reads the live clipboard, so text set by anyone else shows up too.
    clipboard->setText(QStringLiteral("set elsewhere"));
    QCOMPARE(other.getClipboardContents(), QStringLiteral("set elsewhere"));

    clipboard->clear();
    QCOMPARE(other.getClipboardContents(), QString());
}

void TestScriptsOther::systemTray()
{
    GYCScriptsOther &other = GYCScriptsOther::get();
    // the desktop's own answer: the offscreen platform has no tray
    QCOMPARE(other.isSystemTrayAvailable(), QSystemTrayIcon::isSystemTrayAvailable());
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QVERIFY(!other.isSystemTrayAvailable());

    // setSystemTrayCheck replaces the tray query with the given function; the empty function set
    // below restores Qt's answer.
    other.setSystemTrayCheck([] { return true; });
    QVERIFY(other.isSystemTrayAvailable());
    other.setSystemTrayCheck([] { return false; });
    QVERIFY(!other.isSystemTrayAvailable());
    other.setSystemTrayCheck({});
    QCOMPARE(other.isSystemTrayAvailable(), QSystemTrayIcon::isSystemTrayAvailable());
}

void TestScriptsOther::availableScreenGeometry()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    // The test needs a primary screen and fails without one.
    QVERIFY(primary);
    const QRect available = primary->availableGeometry();
    GYCScriptsOther &other = GYCScriptsOther::get();
    // The centre of the primary screen's available area maps back to that same area.
    QCOMPARE(other.getAvailableScreenGeometry(available.center().x(), available.center().y()), available);
    // a point on no screen at all: the primary screen's
    QCOMPARE(other.getAvailableScreenGeometry(-100000, -100000), available);
}

GY_TEST_MAIN(TestScriptsOther)

#include "tst_gyc_scriptsother.moc"
