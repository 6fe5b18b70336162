// The web page's server on loopback with a core of the test's own: the
// API through the core's one path, the checks against other sites, the
// bounds, and the live connection.

#include "support/ControlClient.h"
#include "support/FakeListenerHost.h"
#include "support/WebClient.h"
#include "web/WebApi.h"
#include "web/WebAuth.h"
#include "web/WebServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <sstream>
#include <thread>
#include <tuple>

using nlohmann::json;

namespace {

class WebServerTest : public ::testing::Test {
protected:
    void start(WebLimits limits = WebLimits(), const std::string& operatorHash = {},
               const std::string& adminHash = {}) {
        host.run = [this](const std::string& client, const MatrixCommand& command) {
            clients.push_back(client);
            commands.push_back(command);
            if (outcome == CommandOutcome::Sent && command.kind == MatrixCommand::Kind::Route) {
                outputs[command.output - 1] = command.input;
                server->RoutingChanged(command, outputs);
            }
            return outcome;
        };
        server = std::make_unique<WebServer>(host, limits);
        MatrixState state;
        state.labels.outputs[11] = "大屏";
        state.labels.inputs[2] = "Camera 3";
        state.locks[4] = "10.0.0.7";
        state.scenes = {2, 10};
        state.line = {"COM1 = /dev/ttyUSB0", true, ""};
        state.log = {"2027-01-03 08:00:00 first"};
        state.schedule = schedule;
        const std::string where = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
        ListenSettings settings = ParseListenSettings(where, "", "");
        settings.operatorPassword = operatorHash;
        settings.adminPassword = adminHash;
        ASSERT_TRUE(server->Start(settings, state).ok());
        client = std::make_unique<WebClient>(server->Port(), [this] { host.posted.run(); });
    }
    void TearDown() override {
        if (server) server->Stop();
    }
    // A route from `other` that waits on the core, which does not run it
    // until the test pumps.
    std::future<WebReply> changeWaitingOnTheCore(WebClient& other) {
        if (client->token.empty()) client->request("GET", "/api/v1/state");
        other.token = client->token;
        auto waiting = std::async(std::launch::async, [&other] {
            return other.change("POST", "/api/v1/route", R"({"input":1,"output":1})");
        });
        while (host.posted.waiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return waiting;
    }

    FakeListenerHost host;
    ScheduleView schedule;  // the core's at the start
    CommandOutcome outcome = CommandOutcome::Sent;
    RoutingRecord::Routing outputs{};
    std::vector<std::string> clients;
    std::vector<MatrixCommand> commands;
    std::unique_ptr<WebServer> server;
    std::unique_ptr<WebClient> client;
};

json Body(const WebReply& reply) {
    return json::parse(reply.body, nullptr, false);
}

// An entry of the core's schedule as its clients see it.
ScheduleEntryView ShownEntry(const std::string& name, const std::string& days, const std::string& time,
                             const std::string& action, const std::string& next) {
    ScheduleEntryView shown;
    shown.entry.name = name;
    shown.entry.days = *ParseWeekdays(days);
    shown.entry.second = *ParseTimeOfDay(time);
    shown.entry.action = *ParseScheduleAction(action);
    shown.next = next;
    return shown;
}

// A morning salvo, an entry that takes it and one paused that never ran.
ScheduleView MorningSchedule() {
    ScheduleView view;
    view.editable = true;
    view.revision = "5c0ffee5c0ffee00";
    view.salvos = {
        {"Morning", {MatrixCommand::Route(3, 1), MatrixCommand::Route(3, 2), MatrixCommand::Route(7, 12)}}};
    ScheduleEntryView doors =
        ShownEntry("Doors open", "Mon-Fri", "08:00", "SALVO Morning", "2027-01-04 08:00:00");
    doors.entry.catchUpMinutes = 30;
    doors.entry.comment = "Vor dem Einlass 开门前";
    doors.lastOutcome = RunOutcome::Locked;
    doors.last = "2027-01-01 08:00:00";
    ScheduleEntryView night = ShownEntry("Night", "daily", "22:30:15", "RECALL 2", "");
    night.entry.paused = true;
    view.entries = {doors, night};
    return view;
}

TEST_F(WebServerTest, TheStateAndEveryChangeGoThroughTheCore) {
    start();
    const WebReply state = client->request("GET", "/api/v1/state");
    ASSERT_EQ(state.status, 200);
    EXPECT_EQ(state.headers.at("cache-control"), "no-store");
    const json s = Body(state);
    ASSERT_EQ(s["outputs"].size(), 32u);
    EXPECT_EQ(s["outputs"][11]["name"], "大屏");
    EXPECT_TRUE(s["outputs"][0]["input"].is_null());
    EXPECT_EQ(s["outputs"][4]["lock"], "other");
    EXPECT_EQ(s["outputs"][4]["holder"], "10.0.0.7");
    EXPECT_EQ(s["inputs"][2]["name"], "Camera 3");
    EXPECT_EQ(s["scenes"], json::array({2}));  // the tenth is the window's only
    EXPECT_EQ(s["line"]["open"], true);
    EXPECT_EQ(s["log"].back(), "2027-01-03 08:00:00 first");

    EXPECT_EQ(client->change("POST", "/api/v1/route", R"({"input":3,"output":12})").body, R"({"ok":true})");
    EXPECT_EQ(client->change("POST", "/api/v1/route", R"({"input":5,"output":"all"})").status, 200);
    EXPECT_EQ(client->change("POST", "/api/v1/salvo", R"({"routes":[[3,12],[4,13]]})").status, 200);
    EXPECT_EQ(client->change("POST", "/api/v1/recall", R"({"scene":2})").status, 200);
    EXPECT_EQ(client->change("POST", "/api/v1/save", R"({"scene":9})").status, 200);
    const std::vector<MatrixCommand> expected = {MatrixCommand::Route(3, 12), MatrixCommand::RouteToAll(5),
                                                 MatrixCommand::Route(3, 12), MatrixCommand::Route(4, 13),
                                                 MatrixCommand::Recall(2),    MatrixCommand::Save(9)};
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(clients[0].rfind("web 127.0.0.1:", 0), 0u) << clients[0];
    EXPECT_EQ(Body(client->request("GET", "/api/v1/state"))["outputs"][11]["input"], 3);

    std::vector<std::pair<int, std::string>> named;
    host.name = [&](const std::string&, bool inputs, const std::vector<std::pair<int, std::string>>& names) {
        for (const auto& [k, name] : names) named.emplace_back(inputs ? k : 100 + k, name);
        return true;
    };
    EXPECT_EQ(
        client->change("PUT", "/api/v1/names", R"({"inputs":{"3":"Cam 3"},"outputs":{"12":""}})").status,
        200);
    EXPECT_EQ(named, (std::vector<std::pair<int, std::string>>{{2, "Cam 3"}, {111, ""}}));
    std::vector<std::pair<int, char>> locked;
    host.lock = [&](const std::string&, const std::vector<std::pair<int, char>>& locks) {
        locked = locks;
        return locks[0].second != 'U';
    };
    EXPECT_EQ(client->change("POST", "/api/v1/lock", R"({"output":4,"lock":true})").status, 200);
    EXPECT_EQ(locked, (std::vector<std::pair<int, char>>{{3, 'O'}}));
    EXPECT_EQ(client->change("POST", "/api/v1/lock", R"({"output":4,"lock":false,"force":true})").status,
              200);
    EXPECT_EQ(locked[0].second, 'F');
    // Another's lock the core refuses: the router's error.
    const WebReply refused = client->change("POST", "/api/v1/lock", R"({"output":4,"lock":false})");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(Body(refused)["error"]["code"], 23);
}

TEST_F(WebServerTest, EachOutcomeOfTheLineIsItsError) {
    start();
    struct Case {
        CommandOutcome outcome;
        int status, code;
    };
    for (const Case& c : {Case{CommandOutcome::NotConnected, 503, 20}, Case{CommandOutcome::NotSent, 504, 21},
                          Case{CommandOutcome::Locked, 409, 23}}) {
        outcome = c.outcome;
        const WebReply reply = client->change("POST", "/api/v1/route", R"({"input":3,"output":12})");
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(Body(reply)["error"]["code"], c.code) << reply.body;
    }
}

// Whatever another site, a stale page or a hostile client sends, nothing
// reaches the core, and the answer says why.
TEST_F(WebServerTest, NothingFromAnotherSiteOrOutsideTheBoundsReachesTheCore) {
    WebLimits limits;
    limits.idle = std::chrono::milliseconds(500);
    start(limits);
    const std::string route = R"({"input":3,"output":12})";
    client->request("GET", "/api/v1/state");
    const std::string token = client->token;
    ASSERT_EQ(token.size(), 32u);
    const std::string self = "http://" + client->host();
    struct Case {
        const char* what;
        std::string method, target, body;
        std::vector<std::pair<std::string, std::string>> headers;
        int status;
    };
    std::vector<std::pair<std::string, std::string>> bigHead;
    for (int k = 0; k < 25; ++k)
        bigHead.emplace_back("X-Padding-" + std::to_string(k), std::string(4096, 'a'));
    const std::vector<Case> cases = {
        {"another site's name (DNS rebinding)",
         "POST",
         "/api/v1/route",
         route,
         {{"Host", "attacker.example:" + std::to_string(server->Port())}, {"X-LcdWall-Token", token}},
         421},
        {"another port in Host", "GET", "/api/v1/state", "", {{"Host", "127.0.0.1:1"}}, 421},
        {"no Host", "GET", "/api/v1/state", "", {{"Host", ""}}, 421},
        {"no token", "POST", "/api/v1/route", route, {{"Origin", self}}, 409},
        {"a stale token", "POST", "/api/v1/route", route, {{"X-LcdWall-Token", std::string(32, '0')}}, 409},
        {"a form of another site",
         "POST",
         "/api/v1/route",
         route,
         {{"Origin", "http://127.0.0.1:1"}, {"X-LcdWall-Token", token}},
         403},
        {"bad JSON", "POST", "/api/v1/route", "{\"input\":3,", {{"X-LcdWall-Token", token}}, 400},
        {"out of range",
         "POST",
         "/api/v1/route",
         R"({"input":33,"output":1})",
         {{"X-LcdWall-Token", token}},
         400},
        {"a salvo with one pair out of range",
         "POST",
         "/api/v1/salvo",
         R"({"routes":[[3,12],[0,4]]})",
         {{"X-LcdWall-Token", token}},
         400},
        {"a 1 MiB body",
         "POST",
         "/api/v1/route",
         std::string(1 << 20, ' '),
         {{"X-LcdWall-Token", token}},
         413},
        {"a 100 KiB head", "GET", "/api/v1/state", "", bigHead, 431},
        {"a path out of the page", "GET", "/../../etc/passwd", "", {}, 404},
        {"an encoded one", "GET", "/%2e%2e%2fetc%2fpasswd", "", {}, 404},
        {"an unknown API path", "GET", "/api/v1/nothing", "", {}, 404},
        {"a change by GET", "GET", "/api/v1/route?input=3&output=12", "", {}, 405},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebReply reply = client->request(c.method, c.target, c.body, c.headers);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        if (reply.status == 409) {
            EXPECT_EQ(reply.headers["x-lcdwall-token"], token);
        }
        EXPECT_EQ(reply.headers["x-content-type-options"], "nosniff");
        EXPECT_EQ(reply.headers["content-security-policy"], "default-src 'self'; frame-ancestors 'none'");
        EXPECT_EQ(reply.headers["referrer-policy"], "no-referrer");
        EXPECT_TRUE(Body(reply).contains("error")) << reply.body;
    }
    EXPECT_TRUE(commands.empty());

    // A client that sends its head slowly is closed at the idle time,
    // without an answer.
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(client->raw("GET /api/v1/state HTTP/1.1\r\nHost: ", std::chrono::milliseconds(3000)).status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(2500));

    // Live connections: only from the page's own origin.
    EXPECT_FALSE(WebEvents(server->Port(), "http://attacker.example").ok());
    EXPECT_FALSE(WebEvents(server->Port(), "").ok());
    EXPECT_TRUE(WebEvents(server->Port(), self).ok());
}

TEST_F(WebServerTest, ThePageAndItsTextsAreServedFromTheProgram) {
    start();
    WebReply page = client->request("GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.headers["content-type"], "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<html"), std::string::npos);
    EXPECT_EQ(client->request("GET", "/app.js").headers["content-type"], "text/javascript; charset=utf-8");
    const json texts = Body(client->request("GET", "/api/v1/texts"));
    ASSERT_TRUE(texts.contains("zh") && texts.contains("en"));
    EXPECT_EQ(texts["zh"].size(), texts["en"].size());
    EXPECT_FALSE(texts["zh"].empty());
}

TEST_F(WebServerTest, BeyondTheBoundsOfConnectionsAndWaitingChangesEachGetsItsAnswer) {
    WebLimits limits;
    limits.connections = 2;
    limits.waitingCommands = 1;
    start(limits);
    client->request("GET", "/api/v1/state");
    // Two live pages take both places: the third connection gets 503.
    WebEvents first(server->Port(), "http://" + client->host());
    WebEvents second(server->Port(), "http://" + client->host());
    ASSERT_TRUE(first.ok() && second.ok());
    const WebReply third = client->request("GET", "/api/v1/state");
    EXPECT_EQ(third.status, 503);
    EXPECT_EQ(Body(third)["error"]["code"], 30);
}

TEST_F(WebServerTest, AChangeBeyondTheWaitingBoundIsBusyAndNeverSent) {
    WebLimits limits;
    limits.waitingCommands = 1;
    start(limits);
    client->request("GET", "/api/v1/state");
    // The first change waits on a core that does not run yet.
    WebClient quiet(server->Port(), nullptr);
    auto waiting = changeWaitingOnTheCore(quiet);
    WebClient busy(server->Port(), nullptr);
    busy.token = client->token;
    const WebReply refused = busy.change("POST", "/api/v1/route", R"({"input":2,"output":2})");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(Body(refused)["error"]["code"], 22);
    host.posted.run();
    EXPECT_EQ(waiting.get().status, 200);
    EXPECT_EQ(commands, std::vector<MatrixCommand>{MatrixCommand::Route(1, 1)});
}

TEST_F(WebServerTest, ALivePageGetsTheStateThenEveryChangeAndOneThatDoesNotReadIsLetGo) {
    WebLimits limits;
    limits.unread = 64 * 1024;
    start(limits);
    WebClient page(server->Port(), nullptr);
    WebEvents events(server->Port(), "http://" + page.host());
    ASSERT_TRUE(events.ok());
    json first = json::parse(events.next(), nullptr, false);
    ASSERT_EQ(first["type"], "state");
    EXPECT_EQ(first["state"]["outputs"][11]["name"], "大屏");

    outputs[11] = 7;
    server->RoutingChanged(MatrixCommand::Route(7, 12), outputs);
    json routed = json::parse(events.next(), nullptr, false);
    EXPECT_EQ(routed["state"]["outputs"][11]["input"], 7);
    server->LineLogged("2027-01-03 08:00:01 CMD:37 56 31 32 2E");
    json logged = json::parse(events.next(), nullptr, false);
    EXPECT_EQ(logged, json({{"type", "log"}, {"lines", {"2027-01-03 08:00:01 CMD:37 56 31 32 2E"}}}));
    LockOwners locks;
    locks[11] = "127.0.0.1";
    server->LocksChanged(locks);
    EXPECT_EQ(json::parse(events.next(), nullptr, false)["state"]["outputs"][11]["lock"], "own");

    // 4 MiB of log lines to a page that stopped reading: it is closed, and
    // the server goes on serving.
    events.pauseReading();
    const std::string line(4096, 'x');
    for (int k = 0; k < 1024; ++k) server->LineLogged(line);
    EXPECT_TRUE(events.endsWithin(std::chrono::seconds(5)));
    EXPECT_EQ(page.request("GET", "/api/v1/state").status, 200);
}

TEST_F(WebServerTest, AStopWithAChangeWaitingOnTheCoreLeavesNothingBehind) {
    start();
    client->request("GET", "/api/v1/state");
    WebClient quiet(server->Port(), nullptr);
    auto waiting = changeWaitingOnTheCore(quiet);
    server->Stop();
    host.posted.run();  // the waiting change finds the server stopped
    EXPECT_EQ(waiting.get().status, 0);
    EXPECT_TRUE(commands.empty());
    server.reset();
}

TEST_F(WebServerTest, TheScheduleAndItsSalvosAreInTheStateAndALivePageGetsEachChangeOfThem) {
    schedule = MorningSchedule();
    start();
    const json s = Body(client->request("GET", "/api/v1/state"));
    EXPECT_EQ(s["salvos"], json::parse(R"([{"name":"Morning","routes":[[3,1],[3,2],[7,12]]}])"));
    EXPECT_EQ(s["schedule"], json::parse(R"({"editable": true, "revision": "5c0ffee5c0ffee00", "entries": [
        {"name": "Doors open", "days": "Mon-Fri", "time": "08:00", "action": "SALVO Morning", "catchUp": 30,
         "comment": "Vor dem Einlass 开门前", "paused": false, "next": "2027-01-04 08:00:00",
         "last": "2027-01-01 08:00:00", "lastOutcome": "locked"},
        {"name": "Night", "days": "daily", "time": "22:30:15", "action": "RECALL 2", "catchUp": 0,
         "comment": "", "paused": true, "next": "", "last": "", "lastOutcome": "none"}]})"));

    WebEvents events(server->Port(), "http://" + client->host());
    ASSERT_TRUE(events.ok());
    EXPECT_EQ(json::parse(events.next(), nullptr, false)["state"]["schedule"], s["schedule"]);
    // The entry ran; then schedule.ini was found with parts left out.
    ScheduleView next = MorningSchedule();
    next.entries[0].lastOutcome = RunOutcome::Sent;
    next.entries[0].last = "2027-01-04 08:00:02";
    next.entries[0].next = "2027-01-05 08:00:00";
    server->ScheduleChanged(next);
    const json ran = json::parse(events.next(), nullptr, false)["state"]["schedule"]["entries"][0];
    EXPECT_EQ(ran["lastOutcome"], "sent");
    EXPECT_EQ(ran["last"], "2027-01-04 08:00:02");
    EXPECT_EQ(ran["next"], "2027-01-05 08:00:00");
    next.editable = false;
    next.salvos.clear();
    server->ScheduleChanged(next);
    const json leftOut = json::parse(events.next(), nullptr, false)["state"];
    EXPECT_EQ(leftOut["schedule"]["editable"], false);
    EXPECT_EQ(leftOut["salvos"], json::array());
    EXPECT_EQ(Body(client->request("GET", "/api/v1/state"))["schedule"], leftOut["schedule"]);
}

TEST_F(WebServerTest, ASalvoIsTakenByItsNameThroughTheCore) {
    start();
    std::vector<std::string> asked;
    CommandOutcome salvoOutcome = CommandOutcome::Sent;
    host.salvo = [&](const std::string& who, const std::string& name) -> std::optional<CommandOutcome> {
        asked.push_back(who + " | " + name);
        if (name != "Morning") return std::nullopt;
        return salvoOutcome;
    };
    EXPECT_EQ(client->change("POST", "/api/v1/salvo", R"({"name":"Morning"})").body, R"({"ok":true})");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("web 127.0.0.1:", 0), 0u) << asked[0];
    EXPECT_EQ(asked[0].substr(asked[0].find(" | ")), " | Morning");
    const WebReply unknown = client->change("POST", "/api/v1/salvo", R"({"name":"Evening"})");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(Body(unknown)["error"], json::parse(R"({"code":15,"text":"unknown salvo"})"));
    salvoOutcome = CommandOutcome::Locked;
    const WebReply locked = client->change("POST", "/api/v1/salvo", R"({"name":"Morning"})");
    EXPECT_EQ(locked.status, 409);
    EXPECT_EQ(Body(locked)["error"]["code"], 23);
    EXPECT_TRUE(commands.empty());  // the core's salvo, not routes of the page's

