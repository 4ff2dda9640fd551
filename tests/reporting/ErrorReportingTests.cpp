#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "analytics/RealAnalyticsManager.h"
#include "platform/common/EventLoop.h"
#include "platform/common/Threads.h"
#include "reporting/CrashHandler.h"
#include "reporting/Envelope.h"
#include "reporting/ErrorReportingClient.h"
#include "support/CapturingLogSink.h"
#include "support/FixedClock.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(DsnTest, KeysParseIntoTheirEnvelopeEndpointAndAnythingElseDoesNot) {
    const auto plain = Dsn::parse("https://abc123@o1.ingest.example.io/4501");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->envelopeUrl(), "https://o1.ingest.example.io/api/4501/envelope/");
    EXPECT_EQ(plain->headers("1.2.3").back(),
              "X-Sentry-Auth: Sentry sentry_version=7, sentry_client=tavrin/1.2.3, sentry_key=abc123");

    // A port, a path in front of the project and an old-style secret.
    const auto hosted = Dsn::parse("http://key:secret@127.0.0.1:9000/reports/7/");
    ASSERT_TRUE(hosted);
    EXPECT_EQ(hosted->publicKey, "key");
    EXPECT_EQ(hosted->envelopeUrl(), "http://127.0.0.1:9000/reports/api/7/envelope/");

    for (const char* bad : {"", "abc123@host/1", "ftp://k@host/1", "https://host/1", "https://k@host",
                            "https://k@host/", "https://k y@host/1", "https://k@ho st/1"})
        EXPECT_FALSE(Dsn::parse(bad)) << bad;
}

TEST(EnvelopeTest, HeaderItemAndPayloadEachOnALineWithThePayloadsByteLength) {
    const nlohmann::json event = {{"event_id", "0123456789abcdef0123456789abcdef"}, {"message", "Café ✓"}};
    const auto envelope = makeEnvelope(event, "event", "2026-11-22T10:00:00.000Z", "0.1.0");
    std::istringstream lines(envelope);
    std::string header, item, payload, rest;
    std::getline(lines, header);
    std::getline(lines, item);
    std::getline(lines, payload);
    EXPECT_FALSE(std::getline(lines, rest)) << "one item, ended by a newline";
    EXPECT_EQ(header, R"({"event_id":"0123456789abcdef0123456789abcdef","sent_at":"2026-11-22T10:00:00.000Z",)"
                      R"("sdk":{"name":"tavrin","version":"0.1.0"}})");
    EXPECT_EQ(nlohmann::json::parse(payload), event);
    EXPECT_EQ(item, R"({"type":"event","length":)" + std::to_string(payload.size()) + "}") << "in bytes";
}

struct ErrorReportingTest : ::testing::Test {
    testing::TempDir dir;
    testing::FixedClock clock;
    testing::ScopedLogCapture log;

    ErrorReportingClient::Configuration configuration() {
        return {.crashRecord = dir / "crash-report", .clock = &clock, .clientVersion = "0.1.0"};
    }
    ErrorReportingOptions options(std::string dsn = {}) {
        ErrorReportingOptions o;
        o.dsn = std::move(dsn);
        o.releaseName = "tavrin.tavrin.app@0.1.0+7";
        // The handler would stay in this process; the crash test installs it in a child.
        o.enableCrashHandler = false;
        return o;
    }
    static std::string dsnFor(const testing::LoopbackServer& server) {
        return "http://publickey@127.0.0.1:" + std::to_string(server.port()) + "/42";
    }
    // The event payload of each request the server received.
    static std::vector<nlohmann::json> events(const testing::LoopbackServer& server) {
        std::vector<nlohmann::json> out;
        for (const auto& body : server.bodies()) {
            std::istringstream lines(body);
            std::string line;
            std::getline(lines, line);
            std::getline(lines, line);
            std::getline(lines, line);
            out.push_back(nlohmann::json::parse(line));
        }
        return out;
    }
};

TEST_F(ErrorReportingTest, WithoutADsnEventsOnlyReachTheJournal) {
    int posts = 0;
    auto config = configuration();
    config.post = [&](auto&&...) {
        ++posts;
        return HttpResponse{200, {}, {}};
    };
    {
        ErrorReportingClient client(config);
        client.captureMessage("before start"); // ignored: the client is not started
        client.start(options());
        client.captureMessage("Sentry initialized");
        client.startTransaction("AppSetup", "startup");
        client.setUser("6F1C");
        client.captureMessage("App finished launching");
    }
    EXPECT_EQ(posts, 0);
    const auto logged = log->loggedMessages();
    EXPECT_THAT(logged, Contains(EndsWith("reports stay on this machine")));
    EXPECT_THAT(logged, Contains("Event (info): App finished launching"));
    EXPECT_THAT(logged, Not(Contains(HasSubstr("before start")))) << "nothing before the start";
}

