#pragma once

#include "Commands.h"
#include "Decoder.h"

#include <optional>
#include <string>

// The matrix's inputs and outputs: 1 to 32 each.
constexpr int kMatrixChannels = 32;
// The scenes a client may name: 1 to 9 (the window's list also has a tenth).
constexpr int kMatrixScenes = 9;
// The pause after a scene command's bytes, as after the window's scene
// buttons; none after a route.
constexpr int kScenePauseMs = 100;

// A command of the matrix whoever gives it (the window, a control client, a
// Videohub client): route an input to an output or to every output, recall
// or save a scene. Channels and scenes count from 1; 0 is what the window
// sends when nothing is selected.
struct MatrixCommand {
    enum class Kind { Route, RouteToAll, Recall, Save };
    Kind kind = Kind::Route;
    int input = 0;   // Route, RouteToAll
    int output = 0;  // Route
    int scene = 0;   // Recall, Save

    static MatrixCommand Route(int input, int output) { return {Kind::Route, input, output, 0}; }
    static MatrixCommand RouteToAll(int input) { return {Kind::RouteToAll, input, 0, 0}; }
    static MatrixCommand Recall(int scene) { return {Kind::Recall, 0, 0, scene}; }
    static MatrixCommand Save(int scene) { return {Kind::Save, 0, 0, scene}; }

    bool operator==(const MatrixCommand& other) const {
        return kind == other.kind && input == other.input && output == other.output && scene == other.scene;
    }
};

// The bytes the device gets for the command, as the window's buttons build
// them: "3V12.", "03TOALL", "CALL2", "SAVE2" (scene k is the scene list's
// entry k - 1).
Bytes CommandBytes(const MatrixCommand& command);
// The pause after its bytes, in milliseconds.
int PauseAfter(const MatrixCommand& command);
// The command in the control protocol's words: "ROUTE 3 12", "ROUTE 3 ALL",
// "RECALL 2", "SAVE 2".
std::string CommandText(const MatrixCommand& command);
// The routing or scene command that decoded bytes are; nullopt for any
// other (frames, unknown bytes).
std::optional<MatrixCommand> MatrixCommandOf(const DecodedCommand& decoded);
