/*
 * Queues start-up and tear-down callbacks in one process-wide state and runs them on request.
 * Registration adds to the lists, initialize() drains one forwards, and finalize() drains the
 * other backwards and clears the flag, so later registrations queue again.
 */
#include "GridPack.h"

#include <QLoggingCategory>

#include <vector>

Q_LOGGING_CATEGORY(lcGridPack, "velto.frame.gridpack", QtWarningMsg)

namespace velto::frame::GridPack {

namespace {
struct State {
    std::vector<std::function<void()>> pending;
    std::vector<std::function<void()>> finalizers;
    bool initialized = false;
};
State &state()
{
    static State s;
    return s;
}
} // namespace

void registerUnit(std::function<void()> init, std::function<void()> finalize)
{
    State &s = state();
    if (finalize)
        s.finalizers.push_back(std::move(finalize));
    if (!init)
        return;
    if (s.initialized)
        init();
    else
        s.pending.push_back(std::move(init));
}

void initialize()
{
    State &s = state();
    // The list is moved out and the flag set before the loop, so an init that registers another
    // unit runs it at once without touching the list being walked.
    auto pending = std::move(s.pending);
    s.pending.clear();
    s.initialized = true;
    for (auto &init : pending)
        init();
}

void finalize()
{
    State &s = state();
    auto finalizers = std::move(s.finalizers);
    s.finalizers.clear();
    s.initialized = false;
    for (auto it = finalizers.rbegin(); it != finalizers.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            // Tear-down goes on: the remaining units still need their finalization.
            qCWarning(lcGridPack) << "a grid pack finalization failed";
        }
    }
}

bool initialized()
{
    return state().initialized;
}

} // namespace velto::frame::GridPack