    asked.clear();
    for (const char* body : {R"({"name":3})", R"({"name":""})", R"({"name":"Morning","routes":[[3,1]]})",
                             "{\"name\":\"Mor\\u0007ning\"}"}) {
        const WebReply refused = client->change("POST", "/api/v1/salvo", body);
        EXPECT_EQ(refused.status, 400) << body;
        EXPECT_EQ(Body(refused)["error"]["code"], 10) << body;
    }
    EXPECT_TRUE(asked.empty());
}

TEST_F(WebServerTest, TheSchedulePutAndReloadReachTheCoreWithTheEntriesAsTexts) {
    start();
    std::vector<std::string> who;
    std::vector<ScheduleEntryText> given;
    host.changeSchedule = [&](const std::string& client, const std::vector<ScheduleEntryText>& entries) {
        who.push_back(client);
        given = entries;
        host.schedule = MorningSchedule();
        return ScheduleChange();
    };
    // The second entry as the state has it, run times and all.
    const WebReply done =
        client->change("PUT", "/api/v1/schedule", R"({"revision": "00ff00ff00ff00ff", "entries": [
        {"name": "Doors open", "days": "Mon-Fri", "time": "08:00", "action": "SALVO Morning", "catchUp": 30,
         "comment": "开门前", "paused": false},
        {"name": "Night", "days": "daily", "time": "22:30", "action": "RECALL 2", "paused": true,
         "next": "", "last": "", "lastOutcome": "none"}]})");
    ASSERT_EQ(done.status, 200) << done.body;
    ASSERT_EQ(who.size(), 1u);
    EXPECT_EQ(who[0].rfind("web 127.0.0.1:", 0), 0u) << who[0];
    EXPECT_EQ(host.scheduleRevision, "00ff00ff00ff00ff");
    ASSERT_EQ(given.size(), 2u);
    const auto texts = [](const ScheduleEntryText& e) {
        return std::vector<std::string>{e.name, e.days, e.time, e.action, e.catchUp, e.comment, e.paused};
    };
    EXPECT_EQ(texts(given[0]), (std::vector<std::string>{"Doors open", "Mon-Fri", "08:00", "SALVO Morning",
                                                         "30", "开门前", "no"}));
    EXPECT_EQ(texts(given[1]),
              (std::vector<std::string>{"Night", "daily", "22:30", "RECALL 2", "", "", "yes"}));
    // Answered with the schedule the change left.
    EXPECT_EQ(Body(done)["ok"], true);
    EXPECT_EQ(Body(done)["schedule"], json::parse(ScheduleJson(MorningSchedule())));

    // An empty list takes every entry away.
    EXPECT_EQ(client->change("PUT", "/api/v1/schedule", R"({"entries":[]})").status, 200);
    EXPECT_TRUE(given.empty());

    const WebReply reloaded = client->change("POST", "/api/v1/schedule/reload", "{}");
    EXPECT_EQ(reloaded.status, 200);
    EXPECT_EQ(host.scheduleReloads, 1);
    EXPECT_EQ(Body(reloaded)["schedule"]["entries"].size(), 2u);
}

