#include "MatrixCommand.h"

Bytes CommandBytes(const MatrixCommand& c) {
    switch (c.kind) {
        case MatrixCommand::Kind::Route:
            return RouteCommand(c.input, c.output);
        case MatrixCommand::Kind::RouteToAll:
            return RouteToAllCommand(c.input);
        case MatrixCommand::Kind::Recall:
            return SceneRecallCommand(c.scene - 1);
        case MatrixCommand::Kind::Save:
            return SceneSaveCommand(c.scene - 1);
    }
    return {};
}

int PauseAfter(const MatrixCommand& c) {
    return c.kind == MatrixCommand::Kind::Recall || c.kind == MatrixCommand::Kind::Save ? kScenePauseMs : 0;
}

std::string CommandText(const MatrixCommand& c) {
    switch (c.kind) {
        case MatrixCommand::Kind::Route:
            return "ROUTE " + std::to_string(c.input) + " " + std::to_string(c.output);
        case MatrixCommand::Kind::RouteToAll:
            return "ROUTE " + std::to_string(c.input) + " ALL";
        case MatrixCommand::Kind::Recall:
            return "RECALL " + std::to_string(c.scene);
        case MatrixCommand::Kind::Save:
            return "SAVE " + std::to_string(c.scene);
    }
    return {};
}

std::optional<MatrixCommand> MatrixCommandOf(const DecodedCommand& d) {
    // The scene character '1' … ':' is scene 1 … 10, '0' none.
    const int scene = d.scene - '0';
    switch (d.kind) {
        case CommandKind::Route:
            return MatrixCommand::Route(d.input, d.output);
        case CommandKind::RouteToAll:
            return MatrixCommand::RouteToAll(d.input);
        case CommandKind::SceneRecall:
            return MatrixCommand::Recall(scene);
        case CommandKind::SceneSave:
            return MatrixCommand::Save(scene);
        default:
            return std::nullopt;
    }
}
