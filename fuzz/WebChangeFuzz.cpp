// libFuzzer target for the web API's change requests: the first byte picks
// the path, the rest is the body a client sent.
//
//   - a body is read into a change or refused with one of the API's
//     errors (400, code 10 or 13), never anything else;
//   - a change names only inputs and outputs 1–32 and scenes 1–9 in its
//     commands, channels 0–31 and names that CheckLabel takes in its names,
//     an output 0–31 and O, U or F in its lock;
//   - the state and the error answers are JSON that parses again.

#include "FuzzCheck.h"
#include "routing/Labels.h"
#include "web/WebApi.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char* const kPaths[] = {"/api/v1/route", "/api/v1/salvo", "/api/v1/recall",
                              "/api/v1/save",  "/api/v1/names", "/api/v1/lock"};

bool InRange(int n, int max) {
    return n >= 1 && n <= max;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path = kPaths[data[0] % (sizeof kPaths / sizeof kPaths[0])];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto parsed = ParseChange(path, body);
    if (const auto* error = std::get_if<WebError>(&parsed)) {
        FUZZ_CHECK(error->status == 400 && (error->code == 10 || error->code == 13), "path", path, "body",
                   body);
        FUZZ_CHECK(!nlohmann::json::parse(ErrorJson(*error), nullptr, false).is_discarded(), "body", body);
        return 0;
    }
    const WebChange& change = std::get<WebChange>(parsed);
    for (const MatrixCommand& c : change.commands) {
        const bool ok = c.kind == MatrixCommand::Kind::Route ? InRange(c.input, 32) && InRange(c.output, 32)
                        : c.kind == MatrixCommand::Kind::RouteToAll ? InRange(c.input, 32)
                                                                    : InRange(c.scene, kMatrixScenes);
        FUZZ_CHECK(ok, "path", path, "body", body);
    }
    for (const auto* names : {&change.inputNames, &change.outputNames}) {
        for (const auto& [channel, name] : *names) {
            FUZZ_CHECK(channel >= 0 && channel < 32 && CheckLabel(name) == LabelProblem::None, "body", body,
                       "name", name);
        }
    }
    if (change.kind == WebChange::Kind::Lock) {
        FUZZ_CHECK(change.output >= 0 && change.output < 32 &&
                       (change.lock == 'O' || change.lock == 'U' || change.lock == 'F'),
                   "body", body);
    }
    // The state with the names a client may set is JSON that parses again.
    WebState state;
    for (const auto& [channel, name] : change.outputNames) state.matrix.labels.outputs[channel] = name;
    state.log.push_back(body);  // log lines may hold any bytes
    FUZZ_CHECK(!nlohmann::json::parse(StateJson(state, "127.0.0.1", WebRole::Admin, false), nullptr, false)
                    .is_discarded(),
               "body", body);
    return 0;
}
