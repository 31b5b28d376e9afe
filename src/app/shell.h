#pragma once
// The application shell: the main window and its procedure, the message and
// idle loop, the one-slot stage table, start-up and shutdown.
//
// The loop: while the window is active, every empty queue gives one idle call
// to the current stage; while inactive, the loop blocks for the next message
// and the picture stands still while the music plays on. The loop ends on the
// quit message, whose status becomes the process's exit status: 0 for every
// normal end, 1 after a critical report.
//
// A quit fetched while the window is inactive ends the loop at once: no idle
// call follows it (the stage is not asked to run past the end).
#include <cstdint>

#include "engine/stage.h"
#include "platform/system.h"

// The process entry: window, AppInit, loop, AppShutdown. Returns the exit status.
int RunShow(int argc, const char* const* argv);

std::intptr_t WndProc(sys::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam);
void AppInit();
void AppIdle();
void AppShutdown();

// Runs the loop until the quit message and returns its status.
int RunMessageLoop();

// The stage table: one slot, index 0.
constexpr int StageCount = 1;
Stage*& StageSlot(int index);
int& CurrentStageIndex();

// A factory for the stage AppInit creates (the Engine by default). Tests set
// their own; null restores the default.
using StageFactory = Stage* (*)();
void SetStageFactory(StageFactory factory);