TEST_F(WebServerTest, EachResultOfAScheduleChangeIsItsAnswer) {
    start();
    ScheduleChange result;
    host.changeSchedule = [&](const std::string&, const std::vector<ScheduleEntryText>&) { return result; };
    struct Case {
        const char* what;
        ScheduleChange::Result result;
        int status, code;
    };
    for (const Case& c : {Case{"refused", ScheduleChange::Result::Refused, 400, 50},
                          Case{"not written", ScheduleChange::Result::Unwritable, 500, 51},
                          Case{"the file changed", ScheduleChange::Result::FileChanged, 409, 52},
                          Case{"parts left out", ScheduleChange::Result::LeftOut, 409, 53}}) {
        SCOPED_TRACE(c.what);
        result.result = c.result;
        result.issue = ScheduleIssue{false, "Late show", 0, ScheduleProblem::BadTime, "25:00"};
        const WebReply reply = client->change(
            "PUT", "/api/v1/schedule",
            R"({"entries":[{"name":"Late show","days":"Fri","time":"25:00","action":"RECALL 1"}]})");
        EXPECT_EQ(reply.status, c.status);
        const json error = Body(reply)["error"];
        EXPECT_EQ(error["code"], c.code) << reply.body;
        EXPECT_FALSE(error["text"].get<std::string>().empty());
        // Only a refusal says which entry, why and what of it.
        if (c.result == ScheduleChange::Result::Refused) {
            EXPECT_EQ(error, json::parse(R"({"code":50,"text":"schedule entry refused","entry":"Late show",
                                              "problem":"bad-time","detail":"25:00"})"));
        } else {
            EXPECT_FALSE(error.contains("entry"));
        }
    }
    // The page's word for each problem an entry can have.
    struct Word {
        ScheduleProblem problem;
        const char* word;
    };
    for (const Word& w :
         {Word{ScheduleProblem::BadName, "bad-name"}, Word{ScheduleProblem::SameName, "same-name"},
          Word{ScheduleProblem::TooMany, "too-many"}, Word{ScheduleProblem::UnknownDay, "unknown-day"},
          Word{ScheduleProblem::BadTime, "bad-time"}, Word{ScheduleProblem::UnknownAction, "unknown-action"},
          Word{ScheduleProblem::UnknownSalvo, "unknown-salvo"},
          Word{ScheduleProblem::BadCatchUp, "bad-catch-up"}, Word{ScheduleProblem::BadPaused, "bad-paused"},
          Word{ScheduleProblem::BadComment, "bad-comment"}})
        EXPECT_STREQ(ScheduleProblemWord(w.problem), w.word);
}

