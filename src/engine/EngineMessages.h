#pragma once
// Notifications that the engine posts to the main window, with their codes.
#include <cstdint>

#include "platform/Poster.h"

namespace zelbrin {

constexpr uint32_t WM_ENGINE_STATUS = WM_USER + 2000;
constexpr uint32_t WM_MIDI_IN_ACTIVITY = WM_USER + 2010;
constexpr uint32_t WM_PORT_ERROR = WM_USER + 2100;
/// A MIDI device came or went; the main window calls TMidiEngine::RefreshPorts. Posted from the
/// backend's input thread.
constexpr uint32_t WM_PORTS_CHANGED = WM_USER + 2110;

// WM_ENGINE_STATUS wParam
constexpr uintptr_t kStatusNoTimerCaps = 200;
constexpr uintptr_t kStatusNoTimer = 201;
constexpr uintptr_t kStatusTimerRuns = 204;
constexpr uintptr_t kStatusWaitException = 206;
constexpr uintptr_t kStatusTickException = 207;
constexpr uintptr_t kStatusTimerPeriod = 208;
// lParam: the play generation it belongs to (TMidiEngine::PlayGeneration); an older one is stale.
constexpr uintptr_t kStatusSongEnded = 210;
// Playing reached the end of the A-B stretch (TMidiEngine::LoopEndMs) and stopped there; lParam
// as for kStatusSongEnded.
constexpr uintptr_t kStatusLoopEnd = 211;
constexpr uintptr_t kStatusSysExSent = 220;

// WM_PORT_ERROR wParam
constexpr uintptr_t kPortErrOutOpen = 100;
constexpr uintptr_t kPortErrInOpen = 101;
constexpr uintptr_t kPortErrInStart = 104;
constexpr uintptr_t kPortErrInStop = 106;
constexpr uintptr_t kPortErrInClose = 108;
constexpr uintptr_t kPortErrOutClose = 109;
// The device behind an open output has gone; lParam: the output's device number.
constexpr uintptr_t kPortErrOutLost = 110;

}  // namespace zelbrin
