#include "Decoder.h"

#include "protocol/Commands.h"
#include "protocol/GeometryFrame.h"

namespace {

enum class Match { Complete, NeedMore, NoMatch };

constexpr uint8_t kFrameStart = 0xFF;
constexpr uint8_t kControlLength = 8;
constexpr uint8_t kGeometryLength = 11;
constexpr uint8_t kTextLength = 14;
constexpr uint8_t kTextOp = 0x2A;

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}
bool IsSceneCharacter(uint8_t c) {
    return c >= '0' && c <= ':';
}

// Reads a command's bytes in order; the first byte that does not fit, or
// the end of the bytes, settles the match and the rest of the steps do
// nothing.
class Cursor {
public:
    Cursor(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}

    Match state() const { return m_state; }
    size_t position() const { return m_i; }

    // One or two digits.
    void channel(int& value) {
        value = 0;
        int digits = 0;
        while (m_state == Match::Complete && digits < 2) {
            // One digit at the end of the bytes settles nothing, since a second may follow: "3V1"
            // can still become "3V12.".
            if (m_i == m_n) {
                m_state = Match::NeedMore;
            } else if (IsDigit(m_p[m_i])) {
                value = value * 10 + (m_p[m_i++] - '0');
                ++digits;
            } else {
                break;
            }
        }
        if (m_state == Match::Complete && digits == 0) m_state = Match::NoMatch;
    }
    // Exactly two digits.
    void twoDigits(int& value) {
        value = 0;
        for (int k = 0; k < 2; ++k) {
            const uint8_t c = next();
            if (m_state != Match::Complete) return;
            if (!IsDigit(c)) m_state = Match::NoMatch;
            value = value * 10 + (c - '0');
        }
    }
    void expect(uint8_t wanted) {
        const uint8_t c = next();
        if (m_state == Match::Complete && c != wanted) m_state = Match::NoMatch;
    }
    void literal(const char* text) {
        for (; *text && m_state == Match::Complete; ++text) expect(static_cast<uint8_t>(*text));
    }
    void sceneCharacter(uint8_t& scene) {
        scene = next();
        if (m_state == Match::Complete && !IsSceneCharacter(scene)) m_state = Match::NoMatch;
    }

private:
    // The 0 returned once the match is settled is only a filler; callers test m_state before they
    // judge the byte.
    uint8_t next() {
        if (m_state != Match::Complete) return 0;
        if (m_i == m_n) {
            m_state = Match::NeedMore;
            return 0;
        }
        return m_p[m_i++];
    }

    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
    Match m_state = Match::Complete;
};

// The last step of each ASCII reader. kind and length are set only on a full match, and length is
// then the number of bytes the command took.
Match Finish(const Cursor& cursor, CommandKind kind, DecodedCommand& c, size_t& length) {
    if (cursor.state() != Match::Complete) return cursor.state();
    c.kind = kind;
    length = cursor.position();
    return Match::Complete;
}

// The numbers are not checked for range here: "99V99." decodes as a Route, and
// RoutingRecord::Apply answers it with NoSuchChannel.
Match Route(const uint8_t* p, size_t n, DecodedCommand& c, size_t& length) {
    Cursor cursor(p, n);
    cursor.channel(c.input);
    cursor.expect('V');
    cursor.channel(c.output);
    cursor.expect('.');
    return Finish(cursor, CommandKind::Route, c, length);
}

Match RouteToAll(const uint8_t* p, size_t n, DecodedCommand& c, size_t& length) {
    Cursor cursor(p, n);
    cursor.twoDigits(c.input);
    cursor.literal("TOALL");
    return Finish(cursor, CommandKind::RouteToAll, c, length);
}

Match Scene(const uint8_t* p, size_t n, const char* word, CommandKind kind, DecodedCommand& c,
            size_t& length) {
    Cursor cursor(p, n);
    cursor.literal(word);
    cursor.sceneCharacter(c.scene);
    return Finish(cursor, kind, c, length);
}

bool OpFitsLength(uint8_t length, uint8_t op) {
    switch (length) {
        case kControlLength:
            return IsControlOp(op);
        case kGeometryLength:
            return op == kOpScaler || op == kOpCut;
        case kTextLength:
            return op == kTextOp;
        default:
            return false;
    }
}

