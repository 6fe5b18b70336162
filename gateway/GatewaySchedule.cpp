// The gateway's schedule: schedule.ini read and taken, the clock looked at
// every second, what came due run through the one command path or given up,
// each with its log line; the runs file kept for the next start.

#include "Gateway.h"

#include "i18n/Texts.h"
#include "platform/Platform.h"

namespace {

Text ProblemText(ScheduleProblem problem) {
    switch (problem) {
        case ScheduleProblem::BadName:
            return Text::ScheduleBadName;
        case ScheduleProblem::SameName:
            return Text::ScheduleSameName;
        case ScheduleProblem::TooMany:
            return Text::ScheduleTooMany;
        case ScheduleProblem::UnknownKey:
            return Text::ScheduleUnknownKey;
        case ScheduleProblem::UnknownDay:
            return Text::ScheduleUnknownDay;
        case ScheduleProblem::BadTime:
            return Text::ScheduleBadTime;
        case ScheduleProblem::UnknownAction:
            return Text::ScheduleUnknownAction;
        case ScheduleProblem::UnknownSalvo:
            return Text::ScheduleUnknownSalvo;
        case ScheduleProblem::BadCatchUp:
            return Text::ScheduleBadCatchUp;
        case ScheduleProblem::BadPaused:
            return Text::ScheduleBadPaused;
        case ScheduleProblem::BadComment:
            return Text::ScheduleBadComment;
        case ScheduleProblem::BadRoutes:
            return Text::ScheduleBadRoutes;
        case ScheduleProblem::None:
        case ScheduleProblem::OutsideSection:
        case ScheduleProblem::FileTooLarge:
            break;
    }
    return Text::ScheduleTooLarge;
}

}  // namespace

std::string ScheduleIssueText(const ScheduleIssue& issue, uint8_t language, const std::string& path) {
    if (issue.problem == ScheduleProblem::FileTooLarge) return TextOf(Text::ScheduleTooLarge, language, path);
    if (issue.problem == ScheduleProblem::OutsideSection)
        return TextOf(Text::ScheduleLineLeftOut, language, std::to_string(issue.line), issue.detail);
    return TextOf(issue.salvo ? Text::ScheduleSalvoLeftOut : Text::ScheduleEntryLeftOut, language, issue.name,
                  TextOf(ProblemText(issue.problem), language, issue.detail));
}

int64_t Gateway::Now() const {
    return m_options.clock ? m_options.clock() : SystemNow();
}

const TimeZone& Gateway::Zone() const {
    return m_options.zone ? *m_options.zone : SystemTimeZone();
}

void Gateway::LoadSchedule(bool starting) {
    const std::string path = m_paths.config + "/" + kScheduleFile;
    bool exists = false;
    const std::optional<std::string> bytes = ReadSmallFile(path, kScheduleFileLimit, &exists);
    if (!bytes && exists) {
        // Nothing of what runs now is lost to a file that cannot be read.
        Warn(TextOf(Text::ScheduleUnreadable, m_language, NativePath(path)));
        if (starting) m_scheduleLeftOut = true;
        return;
    }
    const ScheduleRead read = bytes ? ParseScheduleFile(*bytes) : ScheduleRead();
    for (const ScheduleIssue& issue : read.issues)
        Warn(ScheduleIssueText(issue, m_language, NativePath(path)));
    if (bytes) {
        Log(TextOf(Text::ScheduleRead, m_language, std::to_string(read.schedule.entries.size()),
                   std::to_string(read.schedule.salvos.size())));
    }
    m_scheduleBytes = bytes.value_or("");
    m_scheduleLeftOut = !read.issues.empty();
    if (!starting) {
        TakeSchedule(read.schedule);
        return;
    }
    const int64_t now = Now();
    const std::optional<std::string> runs =
        ReadSmallFile(m_paths.state + "/" + kScheduleRunsFile, kScheduleFileLimit);
    if (runs) m_runs = ParseScheduleRuns(*runs);
    // The first look goes back to the last one before the stop: what came
    // due in between is run within its CatchUp or logged as missed. It is
    // posted, so that it comes after the face opened its port.
    m_scheduleStarted = now;
    m_runsNeedSeen = true;
    m_scheduleSeen = m_runs.seen && *m_runs.seen < now ? *m_runs.seen : now;
    TakeSchedule(read.schedule);
    if (!m_schedule.entries.empty()) Post([this] { LookAtSchedule(); });
}

