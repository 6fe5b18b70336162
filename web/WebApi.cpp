#include "WebApi.h"

#include "network/TcpListener.h"
#include "routing/Labels.h"
#include "schedule/CivilTime.h"
#include "text/Words.h"
#include "videohub/VideohubProtocol.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <random>

using nlohmann::json;

namespace {

const char* RoleName(WebRole role) {
    switch (role) {
        case WebRole::Admin:
            return "admin";
        case WebRole::Operator:
            return "operator";
        case WebRole::None:
            break;
    }
    return nullptr;
}

json SalvosArray(const std::vector<Salvo>& salvos) {
    json array = json::array();
    for (const Salvo& salvo : salvos) {
        json routes = json::array();
        for (const MatrixCommand& route : salvo.routes)
            routes.push_back(json::array({route.input, route.output}));
        array.push_back({{"name", salvo.name}, {"routes", std::move(routes)}});
    }
    return array;
}

// Each entry in the words schedule.ini writes it with, and how it runs.
json ScheduleObject(const ScheduleView& schedule) {
    json entries = json::array();
    for (const ScheduleEntryView& shown : schedule.entries) {
        const ScheduleEntry& entry = shown.entry;
        entries.push_back({{"name", entry.name},
                           {"days", WeekdaysText(entry.days)},
                           {"time", TimeOfDayText(entry.second)},
                           {"action", ActionText(entry.action)},
                           {"catchUp", entry.catchUpMinutes},
                           {"comment", entry.comment},
                           {"paused", entry.paused},
                           {"next", shown.next},
                           {"last", shown.last},
                           {"lastOutcome", RunOutcomeWord(shown.lastOutcome)}});
    }
    return {
        {"editable", schedule.editable}, {"revision", schedule.revision}, {"entries", std::move(entries)}};
}

json StateObject(const WebState& state, const std::string& viewerIp, WebRole role, bool signIn) {
    const MatrixState& m = state.matrix;
    json outputs = json::array();
    for (int k = 0; k < kMatrixChannels; ++k) {
        const std::string& holder = m.locks[k];
        outputs.push_back({{"output", k + 1},
                           {"input", m.outputs[k] == 0 ? json(nullptr) : json(m.outputs[k])},
                           {"name", m.labels.outputs[k]},
                           {"lock", holder.empty()       ? "none"
                                    : holder == viewerIp ? "own"
                                                         : "other"},
                           {"holder", holder}});
    }
    json inputs = json::array();
    for (int k = 0; k < kMatrixChannels; ++k)
        inputs.push_back({{"input", k + 1}, {"name", m.labels.inputs[k]}});
    const char* roleName = RoleName(role);
    // Names and log lines come from files and clients: a byte that is no
    // UTF-8 shows as U+FFFD rather than failing the whole answer.
    return {{"line", {{"port", m.line.port}, {"open", m.line.open}, {"reason", m.line.reason}}},
            {"outputs", std::move(outputs)},
            {"inputs", std::move(inputs)},
            {"scenes", m.scenes},
            {"salvos", SalvosArray(m.schedule.salvos)},
            {"schedule", ScheduleObject(m.schedule)},
            {"deviceName", m.deviceName.empty() ? std::string(kVideohubDefaultName) : m.deviceName},
            {"language", m.language == 0 ? "zh" : "en"},
            {"role", roleName ? json(roleName) : json(nullptr)},
            {"signIn", signIn},
            {"log", state.log}};
}

std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A channel or scene number from 1 to `max`; nullopt for anything else.
std::optional<int> Number(const json& value, int max) {
    if (!value.is_number_integer()) return std::nullopt;
    const auto n = value.get<int64_t>();
    if (n < 1 || n > max) return std::nullopt;
    return static_cast<int>(n);
}

// An integer that is out of range, not a wrong kind of value: 13, not 10.
bool IsInteger(const json& value) {
    return value.is_number_integer();
}

using Parsed = std::variant<WebChange, WebError>;

Parsed ParseRoute(const json& body) {
    if (!body.contains("input") || !body.contains("output")) return WebErrors::BadRequest();
    const json& in = body["input"];
    const json& out = body["output"];
    if (!IsInteger(in) || !(IsInteger(out) || out == "all")) return WebErrors::BadRequest();
    const auto input = Number(in, kMatrixChannels);
    if (!input) return WebErrors::OutOfRange();
    WebChange change;
    if (out == "all") {
        change.commands.push_back(MatrixCommand::RouteToAll(*input));
        return change;
    }
    const auto output = Number(out, kMatrixChannels);
    if (!output) return WebErrors::OutOfRange();
    change.commands.push_back(MatrixCommand::Route(*input, *output));
    return change;
}

Parsed ParseSalvo(const json& body) {
    // {"name": "Morning"}: one of schedule.ini's, looked up by the core.
    if (body.contains("name")) {
        if (body.contains("routes") || !body["name"].is_string()) return WebErrors::BadRequest();
        const std::string name = body["name"].get<std::string>();
        if (!IsScheduleName(name)) return WebErrors::BadRequest();
        WebChange change;
        change.kind = WebChange::Kind::Salvo;
        change.salvo = name;
        return change;
    }
    if (!body.contains("routes") || !body["routes"].is_array()) return WebErrors::BadRequest();
    const json& routes = body["routes"];
    if (routes.empty() || routes.size() > static_cast<size_t>(kMatrixChannels))
        return WebErrors::BadRequest();
    WebChange change;
    for (const json& pair : routes) {
        if (!pair.is_array() || pair.size() != 2 || !IsInteger(pair[0]) || !IsInteger(pair[1]))
            return WebErrors::BadRequest();
        const auto input = Number(pair[0], kMatrixChannels);
        const auto output = Number(pair[1], kMatrixChannels);
        if (!input || !output) return WebErrors::OutOfRange();
        change.commands.push_back(MatrixCommand::Route(*input, *output));
    }
    return change;
}

Parsed ParseScene(const json& body, bool save) {
    if (!body.contains("scene") || !IsInteger(body["scene"])) return WebErrors::BadRequest();
    const auto scene = Number(body["scene"], kMatrixScenes);
    if (!scene) return WebErrors::OutOfRange();
    WebChange change;
    change.commands.push_back(save ? MatrixCommand::Save(*scene) : MatrixCommand::Recall(*scene));
    change.save = save;
    return change;
}

// {"3": "Camera 3", …}: 0-based channels and names; a name as labels.ini
// takes it ("" removes one).
std::optional<WebError> ParseNames(const json& names, std::vector<std::pair<int, std::string>>& into) {
    if (!names.is_object() || names.size() > static_cast<size_t>(kMatrixChannels))
        return WebErrors::BadRequest();
    for (const auto& [key, value] : names.items()) {
        if (!value.is_string()) return WebErrors::BadRequest();
        const auto channel = DecimalNumber(key, kMatrixChannels, 2);
        if (!channel) return WebErrors::BadRequest();
        if (*channel < 1) return WebErrors::OutOfRange();
        const std::string name = value.get<std::string>();
        if (CheckLabel(name) != LabelProblem::None) return WebErrors::BadRequest();
        into.emplace_back(static_cast<int>(*channel) - 1, name);
    }
    return std::nullopt;
}

Parsed ParseNamesBody(const json& body) {
    WebChange change;
    change.kind = WebChange::Kind::Names;
    for (const auto& [key, value] : body.items()) {
        if (key != "inputs" && key != "outputs") return WebErrors::BadRequest();
        if (auto error = ParseNames(value, key == "inputs" ? change.inputNames : change.outputNames))
            return *error;
    }
    if (change.inputNames.empty() && change.outputNames.empty()) return WebErrors::BadRequest();
    return change;
}

// One entry of PUT /api/v1/schedule as the texts schedule.ini would hold;
// whether each text keeps the rules is the core's to say. The state's
// "next", "last" and "lastOutcome" are passed over, so that an entry read
// from it can be sent back as it is.
std::optional<ScheduleEntryText> EntryTextOf(const json& value) {
    if (!value.is_object()) return std::nullopt;
    ScheduleEntryText text;
    static const std::pair<const char*, std::string ScheduleEntryText::*> kTexts[] = {
        {"name", &ScheduleEntryText::name},
        {"days", &ScheduleEntryText::days},
        {"time", &ScheduleEntryText::time},
        {"action", &ScheduleEntryText::action},
        {"comment", &ScheduleEntryText::comment}};
    int required = 0;
    for (const auto& [key, field] : value.items()) {
        const auto named = std::find_if(std::begin(kTexts), std::end(kTexts),
                                        [&key = key](const auto& k) { return key == k.first; });
        if (named != std::end(kTexts)) {
            if (!field.is_string()) return std::nullopt;
            text.*(named->second) = field.get<std::string>();
            if (key != "comment") ++required;
        } else if (key == "catchUp") {
            // A negative number or one beyond 2^63 reads as negative here.
            if (!field.is_number_integer() || field.get<int64_t>() < 0 ||
                field.get<int64_t>() > kCatchUpLimitMinutes)
                return std::nullopt;
            text.catchUp = std::to_string(field.get<int64_t>());
        } else if (key == "paused") {
            if (!field.is_boolean()) return std::nullopt;
            text.paused = field.get<bool>() ? "yes" : "no";
        } else if (key != "next" && key != "last" && key != "lastOutcome") {
            return std::nullopt;
        }
    }
    if (required != 4) return std::nullopt;
    return text;
}

Parsed ParseSchedule(const json& body) {
    // The revision edited is optional: a script that leaves it out takes the
    // risk of undoing another editor's change.
    const bool revision = body.contains("revision");
    if (body.size() != (revision ? 2u : 1u) || !body.contains("entries") || !body["entries"].is_array() ||
        (revision && !body["revision"].is_string()))
        return WebErrors::BadRequest();
    WebChange change;
    change.kind = WebChange::Kind::Schedule;
    if (revision) change.revision = body["revision"].get<std::string>();
    for (const json& value : body["entries"]) {
        std::optional<ScheduleEntryText> text = EntryTextOf(value);
        if (!text) return WebErrors::BadRequest();
        change.entries.push_back(std::move(*text));
    }
    return change;
}

Parsed ParseLock(const json& body) {
    if (!body.contains("output") || !IsInteger(body["output"]) || !body.contains("lock") ||
        !body["lock"].is_boolean())
        return WebErrors::BadRequest();
    if (body.contains("force") && !body["force"].is_boolean()) return WebErrors::BadRequest();
    const auto output = Number(body["output"], kMatrixChannels);
    if (!output) return WebErrors::OutOfRange();
    const bool lock = body["lock"].get<bool>();
    const bool force = body.value("force", false);
    if (lock && force) return WebErrors::BadRequest();
    WebChange change;
    change.kind = WebChange::Kind::Lock;
    change.output = *output - 1;
    change.lock = lock ? 'O' : force ? 'F' : 'U';
    return change;
}

}  // namespace