Match Frame(const uint8_t* p, size_t n, DecodedCommand& c, size_t& length) {
    if (n < 2) return Match::NeedMore;
    const uint8_t frameLength = p[1];
    if (frameLength != kControlLength && frameLength != kGeometryLength && frameLength != kTextLength) {
        return Match::NoMatch;
    }
    if (n < 3) return Match::NeedMore;
    if (!OpFitsLength(frameLength, p[2])) return Match::NoMatch;
    if (n < frameLength) return Match::NeedMore;

    c.op = p[2];
    switch (frameLength) {
        case kControlLength:
            if (p[5] != 0x78 || p[6] != 0x79 || p[7] != kFrameStart) return Match::NoMatch;
            c.kind = CommandKind::Control;
            c.p1 = p[3];
            c.p2 = p[4];
            break;
        case kGeometryLength:
            c.kind = CommandKind::Geometry;
            for (int k = 0; k < 4; ++k)
                c.geometry[k] = static_cast<uint16_t>(p[3 + 2 * k] << 8 | p[4 + 2 * k]);
            break;
        default:
            c.kind = CommandKind::TextFrame;
            c.sequence = p[3];
            for (int k = 0; k < 10; ++k) c.payload[k] = p[4 + k];
            break;
    }
    length = frameLength;
    return Match::Complete;
}

// Joins two readings of the same bytes; one that may still succeed outweighs one that failed. For
// "05T", Route fails at the 'T' but RouteToAll wants more, so the bytes are held.
Match Combine(Match a, Match b) {
    if (a == Match::Complete || b == Match::Complete) return Match::Complete;
    if (a == Match::NeedMore || b == Match::NeedMore) return Match::NeedMore;
    return Match::NoMatch;
}

// The command at the start of p[0..n).
Match Parse(const uint8_t* p, size_t n, DecodedCommand& c, size_t& length) {
    switch (p[0]) {
        case kFrameStart:
            return Frame(p, n, c, length);
        case 'C':
            return Scene(p, n, "CALL", CommandKind::SceneRecall, c, length);
        case 'S':
            return Scene(p, n, "SAVE", CommandKind::SceneSave, c, length);
        default:
            break;
    }
    if (!IsDigit(p[0])) return Match::NoMatch;
    DecodedCommand route;
    size_t routeLength = 0;
    const Match r = Route(p, n, route, routeLength);
    if (r == Match::Complete) {
        c = route;
        length = routeLength;
        return r;
    }
    return Combine(r, RouteToAll(p, n, c, length));
}

DecodedCommand UnknownBytes(const uint8_t* begin, const uint8_t* end) {
    DecodedCommand c;
    c.kind = CommandKind::Unknown;
    c.bytes.assign(begin, end);
    return c;
}

}  // namespace

bool IsControlOp(uint8_t op) {
    switch (op) {
        case kOpTextOpen:
        case kOpTextClose:
        case kOpTextSize:
        case kOpTextSpeed:
        case kOpColourSetA:
        case kOpColourSetB:
        case kOpLedOn:
        case kOpLedOff:
            return true;
        default:
            return false;
    }
}

// For example, "x3V1" returns the unknown byte "x" and holds "3V1"; a following "2." then
// completes the route from input 3 to output 12.
std::vector<DecodedCommand> Decoder::Feed(const uint8_t* data, size_t size) {
    m_held.insert(m_held.end(), data, data + size);
    std::vector<DecodedCommand> commands;
    // p stays valid through the loop because m_held is not changed again before the erase at the
    // end.
    const uint8_t* p = m_held.data();
    const size_t n = m_held.size();
    size_t at = 0;
    size_t unknownFrom = 0;  // start of a run of unknown bytes, when unknownFrom < at
    while (at < n) {
        DecodedCommand c;
        size_t length = 0;
        const Match m = Parse(p + at, n - at, c, length);
        if (m == Match::NoMatch) {
            ++at;
            continue;
        }
        if (unknownFrom < at) commands.push_back(UnknownBytes(p + unknownFrom, p + at));
        if (m == Match::NeedMore) {
            // Moves the mark so that the erase below keeps everything from here on. The held rest
            // is at most 13 bytes, one less than the longest frame.
            unknownFrom = at;
            break;
        }
        c.bytes.assign(p + at, p + at + length);
        commands.push_back(std::move(c));
        at += length;
        unknownFrom = at;
    }
    // The bytes ran out while skipping: none of the trailing ones can begin a command, so they are
    // reported now and nothing is held.
    if (at == n && unknownFrom < at) {
        commands.push_back(UnknownBytes(p + unknownFrom, p + at));
        unknownFrom = at;
    }
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(unknownFrom));
    return commands;
}

std::vector<DecodedCommand> Decoder::Flush() {
    std::vector<DecodedCommand> commands;
    // The held bytes become one Unknown entry without being parsed again; with nothing held the
    // result is empty.
    if (!m_held.empty()) commands.push_back(UnknownBytes(m_held.data(), m_held.data() + m_held.size()));
    m_held.clear();
    return commands;
}
