#pragma once

#include "PostedWork.h"
#include "listeners/Listener.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A core of the test's own for a listener: what it posts waits in `posted`
// until the test's thread runs it; commands and names go to the test's
// functions (a command is sent, names are taken, when none is given).
class FakeListenerHost : public ListenerHost {
public:
    PostedWork posted;
    std::function<CommandOutcome(const std::string& client, const MatrixCommand& command)> run;
    std::function<bool(const std::string& client, bool inputs,
                       const std::vector<std::pair<int, std::string>>&)>
        name;

    void Post(std::function<void()> work) override { posted.post(std::move(work)); }
    CommandOutcome Run(const std::string& client, const MatrixCommand& command) override {
        return run ? run(client, command) : CommandOutcome::Sent;
    }
    CommandOutcome RunAll(const std::string& client, const std::vector<MatrixCommand>& commands) override {
        for (const MatrixCommand& command : commands) {
            const CommandOutcome outcome = Run(client, command);
            if (outcome != CommandOutcome::Sent) return outcome;
        }
        return CommandOutcome::Sent;
    }
    bool NameChannels(const std::string& client, bool inputs,
                      const std::vector<std::pair<int, std::string>>& names) override {
        return name ? name(client, inputs, names) : true;
    }
    bool Lock(const std::string& client, const std::vector<std::pair<int, char>>& locks) override {
        return lock ? lock(client, locks) : true;
    }
    bool SetDeviceName(const std::string&, const std::string&) override { return true; }
    std::optional<CommandOutcome> RunSalvo(const std::string& client, const std::string& name) override {
        return salvo ? salvo(client, name) : std::optional<CommandOutcome>();
    }
    ScheduleView CurrentSchedule() override { return schedule; }
    ScheduleChange ChangeSchedule(const std::string& client, const std::vector<ScheduleEntryText>& entries,
                                  const std::string& revision) override {
        scheduleRevision = revision;
        return changeSchedule ? changeSchedule(client, entries) : ScheduleChange();
    }
    void ReloadSchedule(const std::string&) override { ++scheduleReloads; }
    void Refused(const std::string& client, const std::string& what, Refusal) override {
        const std::lock_guard<std::mutex> guard(refusedMutex);
        refused.push_back(client + " " + what);
    }

    std::function<bool(const std::string& client, const std::vector<std::pair<int, char>>& locks)> lock;
    std::function<std::optional<CommandOutcome>(const std::string& client, const std::string& name)> salvo;
    ScheduleView schedule;
    std::function<ScheduleChange(const std::string& client, const std::vector<ScheduleEntryText>&)>
        changeSchedule;
    int scheduleReloads = 0;
    std::string scheduleRevision;  // as the last change named it
    std::mutex refusedMutex;
    std::vector<std::string> refused;  // "client what", from any thread
};
