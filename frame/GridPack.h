#pragma once

#include <functional>

// The grid and editor pack's library mode: units of the pack register their start-up and
// tear-down work here instead of running it while the library is being loaded; the library
// runs it from its start-up body and from LibExit.
namespace velto::frame::GridPack {

// `init` runs at the next initialize() (at once when the pack is already initialized);
// `finalize` is kept for finalize().
void registerUnit(std::function<void()> init, std::function<void()> finalize = {});
// Runs the pending initializations in order of registration.
void initialize();
// Runs the finalizations in reverse order of registration and empties the list; a second
// call does nothing.
void finalize();
bool initialized();

} // namespace velto::frame::GridPack