void Gateway::TakeSchedule(const Schedule& schedule) {
    m_schedule = schedule;
    // An entry keeps its runs while its days and time stay; a new or
    // changed one starts from now: the days before its next run count as
    // done, so that a clock put back or a start later finds them so.
    ScheduleRuns runs;
    runs.seen = m_runs.seen;
    const int64_t now = Now();
    for (const ScheduleEntry& entry : m_schedule.entries) {
        const std::string key = EntryKey(entry.name);
        const auto before = m_runs.entries.find(key);
        if (before != m_runs.entries.end() && before->second.when == EntryWhen(entry)) {
            runs.entries[key] = before->second;
            continue;
        }
        EntryRun run;
        run.when = EntryWhen(entry);
        if (const std::optional<Occurrence> next = NextRun(entry, Zone(), now, kNoDay))
            run.doneDay = next->day - 1;
        runs.entries[key] = run;
    }
    const bool changed = !(runs == m_runs);
    m_runs = runs;
    if (changed) WriteRuns();
    if (m_schedule.entries.empty()) {
        m_scheduleTicker.reset();
    } else if (!m_scheduleTicker) {
        m_scheduleTicker = std::make_unique<Ticker>(m_options.scheduleLookMs,
                                                    [this] { Post([this] { LookAtSchedule(); }); });
    }
    TellSchedule();
}

void Gateway::LookAtSchedule() {
    const int64_t now = Now();
    const int64_t from = m_scheduleSeen;
    m_scheduleSeen = now;
    bool handled = false;
    // A clock put back brings nothing due: the days run stay run.
    if (now > from) {
        // A copy: a run may take long, and nothing may change the list
        // under it.
        const std::vector<ScheduleEntry> entries = m_schedule.entries;
        for (const ScheduleEntry& entry : entries) {
            EntryRun& run = m_runs.entries[EntryKey(entry.name)];
            const std::optional<Due> due = Look(entry, Zone(), from, now, run.doneDay);
            if (!due) continue;
            // A paused entry's days pass unrun, so that resuming it runs
            // none of them.
            if (!entry.paused) Handle(entry, *due, due->occurrence.instant <= m_scheduleStarted);
            handled = true;
        }
    }
    // The first look after the start keeps its instant too: the next start
    // looks back to it.
    if (!handled && !(m_runsNeedSeen && !m_schedule.entries.empty())) return;
    m_runsNeedSeen = false;
    m_runs.seen = now;
    WriteRuns();
    TellSchedule();
}

void Gateway::Handle(const ScheduleEntry& entry, const Due& due, bool stopped) {
    const std::string when = LocalTimeText(Zone().Local(due.occurrence.instant));
    if (due.missedBefore > 0)
        Warn(TextOf(Text::ScheduleMissedEarlier, m_language, entry.name, std::to_string(due.missedBefore)));
    RunOutcome outcome = RunOutcome::Missed;
    if (due.kind == Due::Kind::Missed) {
        Warn(TextOf(stopped ? Text::ScheduleMissedStopped : Text::ScheduleMissed, m_language, entry.name,
                    when));
    } else {
        if (stopped || due.lateSeconds > kOnTimeSeconds)
            Log(TextOf(Text::ScheduleLate, m_language, entry.name, when));
        outcome = RunEntry(entry);
    }
    EntryRun& run = m_runs.entries[EntryKey(entry.name)];
    run.when = EntryWhen(entry);
    run.doneDay = due.occurrence.day;
    run.outcome = outcome;
    run.at = Now();
}

RunOutcome Gateway::RunEntry(const ScheduleEntry& entry) {
    const Actor actor{entry.name, true};
    CommandOutcome outcome = CommandOutcome::Sent;
    if (entry.action.kind == ScheduleAction::Kind::Salvo) {
        Log(ActorLine(actor, ActionText(entry.action)));
        const Salvo* salvo = m_schedule.FindSalvo(entry.action.salvo);
        const std::vector<MatrixCommand> routes = salvo ? salvo->routes : std::vector<MatrixCommand>();
        outcome = RunEach(actor, routes);
    } else {
        outcome = RunOne(actor, entry.action.command);
    }
    switch (outcome) {
        case CommandOutcome::Sent:
            Log(TextOf(Text::ScheduleSent, m_language, entry.name));
            return RunOutcome::Sent;
        case CommandOutcome::NotConnected:
            Warn(TextOf(Text::ScheduleNotConnected, m_language, entry.name));
            return RunOutcome::NotConnected;
        case CommandOutcome::NotSent:
            Warn(TextOf(Text::ScheduleNotSent, m_language, entry.name));
            return RunOutcome::NotSent;
        case CommandOutcome::Locked:
            Warn(TextOf(Text::ScheduleLocked, m_language, entry.name));
            return RunOutcome::Locked;
    }
    return RunOutcome::None;
}

