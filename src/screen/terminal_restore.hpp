// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

struct termios;

namespace talvorn::screen {

// Signal handling for the program that owns the terminal. A signal handler can
// reach nothing but process-wide state, so this file keeps the little there is
// (what to restore, the wake pipe, the termination flag); the terminal backend
// is its only user.

// Installs the handlers, saving the ones they replace:
// - SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, and every other signal that
//   ends a program by default (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
//   SIGPROF, SIGSYS, SIGTRAP, SIGSTKFLT, SIGPWR, SIGXCPU): put the terminal
//   back (see emergency_restore), then let the signal take its former course;
// - SIGTERM, SIGHUP: only set the termination flag and wake the input wait, so
//   that the program saves and stops in its own time;
// - SIGWINCH: run the handler it replaces (the curses library's), then wake
//   the input wait so that the resize is seen at once;
// - SIGINT, SIGPIPE: ignored (a stray Ctrl-C or kill -INT must not end a race);
// - SIGXFSZ: ignored, so that a write past the file size limit fails (EFBIG)
//   and the save says so, rather than the signal ending the race.
// Calling it again while installed does nothing.
void install_signal_handlers();
// Puts back the handlers that install_signal_handlers replaced.
void remove_signal_handlers();

// Sets what a crash puts back: bytes written to output_fd (mouse off,
// attributes reset, cursor shown, alternate screen left) and the terminal
// modes of modes_fd as they were before the program took over. Bytes beyond
// 511 are cut off.
void arm_emergency_restore(int output_fd, std::string_view bytes, int modes_fd,
                           const termios& modes);
void disarm_emergency_restore();
// What the crash handlers do: write(2) and tcsetattr(3) only, so it is
// async-signal-safe. Does nothing when not armed. The curses library's own
// endwin is not safe in a handler and is never called from one.
void emergency_restore();

// A descriptor that becomes readable after SIGTERM, SIGHUP or SIGWINCH
// (-1 before the first install); drain it after waking.
int signal_wake_fd();
void drain_signal_wake();

// Set by SIGTERM and SIGHUP (or by request_termination when the terminal is
// gone); it stays set for the rest of the run.
bool termination_requested();
void request_termination();

}  // namespace talvorn::screen
