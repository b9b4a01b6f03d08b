// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/archive/stream_check.hpp"
#include "timer/archive/stream_check_lineup.hpp"
#include "timer/archive/stream_check_model.hpp"

namespace talvorn::timer {

// A second look at a finished check. Where the lag climbs and the baseline
// read from the clicks follows it, a stretch shifted by one can explain the
// clicks a little better than the truth: the line-up then holds two edits of
// opposite streams (one parts the streams, the next brings them back) that
// no slip made, beside the race's real slip or on a sound race. Two such
// edits go, their stretch paired straight, when neither is sure, neither
// shows a slip's own sign (a second SPACE or click in a moment, a click on
// the cell beside), and all the stretches so paired still explain the race
// about as well as the check's line-up, under a model refitted to each
// pairing. A finding that stays lists, as its other places, the edits of its
// own stream that went within ten entries of it: the line-up could have put
// the slip there. A race the check found more findings in than slips
// explain (`more_than_slips`, judged on its own line-up) is left as it is.
void follow_up(const RaceStreams& streams, const StreamSeconds& secs, const OperatorModel& model,
               const EditCosts& edits, const OperatorKnowledge* known, StreamCheck& check);

}  // namespace talvorn::timer