TEST_F(WebServerTest, AScheduleOfTheWrongShapeOrBeyondItsBoundNeverReachesTheCore) {
    start();
    int changes = 0;
    size_t entries = 0;
    host.changeSchedule = [&](const std::string&, const std::vector<ScheduleEntryText>& given) {
        ++changes;
        entries = given.size();
        return ScheduleChange();
    };
    const std::string entry = R"("name":"Doors","days":"Mon-Fri","time":"08:00","action":"RECALL 1")";
    struct Case {
        const char* what;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"catch-up as a text", "{\"entries\":[{" + entry + ",\"catchUp\":\"30\"}]}"},
        {"catch-up beyond a week", "{\"entries\":[{" + entry + ",\"catchUp\":10081}]}"},
        {"catch-up below 0", "{\"entries\":[{" + entry + ",\"catchUp\":-1}]}"},
        {"catch-up of a fraction", "{\"entries\":[{" + entry + ",\"catchUp\":1.5}]}"},
        {"paused as a text", "{\"entries\":[{" + entry + ",\"paused\":\"yes\"}]}"},
        {"a name that is a number",
         R"({"entries":[{"name":7,"days":"Mon","time":"08:00","action":"RECALL 1"}]})"},
        {"no time", R"({"entries":[{"name":"Doors","days":"Mon","action":"RECALL 1"}]})"},
        {"a key of no entry", "{\"entries\":[{" + entry + ",\"colour\":\"red\"}]}"},
        {"an entry that is a text", R"({"entries":["Doors"]})"},
        {"entries that are no list", R"({"entries":{"Doors":{}}})"},
        {"the salvos beside them", "{\"entries\":[],\"salvos\":[]}"},
        {"a revision that is a number", "{\"entries\":[],\"revision\":7}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WebReply reply = client->change("PUT", "/api/v1/schedule", c.body);
        EXPECT_EQ(reply.status, 400) << reply.body;
        EXPECT_EQ(Body(reply)["error"]["code"], 10) << reply.body;
    }
    EXPECT_EQ(changes, 0);

    // 256 entries at full length are more than another change's bound, not
    // more than the schedule's.
    json full = {{"entries", json::array()}};
    for (int k = 0; k < 256; ++k) {
        full["entries"].push_back({{"name", std::to_string(k) + std::string(60, 'n')},
                                   {"days", "Mon,Wed,Fri"},
                                   {"time", "08:00:30"},
                                   {"action", "SALVO " + std::string(64, 's')},
                                   {"catchUp", 10080},
                                   {"comment", std::string(200, 'c')},
                                   {"paused", true}});
    }
    const std::string big = full.dump(-1, ' ', true);
    ASSERT_GT(big.size(), WebLimits().body);
    EXPECT_EQ(client->change("PUT", "/api/v1/schedule", big).status, 200);
    EXPECT_EQ(entries, 256u);
    EXPECT_EQ(
        client->change("PUT", "/api/v1/schedule", std::string(WebLimits().scheduleBody + 1, ' ')).status,
        413);
    EXPECT_EQ(client->change("PUT", "/api/v1/names", big).status, 413);
    // A body in chunks is held to the path's bound as it comes.
    const std::string chunk(WebLimits().body + 1024, ' ');
    std::ostringstream chunked;
    chunked << "POST /api/v1/route HTTP/1.1\r\nHost: " << client->host()
            << "\r\nTransfer-Encoding: chunked\r\n\r\n"
            << std::hex << chunk.size() << "\r\n"
            << chunk << "\r\n0\r\n\r\n";
    EXPECT_EQ(client->raw(chunked.str()).status, 413);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(commands.empty());
}