TEST_F(ErrorReportingTest, WithADsnEventsArePostedAsEnvelopesWithTheKeyAndTheUser) {
    testing::LoopbackServer server;
    ErrorReportingClient client(configuration());
    client.start(options(dsnFor(server)));
    client.captureMessage("Sentry initialized");
    client.startTransaction("AppSetup", "startup");
    client.setUser("6F1C0000-0000-4000-8000-000000000001");
    client.captureMessage("App finished launching");
    ASSERT_TRUE(client.flush(5s));

    const auto heads = server.heads();
    ASSERT_EQ(heads.size(), 2u) << "two messages; the unfinished transaction is not sent";
    EXPECT_EQ(heads[0].substr(0, heads[0].find('\r')), "POST /api/42/envelope/ HTTP/1.1");
    EXPECT_NE(heads[0].find("Content-Type: application/x-sentry-envelope"), std::string::npos);
    EXPECT_NE(heads[0].find("X-Sentry-Auth: Sentry sentry_version=7, sentry_client=tavrin/0.1.0, "
                            "sentry_key=publickey"),
              std::string::npos);
    const auto sent = events(server);
    EXPECT_EQ(sent[0]["message"]["formatted"], "Sentry initialized");
    EXPECT_FALSE(sent[0].contains("user")) << "no user before setUser";
    EXPECT_EQ(sent[1]["message"]["formatted"], "App finished launching");
    EXPECT_EQ(sent[1]["user"]["id"], "6F1C0000-0000-4000-8000-000000000001");
    EXPECT_EQ(sent[1]["level"], "info");
    EXPECT_EQ(sent[1]["release"], "tavrin.tavrin.app@0.1.0+7");
    EXPECT_EQ(sent[1]["environment"], "production");
    EXPECT_EQ(sent[1]["timestamp"], "2026-11-22T10:00:00.000Z");
    EXPECT_EQ(sent[1]["event_id"].get<std::string>().size(), 32u);
    EXPECT_NE(sent[0]["event_id"], sent[1]["event_id"]);
}

TEST_F(ErrorReportingTest, AFailingOrHungServiceCostsALogLineAndNeverHoldsUpTheQuit) {
    testing::LoopbackServer failing({500});
    {
        ErrorReportingClient client(configuration());
        client.start(options(dsnFor(failing)));
        client.captureMessage("App will terminate");
        ASSERT_TRUE(client.flush(5s));
    }
    EXPECT_EQ(log->loggedMessages().back(), "An error report could not be delivered: HTTP 500");

    testing::LoopbackServer hung;
    hung.silent = true;
    const auto start = std::chrono::steady_clock::now();
    {
        ErrorReportingClient client(configuration());
        client.start(options(dsnFor(hung)));
        client.captureMessage("App will terminate");
        std::this_thread::sleep_for(100ms); // the delivery is under way
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    hung.silent = false;

    // A DSN that does not parse keeps everything here.
    ErrorReportingClient client(configuration());
    client.start(options("not a dsn"));
    EXPECT_EQ(log->loggedMessages().at(log->loggedMessages().size() - 2),
              "The error-reporting DSN does not parse; reports stay on this machine");
}

TEST_F(ErrorReportingTest, ACrashIsRecordedByTheHandlerAndReportedAtTheNextStart) {
    const auto record = dir / "crash-report";
    EXPECT_EXIT(
        {
            ASSERT_TRUE(installCrashHandler(record, "tavrin.tavrin.app@0.0.9+3"));
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    ASSERT_TRUE(std::filesystem::exists(record));

    testing::LoopbackServer server;
    {
        ErrorReportingClient client(configuration());
        client.start(options(dsnFor(server)));
        ASSERT_TRUE(client.flush(5s));
    }
    EXPECT_FALSE(std::filesystem::exists(record)) << "reported once";
    const auto sent = events(server);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["level"], "fatal");
    EXPECT_EQ(sent[0]["message"]["formatted"], "Tavrin crashed: SIGSEGV");
    EXPECT_EQ(sent[0]["release"], "tavrin.tavrin.app@0.0.9+3") << "the release that crashed";

    // An abort is recorded the same way; a record that makes no sense is dropped quietly.
    EXPECT_EXIT(
        {
            installCrashHandler(record, "r");
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const auto aborted = takeCrashRecord(record);
    ASSERT_TRUE(aborted);
    EXPECT_EQ(signalName(aborted->signal), "SIGABRT");
    EXPECT_GT(aborted->time, 1700000000);
    std::ofstream(record) << "garbage\n";
    EXPECT_FALSE(takeCrashRecord(record));
    EXPECT_FALSE(std::filesystem::exists(record));
}

// Calls itself until the thread's stack runs out.
[[gnu::noinline]] int overflow(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth >= 0)
        return overflow(depth + 1) + frame[0];
    return frame[0];
}

class OverflowingTransport final : public AnalyticsTransport {
public:
    int post(const std::string&, const std::string&) override { return overflow(0); }
};

// A stack overflow on any thread the program starts is recorded, as on the main thread.
TEST(CrashHandlerTest, AStackOverflowOnAnyThreadLeavesARecord) {
    const struct {
        const char* thread;
        void (*overflowOn)();
    } threads[] = {{"the main thread", [] { overflow(0); }},
                   {"a thread of its own", [] { startThread([] { overflow(0); }).join(); }},
                   {"a worker of the thread pool",
                    [] {
                        ThreadPool pool(2);
                        pool.execute([] { overflow(0); });
                        pool.waitUntilIdle();
                    }},
                   {"the analytics client's thread", [] {
                        testing::TempDir storage;
                        testing::FixedClock clock;
                        AnalyticsClient::Configuration config;
                        config.storage = storage.path();
                        AnalyticsClient client(config, std::make_unique<OverflowingTransport>(), clock);
                        client.setConsent(AnalyticsClient::Consent::given);
                        client.track("Toggle Floating Mode", nlohmann::json::object());
                        client.flush(std::chrono::seconds(60));
                    }}};
    testing::TempDir dir;
    const auto record = dir / "crash-report";
    for (const auto& [thread, overflowOn] : threads) {
        SCOPED_TRACE(thread);
        EXPECT_EXIT(
            {
                installCrashHandler(record, "r");
                overflowOn();
            },
            ::testing::KilledBySignal(SIGSEGV), "");
        const auto crash = takeCrashRecord(record);
        EXPECT_EQ(crash ? signalName(crash->signal) : "no record", "SIGSEGV");
    }
}

} // namespace
} // namespace tavrin
