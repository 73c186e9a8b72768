#pragma once

#include <exception>

namespace varnok::data {

/// How many times at the most a unit of work runs: a turn lost that often is passed on.
inline constexpr int kMaxTurns = 50;

/// Runs `attempt(turn)`, the turn counting from 1, until it returns. When it throws and
/// `again(error, turn)` says the turn was lost (another workstation was first), it runs again
/// from its start, kMaxTurns times in all at the most; any other error, and the last turn's,
/// goes on. `attempt` undoes what it began before it throws.
template <typename Attempt, typename Again>
auto takeTurns(Attempt&& attempt, Again&& again)
{
    for (int turn = 1;; ++turn) {
        try {
            return attempt(turn);
        } catch (const std::exception& e) {
            if (turn >= kMaxTurns || !again(e, turn))
                throw;
        }
    }
}

} // namespace varnok::data