TEST_F(WebServerTest, AnOperatorTakesSalvosButOnlyTheAdminEditsOrReloadsTheSchedule) {
    start(WebLimits(), HashPassword("op"), HashPassword("ad"));
    int salvos = 0;
    host.salvo = [&](const std::string& who, const std::string&) -> std::optional<CommandOutcome> {
        ++salvos;
        EXPECT_EQ(who.rfind("web operator 127.0.0.1:", 0), 0u) << who;
        return CommandOutcome::Sent;
    };
    int changes = 0;
    host.changeSchedule = [&](const std::string&, const std::vector<ScheduleEntryText>&) {
        ++changes;
        return ScheduleChange();
    };
    client->request("GET", "/api/v1/texts");
    auto signIn = [&](const std::string& password) {
        const WebReply reply = client->change("POST", "/api/v1/login", json{{"password", password}}.dump());
        const std::string cookie = reply.headers.at("set-cookie");
        return cookie.substr(0, cookie.find(';'));
    };
    auto as = [&](const std::string& cookie, const std::string& method, const std::string& target,
                  const std::string& body) {
        return client->request(
            method, target, body,
            {{"X-LcdWall-Token", client->token}, {"Origin", "http://" + client->host()}, {"Cookie", cookie}});
    };
    const std::string operatorCookie = signIn("op");
    const std::string put =
        R"({"entries":[{"name":"Doors","days":"Mon","time":"08:00","action":"RECALL 1"}]})";
    EXPECT_EQ(as(operatorCookie, "POST", "/api/v1/salvo", R"({"name":"Morning"})").status, 200);
    EXPECT_EQ(salvos, 1);
    const std::vector<std::tuple<std::string, std::string, std::string>> adminOnly = {
        {"PUT", "/api/v1/schedule", put}, {"POST", "/api/v1/schedule/reload", "{}"}};
    for (const auto& [method, target, body] : adminOnly) {
        const WebReply refused = as(operatorCookie, method, target, body);
        EXPECT_EQ(refused.status, 403) << target;
        EXPECT_EQ(Body(refused)["error"]["code"], 41) << target;
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(host.scheduleReloads, 0);
    const std::string adminCookie = signIn("ad");
    EXPECT_EQ(as(adminCookie, "PUT", "/api/v1/schedule", put).status, 200);
    EXPECT_EQ(as(adminCookie, "POST", "/api/v1/schedule/reload", "{}").status, 200);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(host.scheduleReloads, 1);

    // The operator's page is told its role, in the answer and after every
    // change: it offers no editing.
    const json state = Body(client->request("GET", "/api/v1/state", "", {{"Cookie", operatorCookie}}));
    EXPECT_EQ(state["role"], "operator");
    EXPECT_EQ(state["signIn"], true);
    WebEvents page(server->Port(), "http://" + client->host(), operatorCookie);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(json::parse(page.next(), nullptr, false)["state"]["role"], "operator");
    server->ScheduleChanged(MorningSchedule());
    EXPECT_EQ(json::parse(page.next(), nullptr, false)["state"]["role"], "operator");
}

TEST(WebAuth, RolesSessionsAndTheBoundOnSignInsHoldAsSaid) {
    const std::string hash = HashPassword("wall 密码");
    ASSERT_TRUE(IsPasswordHash(hash)) << hash;
    EXPECT_EQ(RoleOfPassword("wall 密码", hash, ""), WebRole::Operator);
    EXPECT_EQ(RoleOfPassword("wall 密码", "", hash), WebRole::Admin);
    EXPECT_EQ(RoleOfPassword("wall", hash, hash), WebRole::None);
    EXPECT_EQ(RoleOfPassword("", "", ""), WebRole::None);
    EXPECT_FALSE(IsPasswordHash("secret"));

    struct Case {
        const char* what;
        WebChange change;
        bool operatorMay;
    };
    WebChange route, save, names, lock, force;
    route.commands = {MatrixCommand::Route(3, 12)};
    save.commands = {MatrixCommand::Save(2)};
    save.save = true;
    names.kind = WebChange::Kind::Names;
    lock.kind = force.kind = WebChange::Kind::Lock;
    lock.lock = 'O';
    force.lock = 'F';
    for (const Case& c : {Case{"route", route, true}, Case{"save", save, false}, Case{"names", names, false},
                          Case{"lock", lock, true}, Case{"break a lock", force, false}}) {
        EXPECT_EQ(RoleMay(WebRole::Operator, c.change), c.operatorMay) << c.what;
        EXPECT_TRUE(RoleMay(WebRole::Admin, c.change)) << c.what;
        EXPECT_FALSE(RoleMay(WebRole::None, c.change)) << c.what;
    }

    const auto t0 = WebClock::now();
    WebSessions sessions(std::chrono::hours(12), 2);
    const std::string a = sessions.Begin(WebRole::Operator, t0);
    EXPECT_EQ(a.size(), 64u);
    EXPECT_EQ(sessions.Use(a, t0 + std::chrono::hours(11)), WebRole::Operator);
    // Idle time counts from the last use: 11 h after it, still there.
    EXPECT_EQ(sessions.Use(a, t0 + std::chrono::hours(22)), WebRole::Operator);
    EXPECT_EQ(sessions.Use(a, t0 + std::chrono::hours(35)), WebRole::None);
    const std::string b = sessions.Begin(WebRole::Admin, t0);
    const std::string c = sessions.Begin(WebRole::Admin, t0 + std::chrono::seconds(1));
    sessions.Begin(WebRole::Admin, t0 + std::chrono::seconds(2));  // beyond two: b, the longest unused, goes
    EXPECT_EQ(sessions.Use(b, t0 + std::chrono::seconds(3)), WebRole::None);
    EXPECT_EQ(sessions.Use(c, t0 + std::chrono::seconds(3)), WebRole::Admin);
    sessions.End(c);
    EXPECT_EQ(sessions.Use(c, t0 + std::chrono::seconds(3)), WebRole::None);

    SignInBound bound;
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(bound.Allowed("10.0.0.5", t0));
        bound.Failed("10.0.0.5", t0);
    }
    EXPECT_FALSE(bound.Allowed("10.0.0.5", t0 + std::chrono::seconds(59)));
    EXPECT_TRUE(bound.Allowed("10.0.0.6", t0));
    EXPECT_TRUE(bound.Allowed("10.0.0.5", t0 + std::chrono::seconds(60)));

    EXPECT_EQ(SessionCookie("a=1; lcdwall_session=abc; b=2"), "abc");
    EXPECT_EQ(SessionCookie("xlcdwall_session=abc"), "");
    EXPECT_NE(SessionSetCookie("abc").find("HttpOnly; SameSite=Strict"), std::string::npos);
}

