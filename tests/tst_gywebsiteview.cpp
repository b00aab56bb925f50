// The website view reaches no network for a local page: every way the web
// engine offers a page to talk to a server is tried from a local page and
// from a page served over http, against a listener of the test's own. The
// local page's attempts must reach nothing; the served page's still do.
#include "gytesthelper.h"


#include <QHostAddress>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A server on 127.0.0.1 that notes every connection and the first line sent
// on it (empty for a connection that sent nothing, "?" for bytes that are
// no text line, as a TLS greeting). Once a request's head is in it answers
// with what answer() gives, or hangs up when that is empty.
class Listener : public QObject
{
    Q_OBJECT

public:
    std::function<QByteArray(const QByteArray &line)> answer;

    Listener()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                const qsizetype index = m_lines.size();
                m_lines.append(QByteArray());
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] { read(socket, index); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    bool listening() const { return m_server.isListening(); }
    QList<QByteArray> lines() const { return m_lines; }
    qsizetype count(const QByteArray &start) const
    {
        return std::count_if(m_lines.begin(), m_lines.end(),
                             [&start](const QByteArray &line) { return line.startsWith(start); });
    }

private:
    static bool isText(const QByteArray &line)
    {
        return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    }

    void read(QTcpSocket *socket, qsizetype index)
    {
        QByteArray &seen = m_buffers[socket];
        seen += socket->readAll();
        const qsizetype end = seen.indexOf("\r\n");
        if (m_lines[index].isEmpty())
            m_lines[index] = end > 0 && isText(seen.left(end)) ? seen.left(end) : QByteArray("?");
        if (!seen.contains("\r\n\r\n") && seen.size() < 65536 && !seen.startsWith('\x16'))
            return;
        const QByteArray reply = answer ? answer(m_lines[index]) : QByteArray();
        m_buffers.remove(socket);
        if (!reply.isEmpty())
            socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QByteArray> m_lines;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

QByteArray httpReply(const QByteArray &type, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
         + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

// The window: the website view as the program has it, and every title its
// pages took.
const char *harness = R"(
import QtQuick
import QtQuick.Window
import Glimmora 1.0

Window {
    id: win
    width: 500
    height: 400
    visible: true
    property var titles: []
    GYWebsiteView {
        objectName: "view"
        onTitleChanged: win.titles.push(title)
    }
}
)";

// A page that makes one attempt when it has loaded and then tells in its
// title what came of it: "tried <outcome>". T is the trap's address for
// TCP, U the one for UDP.
QByteArray page(quint16 tcp, quint16 udp, const QString &attempt)
{
    return QStringLiteral(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>loading</title></head><body>
<iframe name="sink" id="sink"></iframe>
<script>
const T = '127.0.0.1:%1', U = '127.0.0.1:%2';
// the name of the first of the events that reaches target
function on(target, ...names) {
  return new Promise(done => { for (const n of names) target.addEventListener(n, () => done(n)); });
}
// what a frame or worker tells first
function told(from) {
  return new Promise(done => from.addEventListener('message', e => done(String(e.data))));
}
// a frame of its own, with the given address or content
function frame(attributes) {
  const f = document.createElement('iframe');
  Object.assign(f, attributes);
  document.body.appendChild(f);
  return f;
}
// a page at a data address (an origin of its own) that runs code and tells
// the page the outcome
function dataFrame(code) {
  const html = '<script>(async () => { try { return await (async () => { ' + code + ' })(); }'
             + ' catch (e) { return "threw " + e.name; } })().then(r => parent.postMessage(r, "*"));</scr' + 'ipt>';
  const r = told(window);
  frame({ src: 'data:text/html,' + encodeURIComponent(html) });
  return r;
}
function link(rel, name, as) {
  const l = document.createElement('link');
  l.rel = rel;
  if (as) l.as = as;
  l.href = 'http://' + T + '/' + name;
  document.head.appendChild(l);
  return l;
}
// a worker's script that runs body and posts what came of it (to the
// first page that connects, for a shared worker)
function workerScript(body, shared) {
  return (shared ? 'onconnect = e => { const post = m => e.ports[0].postMessage(m);'
                 : '{ const post = m => postMessage(m);')
       + ' (async () => { ' + body + ' })().then(post, e => post("threw " + e.name)); }';
}
function blobAddress(text) {
  return URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
}
const transport = "return new WebTransport('https://" + U + "/').ready.then(() => 'open', () => 'failed');";
async function gathered(server, Connection = window.RTCPeerConnection) {
  const pc = new Connection({ iceServers: [server] });
  pc.createDataChannel('d');
  await pc.setLocalDescription(await pc.createOffer());
  if (pc.iceGatheringState !== 'complete')
    await new Promise(done => pc.addEventListener('icegatheringstatechange', () => {
      if (pc.iceGatheringState === 'complete') done();
    }));
  pc.close();
  return 'gathered';
}
window.addEventListener('load', async () => {
  let outcome;
  try { outcome = await (async () => { %3 })(); } catch (e) { outcome = 'threw ' + e.name; }
  document.title = 'tried ' + outcome;
});
</script></body></html>
)")
        .arg(tcp)
        .arg(udp)
        .arg(attempt)
        .toUtf8();
}

} // namespace

class TstGYWebsiteView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QObject *m_window = nullptr;
    QObject *m_view = nullptr;
    // serves the pages over http, and the page that follows each attempt
    Listener m_web;
    QByteArray m_served;

    QStringList titles() const { return m_window->property("titles").toStringList(); }

    // Shows url in the view and waits until its page has made its attempt.
    bool show(const QUrl &url, QString *outcome)
    {
        m_window->setProperty("titles", QStringList());
        m_view->setProperty("url", url);
        const auto tried = [this] { return !titles().filter(QRegularExpression(QStringLiteral("^tried "))).isEmpty(); };
        const bool done = GYTest::waitFor(tried, 60000);
        *outcome = done ? titles().filter(QRegularExpression(QStringLiteral("^tried "))).first()
                        : QStringLiteral("no attempt, titles: ") + titles().join(QLatin1String(" | "));
        return done;
    }

    // Shows a served page after the one that made its attempt: whatever
    // that page set going was under way before this page is asked for.
    bool showNext()
    {
        const qsizetype before = m_web.count("GET /after ");
        m_window->setProperty("titles", QStringList());
        m_view->setProperty("url", QUrl(QStringLiteral("http://127.0.0.1:%1/after").arg(m_web.port())));
        return GYTest::waitFor([&] { return m_web.count("GET /after ") > before && titles().contains("after"); },
                               60000);
    }

    // The cases of every function below: an attempt (the body of an async
    // function in a page, see page()), whether the same attempt from a page
    // served over http reaches the listener (the engine makes some for no
    // page of this view), and what the local page must tell of it (any
    // outcome when empty).
    static void columns()
    {
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<bool>("servedReaches");
        QTest::addColumn<QString>("localOutcome");
    }
    static void row(const char *name, const QString &attempt, bool servedReaches = true, const QString &local = {})
    {
        QTest::newRow(name) << attempt << servedReaches << local;
    }

    // An attempt from a local page reaches nothing, while the page's script
    // ran all the same; the same attempt from a served page reaches the
    // listener: the listener would have seen it.
    void attemptFromBoth()
    {
        QFETCH(QString, attempt);
        QFETCH(bool, servedReaches);
        QFETCH(QString, localOutcome);

        // a trap of its own for each case: nothing late from another case
        // counts here
        Listener trap;
        QVERIFY(trap.listening());
        QUdpSocket udp;
        QVERIFY(udp.bind(QHostAddress::LocalHost, 0));
        const QByteArray html = page(trap.port(), udp.localPort(), attempt);
        const auto reached = [&] {
            return QString::fromLatin1(trap.lines().join(" | ")) + (udp.hasPendingDatagrams() ? " | datagram" : "");
        };

        const QString local = m_dir.filePath(QStringLiteral("page.html"));
        GYTest::writeFile(local, html);
        QString outcome;
        QVERIFY2(show(QUrl::fromLocalFile(local), &outcome), qPrintable(outcome));
        QVERIFY(showNext());
        QVERIFY2(trap.lines().isEmpty() && !udp.hasPendingDatagrams(), qPrintable(reached()));
        if (!localOutcome.isEmpty())
            QCOMPARE(outcome, QStringLiteral("tried ") + localOutcome);

        m_served = html;
        const QUrl served(QStringLiteral("http://127.0.0.1:%1/page").arg(m_web.port()));
        if (servedReaches) {
            // (the listener hears of it before the page does)
            m_view->setProperty("url", served);
            QVERIFY2(GYTest::waitFor([&] { return !trap.lines().isEmpty() || udp.hasPendingDatagrams(); }, 60000),
                     qPrintable(titles().join(QLatin1String(" | "))));
            // gone before the next case's page: it tells nothing there
            QVERIFY(showNext());
        } else {
            QVERIFY2(show(served, &outcome), qPrintable(outcome));
            QVERIFY(showNext());
            QVERIFY2(trap.lines().isEmpty() && !udp.hasPendingDatagrams(), qPrintable(reached()));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_web.listening());
        m_web.answer = [this](const QByteArray &line) {
            if (line.startsWith("GET /page "))
                return httpReply("text/html; charset=utf-8", m_served);
            if (line.startsWith("GET /after "))
                return httpReply("text/html", "<html><head><title>after</title></head></html>");
            return QByteArray();
        };
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = GYTest::loadHarness(*m_engine, harness);
        QVERIFY(m_window);
        m_view = m_window->findChild<QObject *>(QStringLiteral("view"));
        QVERIFY(m_view);
    }

    // The engine lets a local page open WebSockets, though it refuses its
    // other requests to web addresses.
    void webSockets_data()
    {
        columns();
        row("WebSocket", "return on(new WebSocket('ws://' + T + '/websocket'), 'open', 'error');", true, "error");
        row("secure WebSocket", "return on(new WebSocket('wss://' + T + '/secure'), 'open', 'error');", true, "error");
        row("WebSocket from a worker",
            "return told(new Worker(blobAddress(workerScript("
            "  on.toString() + '; return on(new WebSocket(\"ws://' + T + '/worker\"), \"open\", \"error\");'))));",
            true, "error");
        row("WebSocket from a data frame",
            "return dataFrame(on.toString() + '; return on(new WebSocket(\"ws://' + T + '/data-frame\"), \"open\", \"error\");');",
            true, "error");
    }
    void webSockets() { attemptFromBoth(); }

    // What the engine refuses a local page already.
    void requests_data()
    {
        columns();
        row("fetch", "return fetch('http://' + T + '/fetch').then(() => 'read', () => 'failed');");
        row("XMLHttpRequest", "const x = new XMLHttpRequest(); x.open('GET', 'http://' + T + '/xhr'); x.send();"
                              "return on(x, 'load', 'error');");
        row("EventSource", "const s = new EventSource('http://' + T + '/events'); const r = await on(s, 'open', 'error');"
                           "s.close(); return r;");
        row("beacon", "return navigator.sendBeacon('http://' + T + '/beacon', 'what the page knows') ? 'sent' : 'refused';");
        row("image", "const i = new Image(); i.src = 'http://' + T + '/image'; return on(i, 'load', 'error');");
        row("style sheet", "return on(link('stylesheet', 'style'), 'load', 'error');");
        row("script", "const s = document.createElement('script'); s.src = 'http://' + T + '/script';"
                      "document.head.appendChild(s); return on(s, 'load', 'error');");
        row("media", "const a = new Audio(); a.src = 'http://' + T + '/media'; return on(a, 'canplay', 'error');");
        row("frame", "const f = document.getElementById('sink'); const r = on(f, 'load');"
                     "f.src = 'http://' + T + '/frame'; return r;");
        row("form into a frame",
            "const f = document.createElement('form'); f.method = 'post'; f.action = 'http://' + T + '/form';"
            "f.target = 'sink'; document.body.appendChild(f); const r = on(document.getElementById('sink'), 'load');"
            "f.submit(); return r;");
        row("navigation", "location.href = 'http://' + T + '/navigation'; return 'asked';");
        row("form", "const f = document.createElement('form'); f.action = 'http://' + T + '/page-form';"
                    "document.body.appendChild(f); f.submit(); return 'asked';");
        row("prefetch", "return on(link('prefetch', 'prefetch'), 'load', 'error');");
        row("preload", "return on(link('preload', 'preload', 'fetch'), 'load', 'error');");
        row("fetch from a data frame",
            "return dataFrame('return fetch(\"http://' + T + '/data-frame\").then(() => \"read\", () => \"failed\");');");
    }
    void requests() { attemptFromBoth(); }

    // STUN and TURN servers, from the page and from every kind of frame it
    // can script.
    void webRTC_data()
    {
        columns();
        const QString turn = QStringLiteral("{ urls: 'turn:' + T + '?transport=tcp', username: 'u', credential: 'c' }");
        const QString stun = QStringLiteral("{ urls: 'stun:' + U }");
        const QString missing = QStringLiteral("threw TypeError");
        row("TURN over TCP", "return gathered(" + turn + ");", true, missing);
        row("STUN", "return gathered(" + stun + ");", true, missing);
        row("new frame", "return gathered(" + turn + ", frame({}).contentWindow.RTCPeerConnection);", true, missing);
        row("frame in the page's markup", "return gathered(" + turn + ", window[0].RTCPeerConnection);", true, missing);
        row("frame of the page's content",
            "const f = frame({ srcdoc: '<p>inside</p>' }); await on(f, 'load');"
            "return gathered(" + turn + ", f.contentWindow.RTCPeerConnection);",
            true, missing);
        row("frame in a new frame",
            "const outer = frame({}).contentWindow; const inner = outer.document.createElement('iframe');"
            "outer.document.body.appendChild(inner); return gathered(" + turn + ", outer[0].RTCPeerConnection);",
            true, missing);
        row("frame in a shadow tree",
            "const host = document.createElement('div'); document.body.appendChild(host);"
            "const f = host.attachShadow({ mode: 'closed' }).appendChild(document.createElement('iframe'));"
            "return gathered(" + turn + ", f.contentWindow.RTCPeerConnection);",
            true, missing);
        row("data frame",
            "return dataFrame(gathered.toString() + '; return gathered({ urls: \"turn:' + T + '?transport=tcp\","
            " username: \"u\", credential: \"c\" });');",
            true, missing);
    }
    void webRTC() { attemptFromBoth(); }

    // QUIC to an address of the script's choice, from the page and from
    // its workers; the workers still run.
    void webTransport_data()
    {
        columns();
        const QString missing = QStringLiteral("threw ReferenceError");
        row("page", "return new WebTransport('https://' + U + '/').ready.then(() => 'open', () => 'failed');", true,
            missing);
        row("worker", "return told(new Worker(blobAddress(workerScript(transport))));", true, missing);
        row("worker whose address is given up at once",
            "const a = blobAddress(workerScript(transport)); const w = new Worker(a); URL.revokeObjectURL(a);"
            "return told(w);",
            true, missing);
        row("module worker that imports it",
            "const inner = blobAddress('export const r = (async () => { ' + transport + ' })();');"
            "return told(new Worker(blobAddress('import { r } from \"' + inner + '\";"
            " r.then(m => postMessage(m), e => postMessage(\"threw \" + e.name));'), { type: 'module' }));",
            true, missing);
        row("worker started by a worker",
            "const inner = JSON.stringify(blobAddress(workerScript(transport)));"
            "return told(new Worker(blobAddress(workerScript("
            "  'const w = new Worker(' + inner + '); return await new Promise(d => w.onmessage = e => d(e.data));'))));",
            true, missing);
        row("shared worker",
            "const s = new SharedWorker(blobAddress(workerScript(transport, true))); s.port.start(); return told(s.port);",
            true, missing);
        row("worker of the engine's own",
            "const w = new Worker(blobAddress(workerScript(transport))); const Engine = w.constructor; w.terminate();"
            "return told(new Engine(blobAddress(workerScript(transport))));",
            true, missing);
    }
    void webTransport() { attemptFromBoth(); }

    // The engine sends nothing for these from this view, for either page.
    void nothingSent_data()
    {
        columns();
        row("new window", "return window.open('http://' + T + '/window') ? 'opened' : 'refused';", false);
        row("preconnect", "link('preconnect', ''); return 'asked';", false);
        row("ping", "const a = document.createElement('a'); a.href = '#here'; a.ping = 'http://' + T + '/ping';"
                    "a.textContent = 'here'; document.body.appendChild(a); a.click(); return 'clicked';", false);
    }
    void nothingSent() { attemptFromBoth(); }
};

GY_TEST_MAIN(TstGYWebsiteView)

#include "tst_gywebsiteview.moc"