void Gateway::WriteRuns() {
    const std::string path = m_paths.state + "/" + kScheduleRunsFile;
    const bool written = ReplaceFileContents(path, FormatScheduleRuns(m_runs, m_schedule.entries));
    if (!written && !m_runsWriteFailed)
        Warn(TextOf(Text::ScheduleRunsUnwritable, m_language, NativePath(path)));
    m_runsWriteFailed = !written;
}

ScheduleView Gateway::CurrentSchedule() {
    ScheduleView view;
    view.salvos = m_schedule.salvos;
    view.editable = !m_scheduleLeftOut;
    view.revision = ScheduleRevision(m_scheduleBytes);
    for (const ScheduleEntry& entry : m_schedule.entries) {
        ScheduleEntryView shown;
        shown.entry = entry;
        const auto run = m_runs.entries.find(EntryKey(entry.name));
        const int64_t doneDay = run == m_runs.entries.end() ? kNoDay : run->second.doneDay;
        if (!entry.paused) {
            if (const std::optional<Occurrence> next = NextRun(entry, Zone(), m_scheduleSeen, doneDay))
                shown.next = LocalTimeText(Zone().Local(next->instant));
        }
        if (run != m_runs.entries.end() && run->second.outcome != RunOutcome::None) {
            shown.lastOutcome = run->second.outcome;
            shown.last = LocalTimeText(Zone().Local(run->second.at));
        }
        view.entries.push_back(shown);
    }
    return view;
}

ScheduleChange Gateway::ChangeSchedule(const std::string& client,
                                       const std::vector<ScheduleEntryText>& entries,
                                       const std::string& revision) {
    ScheduleChange change;
    const std::string path = m_paths.config + "/" + kScheduleFile;
    // Nothing of the file may be lost: not the parts left out, nor what
    // someone wrote into it since it was read.
    if (m_scheduleLeftOut) {
        change.result = ScheduleChange::Result::LeftOut;
        return change;
    }
    bool exists = false;
    const bool otherRevision = !revision.empty() && revision != ScheduleRevision(m_scheduleBytes);
    if (otherRevision || ReadSmallFile(path, kScheduleFileLimit, &exists).value_or("") != m_scheduleBytes) {
        change.result = ScheduleChange::Result::FileChanged;
        return change;
    }
    Schedule next;
    next.salvos = m_schedule.salvos;
    for (const ScheduleEntryText& text : entries) {
        ScheduleEntry entry;
        std::string detail;
        ScheduleProblem problem = ParseScheduleEntry(text, next.salvos, entry, detail);
        if (problem == ScheduleProblem::None && next.FindEntry(entry.name)) {
            problem = ScheduleProblem::SameName;
            detail = entry.name;
        }
        if (problem == ScheduleProblem::None && next.entries.size() >= kScheduleEntryLimit) {
            problem = ScheduleProblem::TooMany;
            detail = std::to_string(kScheduleEntryLimit);
        }
        if (problem != ScheduleProblem::None) {
            change.result = ScheduleChange::Result::Refused;
            change.issue = ScheduleIssue{false, text.name, 0, problem, detail};
            Refused(client, "SCHEDULE", Refusal::Malformed);
            return change;
        }
        next.entries.push_back(entry);
    }
    const std::string bytes = FormatScheduleFile(next);
    if (!ReplaceFileContents(path, bytes)) {
        Warn(TextOf(Text::ScheduleUnwritable, m_language, NativePath(path)));
        change.result = ScheduleChange::Result::Unwritable;
        return change;
    }
    Log(TextOf(Text::ScheduleChangedBy, m_language, client, std::to_string(next.entries.size())));
    m_scheduleBytes = bytes;
    TakeSchedule(next);
    return change;
}

void Gateway::ReloadSchedule(const std::string& client) {
    Log(TextOf(Text::ScheduleReloadedBy, m_language, client));
    LoadSchedule(false);
}
