#pragma once

#include "protocol/MatrixCommand.h"
#include "text/Words.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The wall's timetable, schedule.ini in the gateway's configuration folder:
//
//   [Salvo Morning]
//   Routes=3>1 3>2 7>12
//
//   [Doors open]
//   Days=Mon-Fri
//   Time=08:00
//   Action=SALVO Morning
//   CatchUp=30
//   Comment=The morning layout before the doors open
//
// A salvo is a set of routes (input>output) sent together or not at all; an
// entry runs its action, in the control protocol's words (ROUTE 3 12,
// ROUTE 5 ALL, RECALL 3, SAVE 3, SALVO Morning), on the days given at a time
// of the local clock. Paused=yes keeps an entry without running it.

extern const char* const kScheduleFile;  // "schedule.ini"

constexpr size_t kScheduleFileLimit = 64 * 1024;
constexpr size_t kScheduleEntryLimit = 256;
constexpr size_t kSalvoLimit = 64;
constexpr size_t kScheduleNameLimit = 64;      // bytes of a name
constexpr size_t kScheduleCommentLimit = 200;  // bytes of a comment
constexpr int kCatchUpLimitMinutes = 7 * 24 * 60;

// The days of the week an entry runs on, Monday first.
using Weekdays = std::array<bool, 7>;
// "Mon-Fri", "Sat,Sun", "Mon,Wed-Fri", "Fri-Mon" (across the week's end),
// "daily"; day names of two or three letters or in full, any case. nullopt
// for anything else.
std::optional<Weekdays> ParseWeekdays(std::string_view text);
// The set in the shortest of those forms: "daily", "Mon-Fri", "Sat,Sun".
std::string WeekdaysText(const Weekdays& days);

// "08:00", "8:00" or "08:00:30": the second of the day; nullopt otherwise.
std::optional<int> ParseTimeOfDay(std::string_view text);

// A named set of routes, one each for some outputs.
struct Salvo {
    std::string name;
    std::vector<MatrixCommand> routes;

    bool operator==(const Salvo& other) const { return name == other.name && routes == other.routes; }
};
// "3>1 3>2 7>12" (blanks or commas between): the routes; nullopt when one
// is not input>output in 1–32, an output comes twice, or there is none.
std::optional<std::vector<MatrixCommand>> ParseRoutes(std::string_view text);
std::string RoutesText(const std::vector<MatrixCommand>& routes);

// What an entry does: a matrix command, or a salvo by its name.
struct ScheduleAction {
    enum class Kind { Command, Salvo };
    Kind kind = Kind::Command;
    MatrixCommand command;
    std::string salvo;

    bool operator==(const ScheduleAction& other) const {
        return kind == other.kind &&
               (kind == Kind::Salvo ? SameWord(salvo, other.salvo) : command == other.command);
    }
};
// "ROUTE 3 12", "ROUTE 5 ALL", "RECALL 3", "SAVE 3", "SALVO Morning" (words
// in any case): the action, whether or not such a salvo exists; nullopt
// otherwise.
std::optional<ScheduleAction> ParseScheduleAction(std::string_view text);
std::string ActionText(const ScheduleAction& action);

struct ScheduleEntry {
    std::string name;
    Weekdays days{};
    int second = 0;  // of the local day
    ScheduleAction action;
    int catchUpMinutes = 0;
    std::string comment;
    bool paused = false;

    bool operator==(const ScheduleEntry& other) const {
        return name == other.name && days == other.days && second == other.second && action == other.action &&
               catchUpMinutes == other.catchUpMinutes && comment == other.comment && paused == other.paused;
    }
};

// The salvo of `salvos` called `name`, in any case of its ASCII letters;
// nullptr when there is none.
const Salvo* FindSalvo(const std::vector<Salvo>& salvos, std::string_view name);

struct Schedule {
    std::vector<Salvo> salvos;
    std::vector<ScheduleEntry> entries;

    // The salvo or entry of that name, in any case of its ASCII letters;
    // nullptr when there is none.
    const Salvo* FindSalvo(std::string_view name) const;
    const ScheduleEntry* FindEntry(std::string_view name) const;
    bool operator==(const Schedule& other) const {
        return salvos == other.salvos && entries == other.entries;
    }
};

// Why an entry or a salvo is left out.
enum class ScheduleProblem {
    None,
    BadName,         // empty, too long, control characters, or one of = [ ] ; "
    SameName,        // an entry or salvo of the same name came before
    TooMany,         // beyond kScheduleEntryLimit entries or kSalvoLimit salvos
    UnknownKey,      // a key the section has none of (detail: the key)
    UnknownDay,      // Days= is missing or names no weekday set (detail: its text)
    BadTime,         // Time= is missing or no hh:mm[:ss] of the day
    UnknownAction,   // Action= is missing or not a command of the list
    UnknownSalvo,    // Action=SALVO names none of the file's salvos
    BadCatchUp,      // CatchUp= is no number of minutes up to a week
    BadPaused,       // Paused= is not yes or no
    BadComment,      // longer than 200 bytes, or control characters
    BadRoutes,       // a salvo's Routes= is missing or not input>output pairs
    OutsideSection,  // a line before the first section, or not KEY=VALUE
    FileTooLarge,    // the whole file, over 64 KiB
};

// A part of the file left out: the entry's or salvo's name, the line it
// starts on, why, and the text that is wrong.
struct ScheduleIssue {
    bool salvo = false;
    std::string name;
    int line = 0;
    ScheduleProblem problem = ScheduleProblem::None;
    std::string detail;
};

// An entry's settings as text, as the file or the web page gives them.
struct ScheduleEntryText {
    std::string name;
    std::string days;
    std::string time;
    std::string action;
    std::string catchUp;  // empty: 0
    std::string comment;
    std::string paused;  // empty: no
};
// The entry those texts make, its SALVO looked up in `salvos`; or the first
// problem (and in `detail` the text at fault).
ScheduleProblem ParseScheduleEntry(const ScheduleEntryText& text, const std::vector<Salvo>& salvos,
                                   ScheduleEntry& entry, std::string& detail);
// The texts the entry is written with.
ScheduleEntryText EntryText(const ScheduleEntry& entry);
// Whether `name` may name an entry or a salvo.
bool IsScheduleName(const std::string& name);

// What schedule.ini holds: every salvo and entry that keeps the rules, and
// an issue for each one left out. The file's lines end in LF or CRLF; ';'
// starts a comment line; names and keys in any case.
struct ScheduleRead {
    Schedule schedule;
    std::vector<ScheduleIssue> issues;
};
ScheduleRead ParseScheduleFile(const std::string& bytes);
// The file for `schedule`: its salvos, then its entries, CRLF line ends.
std::string FormatScheduleFile(const Schedule& schedule);
// A file's revision: 16 hex digits of a hash of its bytes, so that an editor
// who read one revision does not overwrite another's change.
std::string ScheduleRevision(const std::string& bytes);
