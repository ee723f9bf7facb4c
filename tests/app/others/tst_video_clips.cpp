/*
 * Exercises the video clip feature end to end: the client talks to a local HTTP server that
 * records every request and returns a canned reply, the store sits on a settings file in a
 * temporary directory, and the screen is built with injected services. init() gives each test slot
 * a fresh settings file, store and client. makeScreen wires in an openUrl hook that records URLs
 * and a clock that only the test moves, so title-tap timing is deterministic. Every message the
 * screen emits is collected for checks. Asynchronous results are awaited by spinning the event
 * loop with qWaitFor, the QTRY macros, passTimersOf and workersEnded.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPasswordDigestor>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include "../../support/event_order.h"
#include "common/message_bar.h"
#include "local_http_server.h"
#include "others/video_clips_client.h"
#include "others/video_clips_screen.h"
#include "others/video_clips_store.h"
#include "platform/settings_store.h"

using namespace korvex;
using Download = VideoClipsClient::Download;
using Upload = VideoClipsClient::Upload;

namespace {

// A one-entry server reply. Tests look for its title "Server clip" to see that the server list has
// replaced the local one.
const QByteArray kServerList = R"([{"title":"Server clip","url":"https://s.test/1","type":"video"}])";
// A local list that differs from kServerList, so a test can tell which of the two lists the screen
// and the store hold.
const VideoClipList kLocal{{"Local link", "https://l.test/", VideoClipLinkType::url}};

// Builds a reply with the given body and content type and leaves the status at its default.
// emptyServerListEmptiesBoth relies on that default being a status the download accepts. Tests
// that need another status set r.status afterwards.
CannedReply ok(const QByteArray& body, const QByteArray& type = "application/json") {
    CannedReply r;
    r.body = body;
    r.contentType = type;
    return r;
}

// Turns the callback-based fetch into a blocking call by spinning the event loop for up to 8 s
// until the callback fills got. A time-out comes back as a Download with no list and the error
// "test timed out", so a hang reads as a failed download with a reason.
Download fetchNow(VideoClipsClient& c, const QString& base) {
    std::optional<Download> got;
    c.fetch(base, [&](Download d) { got = std::move(d); });
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 8000)) return {std::nullopt, "test timed out"};
    return *got;
}

// The blocking counterpart for upload. On time-out it returns ok false with "test timed out".
Upload uploadNow(VideoClipsClient& c, const QString& base, const VideoClipList& list, const QString& token) {
    std::optional<Upload> got;
    c.upload(base, list, token, [&](Upload u) { got = u; });
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 8000)) return {false, "test timed out"};
    return *got;
}

// Counts only visible QDialog children, so a dialog that was closed, or is hidden while waiting
// for deletion, does not count as shown.
bool anyDialogShown(QWidget& w) {
    for (QDialog* d : w.findChildren<QDialog*>())
        if (d->isVisible()) return true;
    return false;
}

// Polls until a visible child with this type and object name exists, for up to kConditionLimitMs.
// It returns the last visible match, or nullptr on time-out, so callers QVERIFY the result.
template <class T>
T* waitForChild(QObject* parent, const QString& name) {
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (T* c : parent->findChildren<T*>(name))
                if (c->isVisible()) found = c;
            return found != nullptr;
        },
        kConditionLimitMs);
    return found;
}

}  // namespace

// QtTest fixture. Its private slots run as test functions in declaration order, with init() before
// each one, and the fields carry state from init into each slot.
class TestVideoClips : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Shared with the store built on it, so tests can read and write raw keys beneath the store.
    std::shared_ptr<SettingsStore> settings_;
    std::shared_ptr<VideoClipsStore> store_;
    // Screens get only a raw pointer to this client, so a screen must be gone before init()
    // replaces it. Screens are locals of each slot, which ensures this.
    std::unique_ptr<VideoClipsClient> client_;
    // Fake time that starts at the clock's epoch. Only tapTitle advances it, and the screen reads
    // it through services.now.
    std::chrono::steady_clock::time_point clock_{};
    // Text and color of every messageShown signal, in emission order.
    QList<QPair<QString, QColor>> messages_;
    // Every URL handed to openUrl, including those it refuses.
    QList<QUrl> opened_;

    // Builds a screen on the fixture's store and client. If closed is given, it is set when the
    // screen calls its close callback. The screen is sized and shown so that the visibility-based
    // lookups and the scroll-bar test see real widgets.
    std::unique_ptr<VideoClipsScreen> makeScreen(bool* closed = nullptr) {
        VideoClipsServices s;
        s.store = store_;
        s.client = client_.get();
        s.openUrl = [this](const QUrl& u) {
            opened_.append(u);
            return !u.host().startsWith("refuse");
        };
        // The screen's only source of time, so tap timing follows clock_ rather than the wall
        // clock.
        s.now = [this] { return clock_; };
        auto screen = std::make_unique<VideoClipsScreen>(
            [closed] {
                if (closed) *closed = true;
            },
            s);
        // Captures every message with its color for lastMessage() and the color checks.
        connect(screen.get(), &VideoClipsScreen::messageShown, this,
                [this](const QString& t, const QColor& c) {
                    messages_.append({t, c});
                });
        screen->resize(600, 500);
        screen->show();
        return screen;
    }

    // Each tap first moves the fake clock forward by gap and then calls the tap handler, so gap is
    // the time since the previous tap. As fiveTitleTapsOpenThePasswordDialog shows, a 2900 ms gap
    // keeps counting and a 3000 ms gap starts a new count.
    void tapTitle(VideoClipsScreen& s, int times,
                  std::chrono::milliseconds gap = std::chrono::milliseconds(300)) {
        for (int i = 0; i < times; ++i) {
            clock_ += gap;
            s._onTitleTap();
        }
    }

    // Unlocks administrator mode with the secret "s3cret!".
    void unlock(VideoClipsScreen& s) {
        // Five taps at the default 300 ms open the password dialog.
        tapTitle(s, 5);
        auto* dlg = waitForChild<QDialog>(&s, "adminPasswordDialog");
        QVERIFY(dlg);
        dlg->findChild<QLineEdit*>("passwordField")->setText("s3cret!");
        dlg->findChild<QPushButton*>("okButton")->click();
        // QTRY because the secret may be checked on a worker, so the mode can turn on only after
        // later event-loop turns. A failing QVERIFY here returns only from this helper, not from
        // the calling test.
        QTRY_VERIFY(s._isAdminMode());
    }

    // An empty string when nothing was shown, which onlyWebLinksAreOpened compares against its
    // "opened" cases.
    QString lastMessage() const { return messages_.isEmpty() ? QString() : messages_.last().first; }

  private slots:
    // Runs before each slot. The random file name gives each slot empty settings inside the same
    // temporary directory.
    void init() {
        settings_ = std::make_shared<SettingsStore>(
            dir_.filePath(QString("s%1.ini").arg(QRandomGenerator::global()->generate())));
        store_ = std::make_shared<VideoClipsStore>(settings_);
        client_ = std::make_unique<VideoClipsClient>();
        // Generous limits, so that a busy machine does not fail the tests; the time-out tests set short ones.
        client_->setTimeouts(3000, 3000);
        messages_.clear();
        opened_.clear();
    }

    // The network module is loaded only from beside the program or through the loader's search path.
    // This test program has none beside it: run again without the search path, a fetch must say the
    // module cannot be loaded, whatever the build tree holds.
    void theNetworkModuleIsNeverTakenFromTheBuildTree() {
        // Child-process branch. The parent reruns this binary with this variable set and
        // LD_LIBRARY_PATH removed. Port 9 is never reached, because the fetch must fail on loading
        // the module first.
        if (qEnvironmentVariableIsSet("KORVEX_TEST_WITHOUT_MODULE")) {
            const Download d = fetchNow(*client_, "http://127.0.0.1:9");
            QVERIFY(!d.list);
            QVERIFY2(d.error.startsWith("the network module cannot be loaded"), qPrintable(d.error));
            return;
        }
        // Precondition: no module sits beside the test binary. Otherwise the child could load one
        // legitimately and the check would prove nothing.
        QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/libkorvex_http.so"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing the search path leaves the loader no place to find the module, unless it
        // wrongly looks in the build tree.
        env.remove("LD_LIBRARY_PATH");
        env.insert("KORVEX_TEST_WITHOUT_MODULE", "1");
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Passing the slot name makes QtTest run only this function in the child.
        child.start(QCoreApplication::applicationFilePath(),
                    {"theNetworkModuleIsNeverTakenFromTheBuildTree"});
        // Exit code 0 means the child's checks passed. On failure the merged output becomes the
        // failure message.
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
    }

    void downloadAcceptsOnlyA200Array_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("entries");  // -1: the download fails
        QTest::newRow("200 array") << 200 << QByteArray("application/json") << kServerList << 1;
        QTest::newRow("200 empty array") << 200 << QByteArray("application/json") << QByteArray("[]") << 0;
        QTest::newRow("201") << 201 << QByteArray("application/json") << kServerList << -1;
        QTest::newRow("204") << 204 << QByteArray("application/json") << QByteArray() << -1;
        QTest::newRow("500") << 500 << QByteArray("text/html") << QByteArray("oops") << -1;
        QTest::newRow("object") << 200 << QByteArray("application/json") << QByteArray(R"({"a":1})") << -1;
        QTest::newRow("non-object element")
            << 200 << QByteArray("application/json") << QByteArray("[{},3]") << -1;
        QTest::newRow("null") << 200 << QByteArray("application/json") << QByteArray("null") << -1;
        QTest::newRow("html") << 200 << QByteArray("text/html") << QByteArray("<html>") << -1;
        // In Latin-1 the byte E9 is "é", and it is invalid as UTF-8. A declared ISO-8859-1 charset
        // must decode it.
        QTest::newRow("latin-1 named") << 200 << QByteArray("application/json; charset=ISO-8859-1")
                                       << QByteArray("[{\"title\":\"Caf\xE9\",\"url\":\"u\"}]") << 1;
        // With no charset and a non-JSON type, the bytes are read as Latin-1, so the same body
        // succeeds.
        QTest::newRow("no charset, not json: latin-1")
            << 200 << QByteArray("text/plain") << QByteArray("[{\"title\":\"Caf\xE9\",\"url\":\"u\"}]") << 1;
        // Declaring UTF-8 while sending invalid UTF-8 fails the download instead of guessing
        // another encoding.
        QTest::newRow("latin-1 bytes sent as utf-8")
            << 200 << QByteArray("application/json; charset=utf-8")
            << QByteArray("[{\"title\":\"Caf\xE9\",\"url\":\"u\"}]") << -1;
    }
    void downloadAcceptsOnlyA200Array() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, entries);
        // The handler captures the row's values by reference, and the server calls it for each
        // request.
        LocalHttpServer server([&](const RecordedRequest&) {
            CannedReply r = ok(body, contentType);
            r.status = status;
            return r;
        });
        QVERIFY(server.listening());
        // The trailing slash on the base still yields the path /video-clips, as the check below
        // requires.
        const Download d = fetchNow(*client_, server.base() + "/");
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest& req = server.requests().first();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.path, QByteArray("/video-clips"));
        // A download never carries an Authorization header.
        QVERIFY(req.header("authorization").isEmpty());
        QCOMPARE(d.list.has_value(), entries >= 0);
        if (entries < 0) {
            QVERIFY(!d.error.isEmpty());
            return;
        }
        QCOMPARE(int(d.list->size()), entries);
        // Only the non-"application/json" rows carry the Latin-1 title, so only they check the
        // decoded "Café".
        if (entries && contentType != "application/json")
            QCOMPARE(QString::fromStdString(d.list->front().title), QString::fromUtf8("Caf\u00E9"));
    }

    void downloadRefusesHugeAndSlowReplies_data() {
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<bool>("hang");
        QTest::newRow("declared length over 4 MiB") << true << false;
        QTest::newRow("undeclared length over 4 MiB") << false << false;
        QTest::newRow("no answer") << true << true;
    }
    void downloadRefusesHugeAndSlowReplies() {
        QFETCH(bool, withLength);
        QFETCH(bool, hang);
        LocalHttpServer server([&](const RecordedRequest&) {
            CannedReply r;
            r.neverAnswer = hang;
            r.sendContentLength = withLength;
            // The body is kMaxReplyBytes blanks inside brackets, two bytes over the limit but
            // otherwise a valid empty array. A failure can therefore only come from the size.
            r.body = "[" + QByteArray(VideoClipsClient::kMaxReplyBytes, ' ') + "]";
            return r;
        });
        // The first time-out governs downloads, short only for the hanging row. uploadTimesOut
        // shortens the second one for uploads.
        client_->setTimeouts(hang ? 300 : 5000, 3000);
        const Download d = fetchNow(*client_, server.base());
        QVERIFY(!d.list);
        // The size error must appear both when a Content-Length is declared and when it is not, so
        // the limit also applies while reading.
        QVERIFY2(d.error.contains(hang ? "no answer" : "larger than 4 MiB"), qPrintable(d.error));
    }

    void endpointsAndTheTokenRule() {
        // endpointFor trims blanks, keeps any existing path and appends video-clips with exactly
        // one slash.
        QCOMPARE(VideoClipsClient::endpointFor("https://h.test/api/"),
                 QUrl("https://h.test/api/video-clips"));
        QCOMPARE(VideoClipsClient::endpointFor(" https://h.test "), QUrl("https://h.test/video-clips"));
        // Empty or blank input, non-web schemes and a bare host name all yield an empty URL.
        for (const char* bad : {"", "   ", "file:///etc", "ftp://h.test", "h.test", "javascript:x"})
            QVERIFY2(VideoClipsClient::endpointFor(bad).isEmpty(), bad);
        struct {
            const char* url;
            bool token;
        } cases[] = {{"https://h.test/v", true},     {"http://h.test/v", false},
                     {"http://127.0.0.1:9/v", true}, {"http://[::1]:9/v", true},
                     {"http://localhost/v", true},   {"http://10.0.0.1/v", false},
                     {"HTTPS://H.TEST/v", true},     {"http://127.0.0.1.h.test/v", false}};
        for (const auto& c : cases) QVERIFY2(VideoClipsClient::mayCarryToken(QUrl(c.url)) == c.token, c.url);
    }

    void uploadSendsTheListWithExactlyItsTwoHeaders() {
        // Captured by reference, so changing it later changes the replies to later uploads.
        int status = 200;
        LocalHttpServer server([&](const RecordedRequest&) {
            CannedReply r = ok("ignored");
            r.status = status;
            return r;
        });
        const VideoClipList list{{"A \u00E9", "https://a.test/", VideoClipLinkType::video},
                                 {"B", "https://b.test/", VideoClipLinkType::url}};
        // A token containing a blank is sent unchanged after "Bearer ".
        QVERIFY(uploadNow(*client_, server.base(), list, "tok en").ok);
        const RecordedRequest& req = server.requests().last();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, QByteArray("/video-clips"));
        QCOMPARE(req.header("content-type"), QByteArray("application/json"));
        QCOMPARE(req.header("authorization"), QByteArray("Bearer tok en"));
        // Compact JSON with the keys in the order title, url, type, and "é" sent as the UTF-8
        // bytes C3 A9.
        const QByteArray expected =
            "[{\"title\":\"A \xC3\xA9\",\"url\":\"https://a.test/\",\"type\":\"video\"},"
            "{\"title\":\"B\",\"url\":\"https://b.test/\",\"type\":\"url\"}]";
        QCOMPARE(req.body, expected);

        // Only 200 counts as a successful upload; 201 and 204 fail too.
        for (int s : {201, 204, 401, 500}) {
            status = s;
            QVERIFY2(!uploadNow(*client_, server.base(), list, "t").ok, qPrintable(QString::number(s)));
        }
    }

    void uploadNeverSendsTheTokenAnywhereElse() {
        // Refused before any connection: plain http to an address that is not loopback (0.0.0.0
        // stays on this machine should the rule ever break), and a token that would break the header.
        const Upload plain = uploadNow(*client_, "http://0.0.0.0:9", kLocal, "t");
        QVERIFY(!plain.ok);
        QVERIFY(plain.error.contains("https"));
        // /video-clips answers 307 to /elsewhere, and every other path answers success. A followed
        // redirect would therefore succeed and add a second request.
        LocalHttpServer server([&](const RecordedRequest& r) {
            CannedReply reply = ok("");
            if (r.path == "/video-clips") {
                reply.status = 307;
                reply.extraHeaders = {{"Location", "/elsewhere"}};
            }
            return reply;
        });
        // A token with CR LF is refused before any connection, as the zero request count shows.
        QVERIFY(!uploadNow(*client_, server.base(), kLocal, "a\r\nX-Injected: 1").ok);
        QCOMPARE(server.requests().size(), 0);
        // A redirect is not followed with the token.
        QVERIFY(!uploadNow(*client_, server.base(), kLocal, "t").ok);
        // Exactly one request, the first POST. The redirect was not followed and the upload
        // failed.
        QCOMPARE(server.requests().size(), 1);
    }

    void uploadTimesOut() {
        LocalHttpServer server([](const RecordedRequest&) {
            CannedReply r;
            r.neverAnswer = true;
            return r;
        });
        // Only the upload time-out is short, so the test fails within about 300 ms rather than
        // hanging.
        client_->setTimeouts(3000, 300);
        const Upload u = uploadNow(*client_, server.base(), kLocal, "t");
        QVERIFY(!u.ok);
        QVERIFY(u.error.contains("no answer"));
    }

    void openingShowsTheLocalListThenTheServers() {
        LocalHttpServer server([](const RecordedRequest&) {
            CannedReply r = ok(kServerList);
            // The delay lets the first check see the local list before the server's answer
            // arrives.
            r.delayMs = 150;
            return r;
        });
        store_->saveVideoClips(kLocal);
        settings_->setString(VideoClipsStore::kServerKey, server.base() + "/");
        auto screen = makeScreen();
        // Right after construction the screen shows the stored local list, and isLoading() is
        // already false.
        QCOMPARE(screen->items(), kLocal);
        QVERIFY(!screen->isLoading());
        QTRY_COMPARE(screen->items().size(), size_t(1));
        QTRY_COMPARE(screen->items().front().title, std::string("Server clip"));
        // A successful download is also written to the local store.
        QCOMPARE(store_->loadVideoClipsLocal(), screen->items());
        // A successful refresh emits no message.
        QVERIFY(messages_.isEmpty());
    }

    void emptyServerListEmptiesBoth() {
        // An empty array is a valid answer: it empties the screen and the stored list alike.
        LocalHttpServer server([](const RecordedRequest&) { return ok("[]"); });
        store_->saveVideoClips(kLocal);
        settings_->setString(VideoClipsStore::kServerKey, server.base());
        auto screen = makeScreen();
        QTRY_VERIFY(screen->items().empty());
        QVERIFY(store_->loadVideoClipsLocal().empty());
    }

    void badRepliesLeaveTheLocalListWithAMessage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("500") << 500 << QByteArray("[]");
        // A title that is a number, and a byte that is not valid UTF-8 under the default JSON
        // type.
        QTest::newRow("wrong json") << 200 << QByteArray("[{\"title\":1,\"url\":\"u\"}]");
        QTest::newRow("wrong charset") << 200 << QByteArray("[{\"title\":\"\xE9\",\"url\":\"u\"}]");
    }
    void badRepliesLeaveTheLocalListWithAMessage() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LocalHttpServer server([&](const RecordedRequest&) {
            CannedReply r = ok(body);
            r.status = status;
            return r;
        });
        store_->saveVideoClips(kLocal);
        // The raw stored string is kept so the test can check that the stored list is not
        // rewritten, even in another form.
        const QString before = *settings_->getString(VideoClipsStore::kListKey);
        settings_->setString(VideoClipsStore::kServerKey, server.base());
        auto screen = makeScreen();
        QTRY_VERIFY(lastMessage().startsWith("Link list not refreshed: "));
        QCOMPARE(screen->items(), kLocal);
        QVERIFY(!screen->isLoading());
        // The failed refresh left the stored text exactly as it was.
        QCOMPARE(*settings_->getString(VideoClipsStore::kListKey), before);
    }

    void aDownloadEndingAfterTheScreenClosedStoresNothing() {
        LocalHttpServer server([](const RecordedRequest&) {
            CannedReply r = ok(kServerList);
            r.delayMs = 200;
            return r;
        });
        store_->saveVideoClips(kLocal);
        settings_->setString(VideoClipsStore::kServerKey, server.base());
        // The screen is destroyed at once, while the 200 ms delayed reply is still pending.
        makeScreen().reset();
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(passTimersOf(200));  // the server's late answer has been sent
        QVERIFY(passTimersOf());     // and what it brought has had its turn
        // The late answer reached no screen, so the store still holds the local list.
        QCOMPARE(store_->loadVideoClipsLocal(), kLocal);
    }

    void unsyncedEditsAreNeverOverwrittenWithoutAYes() {
        LocalHttpServer server([](const RecordedRequest&) { return ok(kServerList); });
        store_->saveVideoClips(kLocal);
        // Marks the local list as holding edits not yet uploaded, which makes the screen ask
        // before replacing it.
        store_->setPendingChanges(true);
        settings_->setString(VideoClipsStore::kServerKey, server.base());

        // "Keep my changes": the local list and its pending flag stay.
        {
            auto screen = makeScreen();
            // While the question is open, neither the screen nor the store has taken the server
            // list.
            auto* box = waitForChild<QMessageBox>(screen.get(), "unsyncedChangesQuestion");
            QVERIFY(box);
            QCOMPARE(screen->items(), kLocal);
            QCOMPARE(store_->loadVideoClipsLocal(), kLocal);
            // Buttons are found by their label, so renaming a label breaks this test.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == "Keep my changes") b->click();
            // Lets any queued work from the click run before the store is checked.
            QVERIFY(passTimersOf());
            QCOMPARE(store_->loadVideoClipsLocal(), kLocal);
            QVERIFY(store_->hasPendingChanges());
        }
        // Closing the screen with the question open changes nothing either.
        {
            // Destroyed at the end of this scope with the question still open.
            auto screen = makeScreen();
            QVERIFY(waitForChild<QMessageBox>(screen.get(), "unsyncedChangesQuestion"));
        }
        QCOMPARE(store_->loadVideoClipsLocal(), kLocal);
        // "Use server list": replaced, and nothing is pending any more.
        {
            auto screen = makeScreen();
            auto* box = waitForChild<QMessageBox>(screen.get(), "unsyncedChangesQuestion");
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == "Use server list") b->click();
            QTRY_COMPARE(screen->items().front().title, std::string("Server clip"));
            QCOMPARE(store_->loadVideoClipsLocal(), screen->items());
            QVERIFY(!store_->hasPendingChanges());
        }
    }

    void failedUploadKeepsTheChangePendingAndUnlockRetriesIt() {
        // GET always answers an empty list. POST answers postStatus: 500 on the first visit, then
        // 200.
        int postStatus = 500;
        LocalHttpServer server([&](const RecordedRequest& r) {
            if (r.method == "GET") return ok("[]");
            CannedReply reply = ok("");
            reply.status = postStatus;
            return reply;
        });
        settings_->setString(VideoClipsStore::kServerKey, server.base());
        // A plain secret written under this key; theSecretIsKeptOnlyAsASaltedHash shows the store
        // turns it into a hash.
        settings_->setString(VideoClipsStore::kAdminSecretKey, "s3cret!");
        VideoClipList added;
        {
            auto screen = makeScreen();
            QTRY_VERIFY(!screen->isLoading());
            unlock(*screen);
            QCOMPARE(lastMessage(), QString("Admin mode enabled. You can add, edit, and remove links."));
            screen->_showAddDialog();
            auto* dlg = waitForChild<QDialog>(screen.get(), "linkDialog");
            QVERIFY(dlg);
            // Blanks are trimmed from both fields, and a new link gets the type video, as the
            // comparison below shows.
            dlg->findChild<QLineEdit*>("titleField")->setText("  New clip ");
            dlg->findChild<QLineEdit*>("urlField")->setText(" https://n.test/v ");
            dlg->findChild<QPushButton*>("addButton")->click();
            // A failed sync still saves locally and reports it with the color checked next.
            QTRY_COMPARE(lastMessage(), QString("Saved locally. Server sync failed."));
            QCOMPARE(messages_.last().second, QColor(0xFFFF9800));
            added = screen->items();
            QCOMPARE(added, (VideoClipList{{"New clip", "https://n.test/v", VideoClipLinkType::video}}));
            QCOMPARE(store_->loadVideoClipsLocal(), added);
            QVERIFY(store_->hasPendingChanges());
        }
        // The next visit: the server's empty list does not wipe the change; the question comes.
        postStatus = 200;
        messages_.clear();
        auto screen = makeScreen();
        auto* box = waitForChild<QMessageBox>(screen.get(), "unsyncedChangesQuestion");
        QVERIFY(box);
        // Rejecting the question keeps the local changes, like "Keep my changes".
        box->reject();
        QCOMPARE(screen->items(), added);
        // Unlocking retries the upload with the token.
        unlock(*screen);
        QTRY_COMPARE(lastMessage(), QString("Saved and synced to server."));
        // The retried POST carries the secret as typed as its bearer token and the encoded local
        // list as its body.
        const RecordedRequest& post = server.requests().last();
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.header("authorization"), QByteArray("Bearer s3cret!"));
        QCOMPARE(post.body, QByteArray::fromStdString(encodeVideoClipList(added)));
        // A successful retry clears the pending flag.
        QVERIFY(!store_->hasPendingChanges());
    }
    void theSecretIsKeptOnlyAsASaltedHash() {
        // Setting the plain key makes the store drop it and write a hash record under
        // kAdminHashKey.
        settings_->setString(VideoClipsStore::kAdminSecretKey, "Pa55 word");
        QVERIFY(store_->hasAdminSecret());
        QVERIFY(!settings_->getString(VideoClipsStore::kAdminSecretKey));
        const QString record = *settings_->getString(VideoClipsStore::kAdminHashKey);
        QVERIFY(record.startsWith("pbkdf2-sha256$"));
        QVERIFY(!record.contains("Pa55"));
        // Two hashes of the same secret differ because each one gets its own salt.
        QVERIFY(hashAdminSecret("Pa55 word") != hashAdminSecret("Pa55 word"));  // salted
        // Matching is exact: a trailing blank, different case, a prefix and an empty entry are all
        // refused.
        for (const char* wrong : {"Pa55 word ", "pa55 word", "Pa55", ""})
            QVERIFY2(!verifyAdminSecret(record, wrong), wrong);
        QVERIFY(verifyAdminSecret(record, "Pa55 word"));
        QString tampered = record;
        // Changes one character near the end of the record to 'A' or 'B', always different from
        // the original, so the stored hash no longer matches.
        tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
        for (const QString& bad :
             {tampered, QString("pbkdf2-sha256$0$AAAA$AAAA"), QString("plain"), QString()})
            QVERIFY(!verifyAdminSecret(bad, "Pa55 word"));
    }

    // Records already stored were made with the network library's PBKDF2: the key derived here must
    // be the same bytes, or every saved administrator secret would stop matching.
    void theKeyIsTheStandardPbkdf2() {
        QCOMPARE(pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),  // RFC 7914, section 11
                 QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
        // Cross-checks against QPasswordDigestor with an empty password, a salt containing a zero
        // byte, a non-ASCII UTF-8 password, and 45 output bytes, which is not a multiple of the
        // 32-byte SHA-256 block.
        struct {
            QByteArray password, salt;
            int iterations, bytes;
        } cases[] = {{"Pa55 word", QByteArray(16, '\x5a'), 20000, 32},
                     {"", "s", 3, 32},
                     {QString("p\u00e4ss").toUtf8(), QByteArray("\0\1\2", 3), 7, 45}};
        for (const auto& c : cases)
            QCOMPARE(pbkdf2Sha256(c.password, c.salt, c.iterations, c.bytes),
                     QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, c.password, c.salt,
                                                        c.iterations, c.bytes));
    }

    // A record of many iterations is checked on a worker: back from the click nothing is decided yet,
    // the dialog shows that it is checking and takes no second secret, and the answer comes when the
    // check ends. A screen closed meanwhile hears nothing of it.
    void theSecretIsCheckedOffTheWindowThread() {
        const QByteArray salt = "0123456789abcdef";
        const int iterations = 100000;
        // Writes the record by hand in the scheme$iterations$salt$hash form, with salt and hash in
        // Base64. The 100000 iterations make the check slow enough to be seen in progress.
        settings_->setString(
            VideoClipsStore::kAdminHashKey,
            QString("pbkdf2-sha256$%1$%2$%3")
                .arg(iterations)
                .arg(QString::fromLatin1(salt.toBase64()),
                     QString::fromLatin1(pbkdf2Sha256("s3cret!", salt, iterations, 32).toBase64())));
        // Opens the dialog and clicks OK, then returns without waiting for the check to finish.
        const auto submit = [this](VideoClipsScreen& screen) -> QDialog* {
            tapTitle(screen, 5);
            auto* dlg = waitForChild<QDialog>(&screen, "adminPasswordDialog");
            if (!dlg) return nullptr;
            dlg->findChild<QLineEdit*>("passwordField")->setText("s3cret!");
            dlg->findChild<QPushButton*>("okButton")->click();
            return dlg;
        };
        auto screen = makeScreen();
        // A QPointer because the dialog deletes itself once closed, and a raw pointer would
        // dangle.
        QPointer<QDialog> dlg = submit(*screen);
        QVERIFY(dlg);
        auto* field = dlg->findChild<QLineEdit*>("passwordField");
        auto* ok = dlg->findChild<QPushButton*>("okButton");
        QVERIFY(!screen->_isAdminMode());
        QVERIFY(dlg->isVisible());
        QVERIFY(!ok->isEnabled());
        QVERIFY(!field->isEnabled());
        QCOMPARE(ok->text(), QString("Checking..."));
        // This second submit is ignored: only one message follows.
        emit field->returnPressed();  // a second submit while the first runs
        QTRY_VERIFY(screen->_isAdminMode());
        // By now the dialog is either deleted or hidden.
        QVERIFY(!dlg || !dlg->isVisible());
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(lastMessage(), QString("Admin mode enabled. You can add, edit, and remove links."));

        messages_.clear();
        auto closing = makeScreen();
        QVERIFY(submit(*closing));
        // The screen is destroyed while the worker still runs. After the worker ends and the
        // queued events pass, no message may have been emitted.
        closing.reset();
        QVERIFY(workersEnded());
        QVERIFY(passTimersOf());
        QVERIFY(messages_.isEmpty());
    }

    void withoutASecretThereIsNoAdministratorMode_data() {
        QTest::addColumn<bool>("setEmpty");
        QTest::newRow("absent") << false;
        QTest::newRow("empty") << true;
    }
    void withoutASecretThereIsNoAdministratorMode() {
        QFETCH(bool, setEmpty);
        // An empty secret counts the same as no secret.
        if (setEmpty) settings_->setString(VideoClipsStore::kAdminSecretKey, "");
        auto screen = makeScreen();
        // Ten taps at 300 ms would open the dialog twice over if a secret were set.
        tapTitle(*screen, 10);
        QVERIFY(passTimersOf());  // a dialog opened on a queued turn would show now
        QVERIFY(!anyDialogShown(*screen));
        QVERIFY(!screen->_isAdminMode());
    }

    // A hash made from an empty entry (the README's one-liner allows it) is a configured record, so
    // the dialog opens; an empty entry is still refused by the check the dialog runs.
    void anEmptyEntryNeverTurnsTheModeOn() {
        // An empty or blank entry never verifies, even against a record made from the empty
        // string.
        const QString emptyRecord = hashAdminSecret("");
        QVERIFY(!verifyAdminSecret(emptyRecord, ""));
        QVERIFY(!verifyAdminSecret(emptyRecord, " "));
        settings_->setString(VideoClipsStore::kAdminHashKey, emptyRecord);
        auto screen = makeScreen();
        tapTitle(*screen, 5);
        auto* dlg = waitForChild<QDialog>(screen.get(), "adminPasswordDialog");
        QVERIFY(dlg);
        // The field starts empty, so OK submits an empty entry.
        QVERIFY(dlg->findChild<QLineEdit*>("passwordField")->text().isEmpty());
        dlg->findChild<QPushButton*>("okButton")->click();
        QTRY_COMPARE(lastMessage(), QString("Wrong password"));
        QVERIFY(!screen->_isAdminMode());
    }

    void fiveTitleTapsOpenThePasswordDialog() {
        using namespace std::chrono_literals;
        settings_->setString(VideoClipsStore::kAdminSecretKey, "s3cret!");
        auto screen = makeScreen();
        auto dialogShown = [&] {
            return waitForChild<QDialog>(screen.get(), "adminPasswordDialog") != nullptr;
        };
        // Four taps 2900 ms apart count up to 4. The 3000 ms gap then restarts the count at 1,
        // three more taps bring it to 4, and the next tap reaches 5 and opens the dialog.
        tapTitle(*screen, 4, 2900ms);
        tapTitle(*screen, 1, 3000ms);  // too late: a new count starts
        tapTitle(*screen, 3, 2900ms);
        QVERIFY(!anyDialogShown(*screen));
        tapTitle(*screen, 1, 2900ms);
        QVERIFY(dialogShown());
        // A wrong secret (a trailing blank is not the secret): red message, mode unchanged.
        // The dialog deletes itself once closed.
        QPointer<QDialog> dlg = screen->findChild<QDialog*>("adminPasswordDialog");
        dlg->findChild<QLineEdit*>("passwordField")->setText("s3cret! ");
        // Return in the field submits the same way OK does.
        QTest::keyClick(dlg->findChild<QLineEdit*>("passwordField"), Qt::Key_Return);
        QTRY_COMPARE(lastMessage(), QString("Wrong password"));
        QCOMPARE(messages_.last().second, QColor(0xFFF44336));
        QVERIFY(!screen->_isAdminMode());
        QTRY_VERIFY(!dlg || !dlg->isVisible());
        // The count starts again from zero after the dialog.
        tapTitle(*screen, 4);
        QVERIFY(passTimersOf());
        QVERIFY(!anyDialogShown(*screen));
        tapTitle(*screen, 1);
        auto* again = waitForChild<QDialog>(screen.get(), "adminPasswordDialog");
        QVERIFY(again);
        // Cancel closes the dialog without changing the mode.
        again->findChild<QPushButton*>("cancelButton")->click();
        QTRY_VERIFY(!again->isVisible());
        QVERIFY(!screen->_isAdminMode());
    }

    void onlyWebLinksAreOpened() {
        auto screen = makeScreen();
        struct {
            const char* url;
            const char* message;  // empty: opened
        } cases[] = {
            {"https://www.youtube.com/watch?v=1", ""},
            {"  http://docs.test/a b ", ""},
            {"javascript:alert(1)", "Invalid URL"},
            {"file:///etc/passwd", "Invalid URL"},
            {"mailto:a@b.test", "Invalid URL"},
            {"ftp://files.test/x", "Invalid URL"},
            {"http://", "Invalid URL"},
            {"   ", "Invalid URL"},
            {"https://refuse.test/", "Cannot open URL"},
        };
        for (const auto& c : cases) {
            messages_.clear();
            opened_.clear();
            screen->_launchUrl(c.url);
            QCOMPARE(lastMessage(), QString(c.message));
            // Invalid links never reach openUrl. A refused host reaches it once and then fails.
            QCOMPARE(opened_.size(), QString(c.message) == "Invalid URL" ? 0 : 1);
            // A link that does not open is refused, in red.
            if (*c.message) QCOMPARE(messages_.last().second, MessageBar::kRed);
        }
    }

    void editingWithoutAServerIsSilentAndRefusesBlanks() {
        settings_->setString(VideoClipsStore::kAdminSecretKey, "s3cret!");
        // No server key is set, so the edits below are never uploaded.
        store_->saveVideoClips({{"One", "https://1.test/", VideoClipLinkType::video},
                                {"Two", "https://2.test/", VideoClipLinkType::url}});
        auto screen = makeScreen();
        unlock(*screen);
        messages_.clear();

        // Opens the editor on the second item, "Two".
        screen->_showEditDialog(1);
        auto* dlg = waitForChild<QDialog>(screen.get(), "linkDialog");
        QVERIFY(dlg);
        dlg->findChild<QLineEdit*>("titleField")->setText("   ");
        dlg->findChild<QPushButton*>("saveButton")->click();
        QVERIFY(passTimersOf());
        QVERIFY(dlg->isVisible());  // a blank title does nothing
        dlg->findChild<QLineEdit*>("titleField")->setText(" Zwei ");
        dlg->findChild<QPushButton*>("saveButton")->click();
        // The title is trimmed, while the URL and the type stay as they were.
        QTRY_COMPARE(screen->items()[1], (VideoClipItem{"Zwei", "https://2.test/", VideoClipLinkType::url}));

        // Asks before removing the first item, "One".
        screen->_confirmRemove(0);
        auto* remove = waitForChild<QDialog>(screen.get(), "removeDialog");
        QVERIFY(remove);
        QCOMPARE(remove->findChild<QLabel*>("removeText")->text(), QString("Remove \"One\"?"));
        remove->findChild<QPushButton*>("removeButton")->click();
        QTRY_COMPARE(screen->items().size(), size_t(1));
        QCOMPARE(store_->loadVideoClipsLocal(), screen->items());
        // With no server configured, editing shows no message and leaves nothing pending.
        QVERIFY(messages_.isEmpty());
        QVERIFY(!store_->hasPendingChanges());
    }

    void longListsGrowAsTheyScroll() {
        VideoClipList many;
        for (int i = 0; i < 250; ++i)
            many.push_back({"Clip " + std::to_string(i), "https://c.test/" + std::to_string(i),
                            VideoClipLinkType::video});
        store_->saveVideoClips(many);
        auto screen = makeScreen();
        auto cards = [&] {
            // Flushes pending deletions so cards that were already replaced are not counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return screen->findChildren<QFrame*>("clipCard").size();
        };
        // Only the first 100 of the 250 cards exist before scrolling.
        QCOMPARE(cards(), 100);
        auto* bar = screen->findChild<QScrollArea*>()->verticalScrollBar();
        // Each pass lets the layout settle and then jumps to the bottom, which adds more cards.
        // Ten passes is only an upper bound.
        for (int i = 0; i < 10 && cards() < 250; ++i) {
            QApplication::processEvents();
            bar->setValue(bar->maximum());
        }
        QCOMPARE(cards(), 250);
        // The last card is the last item, so the list keeps its order as it grows.
        QCOMPARE(screen->findChildren<QLabel*>("clipTitle").last()->text(), QString("Clip 249"));
    }
};

// QTEST_MAIN supplies the application and main(). The .moc include is needed because the Q_OBJECT
// class lives in this .cpp file.
QTEST_MAIN(TestVideoClips)
#include "tst_video_clips.moc"