std::string StateJson(const WebState& state, const std::string& viewerIp, WebRole role, bool signIn) {
    return Dump(StateObject(state, viewerIp, role, signIn));
}

std::string StateMessage(const WebState& state, const std::string& viewerIp, WebRole role, bool signIn) {
    return Dump({{"type", "state"}, {"state", StateObject(state, viewerIp, role, signIn)}});
}

std::string LogMessage(const std::vector<std::string>& lines) {
    return Dump({{"type", "log"}, {"lines", lines}});
}

std::string ScheduleJson(const ScheduleView& schedule) {
    return Dump(ScheduleObject(schedule));
}

namespace WebErrors {
WebError BadRequest() {
    return {400, 10, "bad request"};
}
WebError OutOfRange() {
    return {400, 13, "out of range"};
}
WebError UnknownSalvo() {
    return {404, 15, "unknown salvo"};
}
WebError NotConnected() {
    return {503, 20, "not connected"};
}
WebError NotSent() {
    return {504, 21, "not sent"};
}
WebError Busy() {
    return {503, 22, "busy"};
}
WebError Locked() {
    return {409, 23, "output locked"};
}
WebError SignInNeeded() {
    return {401, 40, "sign-in needed"};
}
WebError NotAllowed() {
    return {403, 41, "not allowed"};
}
WebError WrongPassword() {
    return {401, 42, "wrong password"};
}
WebError TooManySignIns() {
    return {429, 43, "too many sign-ins"};
}
WebError NotFound() {
    return {404, 44, "not found"};
}
}  // namespace WebErrors