TEST_F(WebServerTest, WithSignInEachRoleDoesWhatItMayAndTheServerRefusesTheRest) {
    start(WebLimits(), HashPassword("op"), HashPassword("ad"));
    // Without a session: the page and its texts, nothing else.
    EXPECT_EQ(client->request("GET", "/").status, 200);
    EXPECT_EQ(client->request("GET", "/api/v1/texts").status, 200);
    WebReply anonymous = client->request("GET", "/api/v1/state");
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(Body(anonymous)["error"]["code"], 40);
    EXPECT_FALSE(WebEvents(server->Port(), "http://" + client->host()).ok());

    auto signIn = [&](const std::string& password) {
        WebReply reply = client->change("POST", "/api/v1/login", json{{"password", password}}.dump());
        const std::string cookie = reply.headers["set-cookie"];
        return std::make_pair(reply, cookie.substr(0, cookie.find(';')));
    };
    auto as = [&](const std::string& cookie, const std::string& target, const std::string& body) {
        return client->request(
            "POST", target, body,
            {{"X-LcdWall-Token", client->token}, {"Origin", "http://" + client->host()}, {"Cookie", cookie}});
    };
    const auto [operatorReply, operatorCookie] = signIn("op");
    EXPECT_EQ(Body(operatorReply)["role"], "operator");
    EXPECT_NE(operatorReply.headers.at("set-cookie").find("HttpOnly"), std::string::npos);
    EXPECT_EQ(as(operatorCookie, "/api/v1/route", R"({"input":3,"output":12})").status, 200);
    // Sent straight to the server, not through a page that hides it.
    const WebReply save = as(operatorCookie, "/api/v1/save", R"({"scene":2})");
    EXPECT_EQ(save.status, 403);
    EXPECT_EQ(Body(save)["error"]["code"], 41);
    EXPECT_EQ(as(operatorCookie, "/api/v1/lock", R"({"output":4,"lock":false,"force":true})").status, 403);
    const auto [adminReply, adminCookie] = signIn("ad");
    EXPECT_EQ(Body(adminReply)["role"], "admin");
    EXPECT_EQ(as(adminCookie, "/api/v1/save", R"({"scene":2})").status, 200);
    EXPECT_EQ(commands, (std::vector<MatrixCommand>{MatrixCommand::Route(3, 12), MatrixCommand::Save(2)}));
    EXPECT_EQ(clients[0].rfind("web operator 127.0.0.1:", 0), 0u) << clients[0];
    EXPECT_EQ(clients[1].rfind("web admin 127.0.0.1:", 0), 0u) << clients[1];
    // Signed out: the cookie is worth nothing, and its live page is closed.
    WebEvents adminPage(server->Port(), "http://" + client->host(), adminCookie);
    ASSERT_TRUE(adminPage.ok());
    EXPECT_EQ(as(adminCookie, "/api/v1/logout", "{}").status, 200);
    EXPECT_TRUE(adminPage.endsWithin(std::chrono::seconds(3)));
    EXPECT_EQ(as(adminCookie, "/api/v1/save", R"({"scene":3})").status, 401);

    // Five wrong passwords a minute; the sixth is not looked at.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(signIn("wrong").first.status, 401);
    const WebReply sixth = signIn("ad").first;
    EXPECT_EQ(sixth.status, 429);
    EXPECT_EQ(Body(sixth)["error"]["code"], 43);
}

}  // namespace
