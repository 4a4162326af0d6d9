#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Moves asked for while a remote-desktop session is still being set up, kept
// in order and sent once it has started. A long wait (a question left open)
// folds the newest together, so the pointer still ends where it was sent.
class HeldMoves {
public:
    using Move = std::pair<int, int>;

    void add(int dx, int dy) {
        if (moves_.size() >= kMax) {
            moves_.back().first += dx;
            moves_.back().second += dy;
        } else {
            moves_.emplace_back(dx, dy);
        }
    }
    bool empty() const { return moves_.empty(); }
    void clear() { moves_.clear(); }
    std::vector<Move> take() { return std::exchange(moves_, {}); }

private:
    static constexpr std::size_t kMax = 16;
    std::vector<Move> moves_;
};