std::string ErrorJson(const WebError& error) {
    json body = {{"code", error.code}, {"text", error.text}};
    for (const auto& [key, value] : error.fields) body[key] = value;
    return Dump({{"error", std::move(body)}});
}

std::optional<WebError> OutcomeError(CommandOutcome outcome) {
    switch (outcome) {
        case CommandOutcome::Sent:
            return std::nullopt;
        case CommandOutcome::NotConnected:
            return WebErrors::NotConnected();
        case CommandOutcome::NotSent:
            return WebErrors::NotSent();
        case CommandOutcome::Locked:
            return WebErrors::Locked();
    }
    return WebErrors::NotSent();
}

std::optional<WebError> ScheduleChangeError(const ScheduleChange& change) {
    switch (change.result) {
        case ScheduleChange::Result::Done:
            return std::nullopt;
        case ScheduleChange::Result::Refused:
            return WebError{400,
                            50,
                            "schedule entry refused",
                            {{"entry", change.issue.name},
                             {"problem", ScheduleProblemWord(change.issue.problem)},
                             {"detail", change.issue.detail}}};
        case ScheduleChange::Result::Unwritable:
            return WebError{500, 51, "schedule not written"};
        case ScheduleChange::Result::FileChanged:
            return WebError{409, 52, "schedule file changed, read it again"};
        case ScheduleChange::Result::LeftOut:
            return WebError{409, 53, "schedule file has parts left out, mend it first"};
    }
    return WebError{500, 51, "schedule not written"};
}

const char* ScheduleProblemWord(ScheduleProblem problem) {
    switch (problem) {
        case ScheduleProblem::None:
            return "none";
        case ScheduleProblem::BadName:
            return "bad-name";
        case ScheduleProblem::SameName:
            return "same-name";
        case ScheduleProblem::TooMany:
            return "too-many";
        case ScheduleProblem::UnknownKey:
            return "unknown-key";
        case ScheduleProblem::UnknownDay:
            return "unknown-day";
        case ScheduleProblem::BadTime:
            return "bad-time";
        case ScheduleProblem::UnknownAction:
            return "unknown-action";
        case ScheduleProblem::UnknownSalvo:
            return "unknown-salvo";
        case ScheduleProblem::BadCatchUp:
            return "bad-catch-up";
        case ScheduleProblem::BadPaused:
            return "bad-paused";
        case ScheduleProblem::BadComment:
            return "bad-comment";
        case ScheduleProblem::BadRoutes:
            return "bad-routes";
        case ScheduleProblem::OutsideSection:
            return "outside-section";
        case ScheduleProblem::FileTooLarge:
            return "file-too-large";
    }
    return "none";
}

bool IsChangePath(const std::string& method, const std::string& path) {
    if (method == "PUT") return path == "/api/v1/names" || path == "/api/v1/schedule";
    return method == "POST" &&
           (path == "/api/v1/route" || path == "/api/v1/salvo" || path == "/api/v1/recall" ||
            path == "/api/v1/save" || path == "/api/v1/lock" || path == "/api/v1/schedule/reload");
}

size_t BodyLimit(const std::string& method, const std::string& path, size_t body, size_t scheduleBody) {
    return method == "PUT" && path == "/api/v1/schedule" ? scheduleBody : body;
}

std::variant<WebChange, WebError> ParseChange(const std::string& path, const std::string& body) {
    const json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return WebErrors::BadRequest();
    if (path == "/api/v1/route") return ParseRoute(parsed);
    if (path == "/api/v1/salvo") return ParseSalvo(parsed);
    if (path == "/api/v1/recall") return ParseScene(parsed, false);
    if (path == "/api/v1/save") return ParseScene(parsed, true);
    if (path == "/api/v1/names") return ParseNamesBody(parsed);
    if (path == "/api/v1/lock") return ParseLock(parsed);
    if (path == "/api/v1/schedule") return ParseSchedule(parsed);
    if (path == "/api/v1/schedule/reload") {
        WebChange change;
        change.kind = WebChange::Kind::ScheduleReload;
        return change;
    }
    return WebErrors::NotFound();
}

std::string TargetPath(const std::string& target) {
    const std::string path = target.substr(0, target.find_first_of("?#"));
    if (path.empty() || path[0] != '/') return {};
    return path;
}

bool HostAllowed(const std::string& host, const IpEndpoint& local, const std::vector<std::string>& hosts) {
    // The name and the port apart: "[::1]:8080", "wall.example:8080", "localhost".
    std::string name = host;
    std::string port;
    if (!name.empty() && name[0] == '[') {
        const size_t close = name.find(']');
        if (close == std::string::npos) return false;
        port = name.substr(close + 1);
        name = name.substr(1, close - 1);
        if (!port.empty() && port[0] != ':') return false;
    } else {
        const size_t colon = name.rfind(':');
        if (colon != std::string::npos) {
            port = name.substr(colon);
            name = name.substr(0, colon);
        }
    }
    if (port.empty()) {
        if (local.port != 80) return false;
    } else if (port != ":" + std::to_string(local.port)) {
        return false;
    }
    if (name.empty()) return false;
    if (SameWord(name, "localhost") || name == IpText(local.ip)) return true;
    for (const std::string& allowed : hosts) {
        if (SameWord(name, allowed)) return true;
    }
    return false;
}

bool OriginAllowed(const std::string& origin, const std::string& host) {
    return origin.empty() || SameWord(origin, "http://" + host);
}

std::string NewWebToken() {
    std::random_device random;
    std::string token;
    static const char kHex[] = "0123456789abcdef";
    for (int k = 0; k < 4; ++k) {
        const uint32_t word = random();
        for (int shift = 0; shift < 32; shift += 8) {
            const auto byte = static_cast<uint8_t>(word >> shift);
            token += kHex[byte >> 4];
            token += kHex[byte & 15];
        }
    }
    return token;
}

bool SameToken(const std::string& given, const std::string& token) {
    if (given.size() != token.size() || token.empty()) return false;
    unsigned difference = 0;
    for (size_t k = 0; k < token.size(); ++k)
        difference |= static_cast<unsigned char>(given[k]) ^ static_cast<unsigned char>(token[k]);
    return difference == 0;
}
